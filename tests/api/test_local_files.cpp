// The local side of file transfer, without a controller: which names may
// name a file, what is read for upload, and staged writes that leave
// nothing behind when any part fails.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/local_files.hpp"
#include "base/crc32.hpp"

namespace {

namespace fs = std::filesystem;
using talvor::zmt_impl::IsPlainFileName;
using talvor::zmt_impl::LoadLocalFile;
using talvor::zmt_impl::LocalFile;
using talvor::zmt_impl::StagedFiles;
using Bytes = std::vector<std::uint8_t>;

class LocalFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zmt_local_files_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::set<std::string> Entries() const {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root_)) out.insert(e.path().lexically_relative(root_).string());
    return out;
  }
  void Write(const std::string& name, std::size_t size) const {
    std::ofstream(root_ / name, std::ios::binary) << std::string(size, 'a');
  }
  fs::path root_;
};

TEST(PlainFileName, OnePlainComponentOnly) {
  struct Case {
    std::string name;
    bool plain;
  };
  const std::vector<Case> cases = {
      {"a.traj", true},  {".hidden", true},        {"a b", true},   {"...", true},       {"", false},
      {".", false},      {"..", false},            {"/a", false},   {"a/", false},       {"a/b", false},
      {"../a", false},   {"a\\b", false},          {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

TEST_F(LocalFiles, ReadsOnlyRegularFilesWithinTheLimit) {
  Write("exact", 1000);
  Write("over", 1001);
  Write("empty", 0);
  fs::create_directory(root_ / "dir");
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  fs::create_symlink(root_ / "exact", root_ / "link");
  struct Case {
    std::string name;
    LocalFile::Status status;
    std::size_t bytes;
  };
  const std::vector<Case> cases = {
      {"exact", LocalFile::Status::kOk, 1000},       {"empty", LocalFile::Status::kOk, 0},
      {"link", LocalFile::Status::kOk, 1000},        {"over", LocalFile::Status::kTooLarge, 0},
      {"dir", LocalFile::Status::kUnreadable, 0},    {"fifo", LocalFile::Status::kUnreadable, 0},
      {"missing", LocalFile::Status::kUnreadable, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LocalFile f = LoadLocalFile(root_ / c.name, 1000);
    EXPECT_EQ(f.status, c.status);
    EXPECT_EQ(f.bytes.size(), c.bytes);
    EXPECT_EQ(f.crc32, talvor::base::Crc32(f.bytes));
  }
  EXPECT_EQ(LoadLocalFile(root_ / "over", 1000).size, 1001u);
}

TEST_F(LocalFiles, StagedFilesAppearTogetherOrNotAtAll) {
  const Bytes a{1, 2, 3}, b{4, 5};
  {
    StagedFiles files;
    ASSERT_TRUE(files.Stage(root_ / "a", a));
    ASSERT_TRUE(files.Stage(root_ / "b", b));
    EXPECT_EQ(Entries().size(), 2u);  // two temporary files, no target yet
    EXPECT_FALSE(fs::exists(root_ / "a"));
    fs::path failed;
    ASSERT_TRUE(files.Commit(failed));
  }
  EXPECT_EQ(Entries(), (std::set<std::string>{"a", "b"}));
  std::ifstream in(root_ / "a", std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), a);

  // Not committed: nothing stays.
  fs::remove(root_ / "a");
  fs::remove(root_ / "b");
  { StagedFiles files; ASSERT_TRUE(files.Stage(root_ / "c", a)); }
  EXPECT_TRUE(Entries().empty());

  // The second target cannot be replaced: the first is taken back as well.
  {
    StagedFiles files;
    ASSERT_TRUE(files.Stage(root_ / "first", a));
    ASSERT_TRUE(files.Stage(root_ / "second", b));
    fs::create_directory(root_ / "second");
    fs::path failed;
    EXPECT_FALSE(files.Commit(failed));
    EXPECT_EQ(failed, root_ / "second");
  }
  EXPECT_EQ(Entries(), std::set<std::string>{"second"});

  // A link or a directory as target is refused before anything is written.
  fs::create_symlink("/etc/hostname", root_ / "link");
  StagedFiles files;
  EXPECT_FALSE(files.Stage(root_ / "link", a));
  EXPECT_FALSE(files.Stage(root_ / "second", a));
  EXPECT_FALSE(files.Stage(root_ / "nodir" / "x", a));
  EXPECT_EQ(Entries(), (std::set<std::string>{"link", "second"}));
}

TEST_F(LocalFiles, MadeDirectoriesAreTakenBackWhenEmpty) {
  fs::create_directory(root_ / "kept");
  const auto made = talvor::zmt_impl::CreateDirectories(root_ / "kept" / "x" / "y");
  EXPECT_EQ(made, (std::vector<fs::path>{root_ / "kept" / "x", root_ / "kept" / "x" / "y"}));
  talvor::zmt_impl::RemoveEmptyDirectories(made);
  EXPECT_EQ(Entries(), std::set<std::string>{"kept"});
  EXPECT_TRUE(talvor::zmt_impl::CreateDirectories(root_ / "kept").empty());
}

}  // namespace
