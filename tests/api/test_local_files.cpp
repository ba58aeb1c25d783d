// The local side of file transfer, without a controller: which names may
// name a file, what is read for upload, and staged writes: a set that
// appears only when complete, a failed rename that keeps what was saved
// before it, modes kept, names of any legal length, failed writes that
// leave the old file, directories never opened through a link.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/local_files.hpp"
#include "base/crc32.hpp"
#include "tests/support/file_bytes.hpp"
#include "tests/support/file_size_limit.hpp"

namespace {

namespace fs = std::filesystem;
using talvor::zmt_impl::IsPlainFileName;
using talvor::zmt_impl::LoadLocalFile;
using talvor::zmt_impl::LocalFile;
using talvor::zmt_impl::OpenDirectory;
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
    talvor::test_support::WriteText(root_ / name, std::string(size, 'a'));
  }
  void Put(const std::string& name, const Bytes& bytes) const { talvor::test_support::WriteFile(root_ / name, bytes); }
  Bytes Read(const std::string& name) const { return talvor::test_support::ReadFile(root_ / name); }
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
  const OpenDirectory dir = OpenDirectory::Open(root_);
  ASSERT_TRUE(dir.valid());
  {
    StagedFiles files(dir);
    ASSERT_TRUE(files.Stage("a", a));
    ASSERT_TRUE(files.Stage("b", b));
    EXPECT_EQ(Entries().size(), 2u);  // two staging files, no target yet
    EXPECT_FALSE(fs::exists(root_ / "a"));
    const StagedFiles::Outcome outcome = files.Commit();
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_EQ(outcome.saved, (std::vector<fs::path>{root_ / "a", root_ / "b"}));
  }
  EXPECT_EQ(Entries(), (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(Read("a"), a);

  // Not committed: nothing stays.
  fs::remove(root_ / "a");
  fs::remove(root_ / "b");
  {
    StagedFiles files(dir);
    ASSERT_TRUE(files.Stage("c", a));
  }
  EXPECT_TRUE(Entries().empty());

  // A link or a directory as target is refused before anything is written.
  fs::create_symlink("/etc/hostname", root_ / "link");
  fs::create_directory(root_ / "sub");
  StagedFiles files(dir);
  EXPECT_FALSE(files.Stage("link", a));
  EXPECT_FALSE(files.Stage("sub", a));
  EXPECT_FALSE(files.Stage("nodir/x", a));
  EXPECT_EQ(Entries(), (std::set<std::string>{"link", "sub"}));
}

TEST_F(LocalFiles, ARenameThatFailsKeepsWhatWasSavedBeforeIt) {
  Put("first", {9, 9});  // an older version, which the set replaces
  const OpenDirectory dir = OpenDirectory::Open(root_);
  {
    StagedFiles files(dir);
    ASSERT_TRUE(files.Stage("first", {1, 2, 3}));
    ASSERT_TRUE(files.Stage("second", {4, 5}));
    ASSERT_TRUE(files.Stage("third", {6}));
    // The second target becomes a directory that holds something: its rename fails.
    fs::create_directories(root_ / "second" / "inside");
    const StagedFiles::Outcome outcome = files.Commit();
    EXPECT_EQ(outcome.saved, std::vector<fs::path>{root_ / "first"});
    EXPECT_EQ(outcome.failed, root_ / "second");
  }
  // The first file holds its new content (its old one is replaced, never
  // lost with it); no staging file stays, the third target was never made.
  EXPECT_EQ(Read("first"), (Bytes{1, 2, 3}));
  EXPECT_EQ(Entries(), (std::set<std::string>{"first", "second", "second/inside"}));
}

TEST_F(LocalFiles, AReplacementKeepsTheModeOfTheFileItReplaces) {
  const OpenDirectory dir = OpenDirectory::Open(root_);
  const mode_t umask_was = ::umask(022);
  struct Case {
    std::string name;
    mode_t before;  // 0: no file before
    mode_t after;
  };
  const std::vector<Case> cases = {
      {"private", 0600, 0600}, {"shared", 0664, 0664}, {"readonly", 0444, 0444},
      {"setid", 04755, 0755},  // set-id bits are not carried over to downloaded bytes
      {"new", 0, 0644},        // 0666 less the umask
  };
  for (const Case& c : cases) {
    if (c.before != 0) {
      Put(c.name, {7});
      ASSERT_EQ(::chmod((root_ / c.name).c_str(), c.before), 0);
    }
  }
  {
    StagedFiles files(dir);
    for (const Case& c : cases) ASSERT_TRUE(files.Stage(c.name, {1, 2})) << c.name;
    EXPECT_TRUE(files.Commit().failed.empty());
  }
  ::umask(umask_was);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat st {};
    ASSERT_EQ(::stat((root_ / c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.after);
    EXPECT_EQ(Read(c.name), (Bytes{1, 2}));
  }
}

TEST_F(LocalFiles, ATargetNameOfAnyLegalLengthIsSaved) {
  const OpenDirectory dir = OpenDirectory::Open(root_);
  const std::string longest(255, 'n');  // the longest name the file system accepts
  {
    StagedFiles files(dir);
    ASSERT_TRUE(files.Stage(longest, {1}));
    ASSERT_TRUE(files.Stage(std::string(256, 'n'), {2}));  // staged under a short name, refused on rename
    const StagedFiles::Outcome outcome = files.Commit();
    EXPECT_EQ(outcome.saved, std::vector<fs::path>{root_ / longest});
    EXPECT_EQ(outcome.failed, root_ / std::string(256, 'n'));
  }
  EXPECT_EQ(Entries(), std::set<std::string>{longest});
  EXPECT_EQ(Read(longest), Bytes{1});
}

TEST_F(LocalFiles, AWriteThatFailsLeavesTheOldFileAndNothingElse) {
  Put("kept", Bytes(10, 3));
  const OpenDirectory dir = OpenDirectory::Open(root_);
  {
    // A file-size limit below the content makes the write fail as on a full disk.
    const talvor::test_support::FileSizeLimit limit(100);
    ASSERT_TRUE(limit.ok());
    StagedFiles files(dir);
    EXPECT_FALSE(files.Stage("kept", Bytes(5000, 1)));
  }
  EXPECT_EQ(Entries(), std::set<std::string>{"kept"});
  EXPECT_EQ(Read("kept"), Bytes(10, 3));

  // A read-only directory (only without root's override).
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(root_.c_str(), 0555), 0);
    {
      StagedFiles files(dir);
      EXPECT_FALSE(files.Stage("kept", Bytes(5, 1)));
    }
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
    EXPECT_EQ(Entries(), std::set<std::string>{"kept"});
    EXPECT_EQ(Read("kept"), Bytes(10, 3));
  }
}

TEST_F(LocalFiles, ADirectoryInsideIsNeverOpenedThroughALink) {
  fs::create_directory(root_ / "real");
  fs::create_directory_symlink(root_ / "real", root_ / "alias");
  Put("file", {1});
  const OpenDirectory dir = OpenDirectory::Open(root_);
  EXPECT_TRUE(OpenDirectory::OpenInside(dir, "real").valid());
  const OpenDirectory through_link = OpenDirectory::OpenInside(dir, "alias");
  EXPECT_FALSE(through_link.valid());
  EXPECT_TRUE(through_link.error() == ENOTDIR || through_link.error() == ELOOP) << through_link.error();
  EXPECT_FALSE(OpenDirectory::OpenInside(dir, "file").valid());
  // The caller's own directory may be a link.
  EXPECT_TRUE(OpenDirectory::Open(root_ / "alias").valid());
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
