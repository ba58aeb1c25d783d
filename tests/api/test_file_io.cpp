// File transfer against the simulated controller and a temporary directory:
// round trips at the size limit, names that would place a file outside the
// save directory, links, write failures, local files that are not regular,
// projects and collision meshes. One controller and one robot serve the
// whole program.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "api/local_files.hpp"
#include "base/crc32.hpp"
#include "client/procedure_id.hpp"
#include "tests/api/sim_robot.hpp"
#include "tests/support/file_bytes.hpp"
#include "tests/support/file_size_limit.hpp"
#include "zmt/file_io.hpp"
#include "zmt/robot.hpp"

namespace {

namespace fs = std::filesystem;
namespace id = talvor::zmt_impl;
using talvor::sim::ControllerModel;
using talvor::sim::ProductAction;
using talvor::sim::SimController;
using talvor::test_support::ExpectThrow;
using talvor::test_support::ProceduresOf;
using talvor::test_support::ReadFile;
using talvor::test_support::WriteFile;
using talvor::zmt::FileIO;
using talvor::zmt::Robot;
using Bytes = std::vector<std::uint8_t>;

// Serial used both to start the simulated controller and to connect the robot. The controller also
// serves the robot's URDF under this serial plus ".urdf", which the collision-mesh tests rely on.
const std::string kSerial = "Arvel4-801";

// Byte i is (i * 31 + seed) mod 256, so seed 7 gives 7, 38, 69, and so on. Different seeds give
// different contents of the same size, which lets a test tell a newly saved file from an older
// one.
Bytes Pattern(std::size_t size, std::uint8_t seed = 7) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>((i * 31 + seed) & 0xFF);
  return b;
}

// Every entry below `dir`, as paths relative to it.
std::set<std::string> Tree(const fs::path& dir) {
  std::set<std::string> entries;
  // A directory that does not exist yields an empty set, so "nothing was created" and "the
  // directory is empty" are checked the same way.
  if (!fs::exists(dir)) return entries;
  // The walk is recursive, so a project saved as P shows up as both "P" and "P/P.proj".
  for (const auto& e : fs::recursive_directory_iterator(dir)) entries.insert(e.path().lexically_relative(dir).string());
  return entries;
}

// One simulated controller, robot and FileIO are shared by all tests. Each test gets its own
// temporary directory and an emptied controller model, so no test sees files left by another.
class FileTransfer : public ::testing::Test {
 protected:
  // The controller must be running before the robot connects to it, and FileIO is built on the
  // connected robot. release() hands each object to a static raw pointer that TearDownTestSuite
  // deletes.
  static void SetUpTestSuite() {
    sim_ = talvor::test_support::StartSim(kSerial).release();
    robot_ = talvor::test_support::ConnectRobot(kSerial).release();
    io_ = new FileIO(*robot_);
  }
  static void TearDownTestSuite() {
    // Deleted in reverse order of creation, since FileIO uses the robot and the robot talks to the
    // controller.
    delete io_;
    delete robot_;
    delete sim_;
  }

  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array rather than a
    // string literal.
    char pattern[] = "/tmp/zmt_file_io_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    sim_->WithModel([](ControllerModel& m) {
      m.traj_files.clear();
      m.project_files.clear();
      m.mesh_files.clear();
      m.urdf_files.clear();
    });
    // A test may leave the controller in another mode. The robot learns the mode asynchronously,
    // so the wait makes the IDLE precondition hold before the test body starts.
    sim_->SetMode(tal::ExtCtrlMode::IDLE);
    ASSERT_TRUE(talvor::test_support::WaitUntil([] { return robot_->mode() == talvor::zmt::Mode::IDLE; }));
    // Unused scripted replies are dropped and records cleared, so Requests() reports only this
    // test's traffic.
    sim_->ClearScripts();
    sim_->ClearRecords();
  }
  void TearDown() override {
    std::error_code ec;
    // Owner permissions are added back before removal. The error_code overloads keep teardown from
    // throwing when something cannot be changed or removed.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  static void PutTraj(const std::string& name, const Bytes& bytes) {
    // Writes straight into the model, so no request is recorded for it.
    sim_->WithModel([&](ControllerModel& m) { m.traj_files[name] = bytes; });
  }
  static Bytes StoredTraj(const std::string& name) {
    Bytes out;
    // at() throws for a name the controller does not hold, which fails the test instead of
    // returning empty bytes.
    sim_->WithModel([&](ControllerModel& m) { out = m.traj_files.at(name); });
    return out;
  }

  static SimController* sim_;
  static Robot* robot_;
  static FileIO* io_;
  fs::path root_;
};

