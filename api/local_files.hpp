#pragma once
// Files on the caller's disk, for the file transfer service: reading a local
// file to upload, checking names that decide where a download lands, and
// writing downloads so that a failure leaves no partial file behind.
//
// Writes go through a directory opened once (never through a link that
// replaces it later), to a staging file created exclusively beside the
// target under a short name, every write and the close are checked, and
// a set of files is renamed into place only once every one of them is
// complete, the directory synced after the renames. A file renamed into
// place is never taken back.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace talvor::zmt_impl {

/// Largest file that travels in one request, in bytes.
inline constexpr std::size_t kMaxTransferFileBytes = 1000000;

/// A local file read for upload.
struct LocalFile {
  enum class Status {
    kOk,          ///< `bytes` and `crc32` hold the whole file
    kUnreadable,  ///< missing, not a regular file, or a failed read
    kTooLarge,    ///< larger than the limit; nothing was read
  };
  Status status = Status::kUnreadable;
  std::uintmax_t size = 0;          ///< the file's size (when it could be learnt)
  std::vector<std::uint8_t> bytes;  ///< the content
  std::uint32_t crc32 = 0;          ///< CRC-32 of the content (0 for none)
};

/// Reads `path` if it is a regular file of at most `max_bytes` bytes: the
/// size is checked before anything is read, and exactly that many bytes are
/// read. A FIFO or device is never read (nor waited on).
LocalFile LoadLocalFile(const std::filesystem::path& path, std::size_t max_bytes);

/// Whether `name` is one plain path component: not empty, not "." or "..",
/// no '/', '\\' or NUL.
bool IsPlainFileName(const std::string& name);

/// Creates `dir` with its missing parents (an existing directory is no
/// error) and returns the directories it created, outermost first. Throws
/// what std::filesystem::create_directories throws, after removing the
/// directories it made before the failure (RemoveEmptyDirectories).
std::vector<std::filesystem::path> CreateDirectories(const std::filesystem::path& dir);

/// Removes the directories that CreateDirectories returned, innermost first,
/// as far as they are empty. Never throws.
void RemoveEmptyDirectories(const std::vector<std::filesystem::path>& created) noexcept;

/// A directory opened once, for writing into it: every later step (creating,
/// renaming, removing files) is made relative to this descriptor, so a
/// directory that is swapped for a link meanwhile is never written through.
class OpenDirectory {
 public:
  /// Opens `path` (the working directory for an empty one) as a directory; a
  /// link to one is followed (the caller names the directory). Not valid()
  /// when that fails, error() telling why.
  static OpenDirectory Open(const std::filesystem::path& path);
  /// Opens the directory `name` inside `parent`, never through a link. Not
  /// valid() when that fails (a link or a file: error() is ENOTDIR or ELOOP).
  static OpenDirectory OpenInside(const OpenDirectory& parent, const std::string& name);

  OpenDirectory(OpenDirectory&& other) noexcept;
  OpenDirectory& operator=(OpenDirectory&& other) noexcept;
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  ~OpenDirectory();

  bool valid() const { return fd_ >= 0; }
  /// The errno of a failed opening (0 when valid).
  int error() const { return error_; }
  int fd() const { return fd_; }
  /// The path it was opened by, for messages.
  const std::filesystem::path& path() const { return path_; }

 private:
  OpenDirectory(int fd, std::filesystem::path path);
  int fd_ = -1;
  int error_ = 0;
  std::filesystem::path path_;
};

/// The steps of StagedFiles at which the test seam below runs.
enum class WriteStep {
  kBeforeWrites,  ///< the directory is open; nothing is written yet
  kBeforeCommit,  ///< every file is staged; nothing is renamed yet
};

/// Test seam: when set, StagedFiles calls it at each WriteStep with its
/// directory's path, so that a test can change the directory between the
/// checks and the writes. Empty in normal use.
extern std::function<void(WriteStep, const std::filesystem::path&)> g_write_seam;

/// A set of files written together into one open directory: each Stage
/// writes one complete staging file under a short name of fixed length
/// beside its target; Commit renames them onto their targets, in staging
/// order. A file that replaces another takes the permissions of the file it
/// replaces (set-id and sticky bits excepted: the content is downloaded); a
/// new one is made as any new file (0666 less the umask).
class StagedFiles {
 public:
  /// Files for `dir`, which must stay open as long as this object lives.
  explicit StagedFiles(const OpenDirectory& dir);
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  /// Writes `bytes` to a new staging file for the target `name` in the
  /// directory. False (with a debug line naming the target) when `name` is
  /// not one plain file name (IsPlainFileName), when the target is a
  /// symbolic link or a directory, or when the file cannot be created,
  /// written or closed.
  bool Stage(const std::string& name, const std::vector<std::uint8_t>& bytes);

  /// What Commit did: the targets renamed into place, in order, and the one
  /// that could not be (empty when every one was).
  struct Outcome {
    std::vector<std::filesystem::path> saved;
    std::filesystem::path failed;
  };
  /// Renames every staged file onto its target, in staging order, and stops
  /// at the first that fails: the files already renamed stay (each may have
  /// replaced an older file), the remaining staging files are removed. Then
  /// syncs the directory once; when that fails, the last renamed file is
  /// reported as `failed` (the renames may not survive a power loss).
  Outcome Commit();

  /// Removes every staging file not yet committed.
  void Discard() noexcept;

 private:
  struct Entry {
    std::string staging;  ///< the staging file's name in the directory
    std::string name;     ///< the target's name in the directory
  };
  const OpenDirectory& dir_;
  std::vector<Entry> staged_;
};

}  // namespace talvor::zmt_impl