SimController* FileTransfer::sim_ = nullptr;
Robot* FileTransfer::robot_ = nullptr;
FileIO* FileTransfer::io_ = nullptr;

// Each error message starts with the qualified method name in brackets; these prefixes are joined
// to the expected texts below.
const std::string kUpload = "[talvor::zmt::FileIO::UploadTrajFile] ";
const std::string kDownload = "[talvor::zmt::FileIO::DownloadTrajFile] ";
const std::string kProject = "[talvor::zmt::FileIO::DownloadProject] ";
const std::string kMesh = "[talvor::zmt::FileIO::DownloadCollisionMesh] ";

TEST_F(FileTransfer, TrajectoryRoundTripsUpToTheLimitWithTheirChecksum) {
  // Sizes 0, 1 and exactly the 1000000-byte limit. One byte more is refused in the upload refusal
  // test below.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1000000}}) {
    SCOPED_TRACE(size);
    // Records are cleared for each size, so the single-request check counts only this round's
    // upload.
    sim_->ClearRecords();
    const Bytes content = Pattern(size);
    WriteFile(root_ / "t.traj", content);
    io_->UploadTrajFile(root_.string(), "t.traj");
    const auto sent = sim_->Requests(id::UPLOAD_TRAJ_FILE);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request.string_args, std::vector<std::string>{"t.traj"});
    // The checksum travels as the first integer argument. int_args holds signed values, so it is
    // cast to uint32 before comparing with the CRC-32 of the bytes.
    EXPECT_EQ(static_cast<std::uint32_t>(sent[0].request.int_args.at(0)), talvor::base::Crc32(content));
    EXPECT_EQ(StoredTraj("t.traj"), content);

    // Without a directory the download returns the contents. With one it saves the file there,
    // creating "out" on the first round.
    const std::string text = io_->DownloadTrajFile("t.traj");
    EXPECT_EQ(Bytes(text.begin(), text.end()), content);
    io_->DownloadTrajFile("t.traj", (root_ / "out").string());
    EXPECT_EQ(ReadFile(root_ / "out" / "t.traj"), content);
    EXPECT_EQ(Tree(root_ / "out"), std::set<std::string>{"t.traj"});  // no temporary file left
  }
}

TEST_F(FileTransfer, DownloadRefusesAFileWhoseChecksumDoesNotMatch) {
  PutTraj("t.traj", Pattern(100));
  ProductAction corrupt;
  // Flips the low bit of the first integer in the reply, for one reply only, so the received bytes
  // no longer agree with what the reply states.
  corrupt.edit = [](zmt_msgs::msg::RPCReply& r) { r.int_container[0] ^= 1; };
  sim_->Script(id::DOWNLOAD_TRAJ_FILE, corrupt, 1);
  ExpectThrow([&] { io_->DownloadTrajFile("t.traj", (root_ / "out").string()); }, typeid(std::runtime_error),
              kDownload + "Failed to download trajectory file [t.traj]");
  // The check fails before anything is saved, so not even the save directory is created.
  EXPECT_FALSE(fs::exists(root_ / "out"));
}

TEST_F(FileTransfer, UploadRefusesWhatItMustNotReadBeforeAnyRequest) {
  // One byte over the limit gives length_error with both sizes in the message. A directory, a FIFO
  // and a missing file give invalid_argument.
  WriteFile(root_ / "big.traj", Pattern(1000001));
  fs::create_directory(root_ / "dir.traj");
  ASSERT_EQ(::mkfifo((root_ / "fifo.traj").c_str(), 0600), 0);  // opening it for reading would wait
  struct Case {
    std::string name;
    const std::type_info& type;
    std::string text;
  };
  const std::string r = root_.string();
  const std::vector<Case> cases = {
      {"big.traj", typeid(std::length_error),
       kUpload + "Size of the trajectory file [" + r + "/big.traj] has exceeded limit (1000001/1000000 bytes)"},
      {"dir.traj", typeid(std::invalid_argument), kUpload + "Failed to load trajectory file [" + r + "/dir.traj]"},
      {"fifo.traj", typeid(std::invalid_argument), kUpload + "Failed to load trajectory file [" + r + "/fifo.traj]"},
      {"missing.traj", typeid(std::invalid_argument),
       kUpload + "Failed to load trajectory file [" + r + "/missing.traj]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectThrow([&] { io_->UploadTrajFile(r, c.name); }, c.type, c.text);
  }
  // No request of any procedure was sent: every refusal happens locally.
  EXPECT_TRUE(sim_->Requests().empty());
}

TEST_F(FileTransfer, UploadSendsOnlyTheFilesOwnName) {
  fs::create_directory(root_ / "sub");
  WriteFile(root_ / "sub" / "a.traj", Pattern(10));
  struct Case {
    std::string dir, name;
  };
  // A name with a subdirectory, a directory with a trailing slash, and an absolute name all send
  // just the final component.
  const std::vector<Case> cases = {
      {root_.string(), "sub/a.traj"},
      {(root_ / "sub").string() + "/", "a.traj"},
      {"/nonexistent", (root_ / "sub" / "a.traj").string()},  // an absolute name replaces the directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir + " + " + c.name);
    sim_->ClearRecords();
    io_->UploadTrajFile(c.dir, c.name);
    const auto sent = sim_->Requests(id::UPLOAD_TRAJ_FILE);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request.string_args, std::vector<std::string>{"a.traj"});
  }
}

TEST_F(FileTransfer, HostileNamesFromTheControllerAreRefusedWithNothingWritten) {
  // Parent, absolute, nested, dot, backslash and empty names. All are stored on the controller
  // first, so the refusal comes from the name check and not from a missing file.
  const std::vector<std::string> names = {"../escape.traj", "/tmp/abs.traj", "a/b.traj", "..", ".",
                                          "back\\slash.traj", ""};
  for (const std::string& name : names) PutTraj(name, Pattern(5));
  const fs::path save = root_ / "save";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ExpectThrow([&] { io_->DownloadTrajFile(name, save.string()); }, typeid(std::invalid_argument),
                kDownload + "File name [" + name + "] is not a single plain path component");
  }
  // The save directory was never created, and the absolute name did not reach /tmp.
  EXPECT_TRUE(Tree(root_).empty());
  EXPECT_FALSE(fs::exists("/tmp/abs.traj"));
}

TEST_F(FileTransfer, ALinkInTheSaveDirectoryIsNeverFollowed) {
  PutTraj("t.traj", Pattern(64));
  fs::create_directories(root_ / "save");
  WriteFile(root_ / "outside.txt", Pattern(3));
  // The target name already exists as a link to a file outside the save directory; saving must
  // refuse rather than write through it.
  fs::create_symlink(root_ / "outside.txt", root_ / "save" / "t.traj");
  ExpectThrow([&] { io_->DownloadTrajFile("t.traj", (root_ / "save").string()); }, typeid(std::runtime_error),
              kDownload + "Target [" + (root_ / "save" / "t.traj").string() + "] is a symbolic link");
  // The linked-to file is unchanged and the link itself still stands.
  EXPECT_EQ(ReadFile(root_ / "outside.txt"), Pattern(3));
  EXPECT_EQ(Tree(root_ / "save"), std::set<std::string>{"t.traj"});

  // The save directory itself is the caller's choice, a link included.
  fs::create_directories(root_ / "real");
  // A link given as the save directory is followed, so the file lands in the real directory.
  fs::create_directory_symlink(root_ / "real", root_ / "alias");
  io_->DownloadTrajFile("t.traj", (root_ / "alias").string());
  EXPECT_EQ(ReadFile(root_ / "real" / "t.traj"), Pattern(64));

  // A project directory that is a link is refused: its name is the controller's.
  sim_->WithModel([](ControllerModel& m) {
    m.project_files["P.proj"] = Pattern(4);
    m.project_files["P.plan"] = Pattern(5);
  });
  fs::create_directories(root_ / "elsewhere");
  // The project's own subdirectory P already exists as a link. The project download refuses it,
  // leaving the linked directory empty.
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "save" / "P");
  ExpectThrow([&] { io_->DownloadProject("P", (root_ / "save").string()); }, typeid(std::runtime_error),
              kProject + "Target [" + (root_ / "save" / "P").string() + "] is a symbolic link");
  EXPECT_TRUE(Tree(root_ / "elsewhere").empty());
}

TEST_F(FileTransfer, AWriteFailureLeavesNoPartialFile) {
  PutTraj("t.traj", Pattern(5000));
  fs::create_directories(root_ / "save");
  const std::string target = (root_ / "save" / "t.traj").string();
  {
    // A file-size limit below the file makes the write fail as on a full disk.
    const talvor::test_support::FileSizeLimit limit(1000);
    // Stops the test if the limit could not be set, since then the write would not fail. The
    // braces end the limit object's lifetime before the later cases run.
    ASSERT_TRUE(limit.ok());
    try {
      io_->DownloadTrajFile("t.traj", (root_ / "save").string());
      ADD_FAILURE() << "saved despite the write failure";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), kDownload + "Failed to save file [" + target + "]");
    }
  }
  // The staged data of the failed write was removed; the save directory holds nothing.
  EXPECT_TRUE(Tree(root_ / "save").empty());

  // A target that is a directory cannot be replaced: reported, nothing left.
  fs::create_directory(root_ / "save" / "t.traj");
  ExpectThrow([&] { io_->DownloadTrajFile("t.traj", (root_ / "save").string()); }, typeid(std::runtime_error),
              kDownload + "Failed to save file [" + target + "]");
  EXPECT_EQ(Tree(root_ / "save"), std::set<std::string>{"t.traj"});

  // A read-only directory refuses the write (only without root's override).
  if (::geteuid() != 0) {
    fs::create_directories(root_ / "ro");
    // Owner read and execute only: the directory can be listed, but no entry can be created in it.
    fs::permissions(root_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    ExpectThrow([&] { io_->DownloadTrajFile("t.traj", (root_ / "ro").string()); }, typeid(std::runtime_error),
                kDownload + "Failed to save file [" + (root_ / "ro" / "t.traj").string() + "]");
    // Write permission is restored so the directory can be inspected and later removed.
    fs::permissions(root_ / "ro", fs::perms::owner_all);
    EXPECT_TRUE(Tree(root_ / "ro").empty());
  }

  // Of two missing directories the second cannot be made (its name is
  // longer than 255 bytes): the first, made by this save, goes again.
  fs::create_directories(root_ / "D");
  // "made" is missing but can be created. The 256-byte component exceeds the 255-byte name limit
  // of common Linux filesystems, so creating it fails with filename_too_long.
  const fs::path deep = root_ / "D" / "made" / std::string(256, 'd');
  try {
    io_->DownloadTrajFile("t.traj", deep.string());
    ADD_FAILURE() << "saved into a directory that cannot exist";
  } catch (const fs::filesystem_error& e) {
    // The error is a filesystem_error. Its text contains the prefixed message followed by the
    // system's description, and its code keeps the cause.
    EXPECT_NE(std::string(e.what()).find(kDownload + "Failed to create directory [" + deep.string() + "]: "),
              std::string::npos)
        << e.what();
    EXPECT_EQ(e.code(), std::errc::filename_too_long);
  }
  // The save removed the "made" directory it had created, leaving D empty.
  EXPECT_TRUE(Tree(root_ / "D").empty());
}

// Sets the write seam for one test and clears it again.
class WriteSeam {
 public:
  // Installs the seam in the global that the save code calls at each named step, passing a path.
  explicit WriteSeam(std::function<void(id::WriteStep, const fs::path&)> seam) {
    id::g_write_seam = std::move(seam);
  }
  // Clearing in the destructor keeps the seam from reaching later tests, even when a failed
  // assertion returns early. Copying is deleted so only one object clears it.
  ~WriteSeam() { id::g_write_seam = nullptr; }
  WriteSeam(const WriteSeam&) = delete;
  WriteSeam& operator=(const WriteSeam&) = delete;
};

TEST_F(FileTransfer, AProjectDirectorySwappedForALinkIsNeverWrittenThrough) {
  sim_->WithModel([](ControllerModel& m) {
    m.project_files["P.proj"] = Pattern(4);
    m.project_files["P.plan"] = Pattern(5);
  });
  const fs::path save = root_ / "save";
  fs::create_directories(root_ / "elsewhere");
  // After the checks and the opening, before the first write, the project's
  // directory is moved away and a link to another directory takes its place.
  WriteSeam seam([&](id::WriteStep step, const fs::path&) {
    // Acts only at kBeforeWrites, after the project directory has been made and opened.
    if (step != id::WriteStep::kBeforeWrites) return;
    fs::rename(save / "P", save / "P.moved");
    fs::create_directory_symlink(root_ / "elsewhere", save / "P");
  });
  io_->DownloadProject("P", save.string());
  // Nothing went through the link. All three files, including the ".project" marker, are in the
  // moved directory.
  EXPECT_TRUE(Tree(root_ / "elsewhere").empty());
  EXPECT_EQ(Tree(save / "P.moved"), (std::set<std::string>{"P.proj", "P.plan", ".project"}));
  EXPECT_EQ(ReadFile(save / "P.moved" / "P.plan"), Pattern(5));
}

TEST_F(FileTransfer, AFailedRenameKeepsTheFilesSavedBeforeIt) {
  sim_->WithModel([](ControllerModel& m) {
    m.project_files["P.proj"] = Pattern(4, 1);
    m.project_files["P.plan"] = Pattern(5, 1);
  });
  const fs::path dir = root_ / "save" / "P";
  fs::create_directories(dir);
  // The older file is 40 bytes with seed 2, unlike the new version (4 bytes, seed 1), so reading
  // the file afterwards shows which one survived.
  WriteFile(dir / "P.proj", Pattern(40, 2));  // the older version
  // Once both files are staged, the second target becomes a directory that
  // holds something, so that its rename fails after the first one's.
  WriteSeam seam([&](id::WriteStep step, const fs::path&) {
    // A non-empty directory at the target name makes the rename of P.plan fail. P.proj is
    // committed first, as the error names it as already saved.
    if (step == id::WriteStep::kBeforeCommit) fs::create_directories(dir / "P.plan" / "x");
  });
  ExpectThrow([&] { io_->DownloadProject("P", (root_ / "save").string()); }, typeid(std::runtime_error),
              kProject + "Failed to save file [" + (dir / "P.plan").string() + "] after saving [" +
                  (dir / "P.proj").string() + "]");
  // The first file was replaced by its new version, not lost; nothing else
  // of the download stays (no staging file, no marker).
  EXPECT_EQ(ReadFile(dir / "P.proj"), Pattern(4, 1));
  // P.plan/x is the seam's own directory; no staging file or marker is left.
  EXPECT_EQ(Tree(dir), (std::set<std::string>{"P.proj", "P.plan", "P.plan/x"}));
}

TEST_F(FileTransfer, AReplacedFileKeepsItsModeAndANewOneGetsTheUmasks) {
  PutTraj("t.traj", Pattern(64));
  const fs::path save = root_ / "save";
  fs::create_directories(save);
  WriteFile(save / "t.traj", Pattern(3));
  // The existing file gets 0600, a mode the umask below would not produce on its own.
  ASSERT_EQ(::chmod((save / "t.traj").c_str(), 0600), 0);
  // umask 027 removes group write and all other-user bits from new files. The old mask is restored
  // right after the downloads, so the rest of the process is unaffected.
  const mode_t umask_was = ::umask(027);
  io_->DownloadTrajFile("t.traj", save.string());
  io_->DownloadTrajFile("t.traj", (root_ / "fresh").string());
  ::umask(umask_was);
  struct stat st {};
  ASSERT_EQ(::stat((save / "t.traj").c_str(), &st), 0);
  // The 07777 mask keeps the permission and special bits and drops the file type. The replaced
  // file keeps 0600.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(save / "t.traj"), Pattern(64));
  ASSERT_EQ(::stat((root_ / "fresh" / "t.traj").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // 0666 less the umask
}

TEST_F(FileTransfer, AFileNameOfTheLongestLegalLengthIsSaved) {
  const std::string name = std::string(250, 'n') + ".traj";  // 255 bytes
  PutTraj(name, Pattern(10));
  io_->DownloadTrajFile(name, (root_ / "save").string());
  // Only the file itself remains, with no staging file beside it.
  EXPECT_EQ(Tree(root_ / "save"), std::set<std::string>{name});
  EXPECT_EQ(ReadFile(root_ / "save" / name), Pattern(10));
}

TEST_F(FileTransfer, ProjectsRoundTripWithTheirMarker) {
  const fs::path dir = root_ / "src" / "P";
  fs::create_directories(dir);
  // P.proj is exactly at the limit and P.plan is empty.
  WriteFile(dir / "P.proj", Pattern(1000000, 1));
  WriteFile(dir / "P.plan", Pattern(0));
  // The project name comes out as P both with and without a trailing slash.
  for (const std::string& given : {dir.string(), dir.string() + "/"}) {
    SCOPED_TRACE(given);
    sim_->ClearRecords();
    io_->UploadProject(given);
    const auto sent = sim_->Requests(id::UPLOAD_PROJECT_FILE);
    // Two requests, P.proj before P.plan, each carrying only its file name.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].request.string_args, std::vector<std::string>{"P.proj"});
    EXPECT_EQ(sent[1].request.string_args, std::vector<std::string>{"P.plan"});
    EXPECT_EQ(static_cast<std::uint32_t>(sent[0].request.int_args.at(0)), talvor::base::Crc32(Pattern(1000000, 1)));
    // The empty file's checksum is 0, the CRC-32 of no bytes.
    EXPECT_EQ(sent[1].request.int_args.at(0), 0);
  }
  io_->DownloadProject("P", (root_ / "dst").string());
  // The download makes a P subdirectory holding both files and an empty ".project" marker.
  EXPECT_EQ(Tree(root_ / "dst"), (std::set<std::string>{"P", "P/P.proj", "P/P.plan", "P/.project"}));
  EXPECT_EQ(ReadFile(root_ / "dst" / "P" / "P.proj"), Pattern(1000000, 1));
  EXPECT_TRUE(ReadFile(root_ / "dst" / "P" / ".project").empty());
}

TEST_F(FileTransfer, ProjectUploadChecksBothFilesBeforeSendingEither) {
  const fs::path dir = root_ / "P";
  fs::create_directories(dir);
  WriteFile(dir / "P.proj", Pattern(10));
  const std::string prefix = "[talvor::zmt::FileIO::UploadProject] ";
  // P.plan is missing while P.proj exists and is refused, so both files are checked before either
  // is sent.
  ExpectThrow([&] { io_->UploadProject(dir.string()); }, typeid(std::invalid_argument),
              prefix + "Failed to load project file [" + (dir / "P.plan").string() + "]");
  WriteFile(dir / "P.plan", Pattern(1000001));
  ExpectThrow([&] { io_->UploadProject(dir.string()); }, typeid(std::length_error),
              prefix + "Size of the project file [" + (dir / "P.plan").string() +
                  "] has exceeded limit (1000001/1000000 bytes)");
  // Neither refusal sent an upload request, P.proj included.
  EXPECT_TRUE(sim_->Requests(id::UPLOAD_PROJECT_FILE).empty());

  // SetUp restores IDLE for the next test.
  sim_->SetMode(tal::ExtCtrlMode::NRT_PLAN_EXECUTION);
  ASSERT_TRUE(talvor::test_support::WaitUntil(
      [] { return robot_->mode() == talvor::zmt::Mode::NRT_PLAN_EXECUTION; }));
  // The directory does not exist, yet the mode refusal comes first, so the mode is checked before
  // any file.
  ExpectThrow([&] { io_->UploadProject((root_ / "absent").string()); }, typeid(std::logic_error),
              prefix + "Robot is not in IDLE mode");
}

TEST_F(FileTransfer, AProjectDownloadThatFailsHalfWayLeavesNothing) {
  sim_->WithModel([](ControllerModel& m) {
    m.project_files["P.proj"] = Pattern(4);
    m.project_files["P.plan"] = Pattern(5);
    // A name that would leave the save directory, stored so the later refusal comes from the name
    // check.
    m.project_files["../Q.proj"] = Pattern(1);
  });
  // The second file's reply fails on every attempt.
  ProductAction refuse;
  refuse.success = false;
  // The first project-file reply is answered normally and the second refused, so P.proj has
  // arrived when P.plan fails.
  sim_->Script(id::DOWNLOAD_PROJECT_FILE, ProductAction{}, 1);
  sim_->Script(id::DOWNLOAD_PROJECT_FILE, refuse, 1);
  ExpectThrow([&] { io_->DownloadProject("P", (root_ / "a" / "b").string()); }, typeid(std::runtime_error),
              kProject + "Failed to download project file [P.plan]");
  // Neither the received P.proj nor the directories a and a/b made for this download remain.
  EXPECT_TRUE(Tree(root_).empty());

  ExpectThrow([&] { io_->DownloadProject("../Q", root_.string()); }, typeid(std::invalid_argument),
              kProject + "Project name [../Q] is not a single plain path component");
  ExpectThrow([&] { io_->DownloadProject("R", root_.string()); }, typeid(std::invalid_argument),
              kProject + "The specified project [R] does not exist");
  EXPECT_TRUE(Tree(root_).empty());
}

std::string Urdf(const std::string& links) {
  // Wraps the given link elements in a robot element named "arm".
  return "<?xml version=\"1.0\"?><robot name=\"arm\">" + links + "</robot>";
}

std::string MeshLink(const std::string& name, const std::string& file) {
  // Builds one link whose collision geometry is a mesh at the given file name.
  return "<link name=\"" + name + "\"><collision><geometry><mesh filename=\"" + file +
         "\"/></geometry></collision></link>";
}

TEST_F(FileTransfer, CollisionMeshesAreSavedUnderTheirLinkNames) {
  const std::string urdf = Urdf(MeshLink("base", "package://meshes/base.stl") + MeshLink("link1", "meshes/l1.dae") +
                                "<link name=\"tool\"/>" + MeshLink("base", "package://meshes/other.stl") +
                                MeshLink("bare", "meshes/noext"));
  sim_->WithModel([&](ControllerModel& m) {
    m.urdf_files[kSerial + ".urdf"] = Bytes(urdf.begin(), urdf.end());
    m.mesh_files["meshes/base.stl"] = Pattern(100, 1);
    m.mesh_files["meshes/l1.dae"] = Pattern(200, 2);
    m.mesh_files["meshes/noext"] = Pattern(3, 3);
  });
  io_->DownloadCollisionMesh((root_ / "meshes").string());
  // Each file is saved as its link name plus the mesh file's extension, so bare has no extension.
  // The first base link wins: its mesh is saved and other.stl is never requested.
  EXPECT_EQ(Tree(root_ / "meshes"), (std::set<std::string>{"base.stl", "link1.dae", "bare"}));
  EXPECT_EQ(ReadFile(root_ / "meshes" / "base.stl"), Pattern(100, 1));
  EXPECT_EQ(ReadFile(root_ / "meshes" / "link1.dae"), Pattern(200, 2));
  std::vector<std::string> asked;
  for (const auto& r : sim_->Requests(id::DOWNLOAD_MESH_FILE)) asked.push_back(r.request.string_args.at(0));
  EXPECT_EQ(asked, (std::vector<std::string>{"meshes/noext", "meshes/base.stl", "meshes/l1.dae"}));
}

TEST_F(FileTransfer, CollisionMeshRefusalsLeaveNothing) {
  struct Case {
    std::string urdf;
    std::string text;
  };
  // A bad link name is refused even after a valid link, and the message shows it with the
  // extension attached. The missing mesh fails after ok's file was fetched, since ok sorts first,
  // yet that file is removed too. A nameless link, truncated XML and a root other than robot each
  // give their own text.
  const std::vector<Case> cases = {
      {Urdf(MeshLink("ok", "meshes/a.stl") + MeshLink("../up", "meshes/a.stl")),
       "Link name [../up.stl] is not a single plain path component"},
      {Urdf(MeshLink("sub/dir", "meshes/a.stl")), "Link name [sub/dir.stl] is not a single plain path component"},
      {Urdf(MeshLink("ok", "meshes/a.stl") + MeshLink("zz", "meshes/missing.stl")),
       "Failed to download mesh file [meshes/missing.stl]"},
      {Urdf("<link><collision/></link>"), "Invalid link contained in URDF"},
      {"<robot><link", "Failed to parse the URDF obtained from server"},
      {"<?xml version=\"1.0\"?><arm/>", "Failed to find <robot> field in URDF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    sim_->WithModel([&](ControllerModel& m) {
      m.urdf_files[kSerial + ".urdf"] = Bytes(c.urdf.begin(), c.urdf.end());
      m.mesh_files["meshes/a.stl"] = Pattern(10);
    });
    ExpectThrow([&] { io_->DownloadCollisionMesh((root_ / "m").string()); }, typeid(std::runtime_error),
                kMesh + c.text);
    // Neither the m directory nor any mesh file remains after a refusal.
    EXPECT_TRUE(Tree(root_).empty());
  }
  // With no URDF stored for the serial, the download fails at its first step.
  sim_->WithModel([](ControllerModel& m) { m.urdf_files.clear(); });
  ExpectThrow([&] { io_->DownloadCollisionMesh((root_ / "m").string()); }, typeid(std::runtime_error),
              kMesh + "Failed to obtain URDF");
}

TEST_F(FileTransfer, ListsAndUnknownNames) {
  PutTraj("b.traj", {});
  PutTraj("a.traj", {});
  // The list comes back sorted even though b.traj was stored first.
  EXPECT_EQ(io_->traj_files_list(), (std::vector<std::string>{"a.traj", "b.traj"}));
  sim_->ClearRecords();
  // Names are matched exactly, so A.traj is unknown even though a.traj exists.
  ExpectThrow([&] { io_->DownloadTrajFile("A.traj"); }, typeid(std::invalid_argument),
              kDownload + "The specified trajectory file [A.traj] does not exist");
  // Only the list was requested: the name is checked against it before any download.
  EXPECT_EQ(ProceduresOf(sim_->Requests()), std::vector<int>{id::GET_TRAJ_FILE_LIST});
  ProductAction silent;
  silent.success = false;
  // One refused reply to the project-list request surfaces as "No reply from the robot".
  sim_->Script(id::GET_PROJECT_LIST, silent, 1);
  ExpectThrow([&] { io_->projects_list(); }, typeid(std::runtime_error),
              "[talvor::zmt::FileIO::projects_list] No reply from the robot");
}

}  // namespace
