#pragma once
// Files on the caller's disk, for the file transfer service: reading a local
// file to upload, checking names that decide where a download lands, and
// writing downloads so that a failure leaves no partial file behind.
//
// Writes go to a temporary file in the target's own directory (created
// exclusively, never through a link), every write and the close are checked,
// and only a complete set of files is renamed into place.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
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
/// what std::filesystem::create_directories throws.
std::vector<std::filesystem::path> CreateDirectories(const std::filesystem::path& dir);

/// Removes the directories that CreateDirectories returned, innermost first,
/// as far as they are empty. Never throws.
void RemoveEmptyDirectories(const std::vector<std::filesystem::path>& created) noexcept;

/// A set of files written together: each Stage writes one complete
/// temporary file beside its target; Commit renames them all into place, in
/// staging order. Whatever is not committed, and everything of a Commit that
/// fails half-way, is removed again: a failure leaves nothing of the set behind.
class StagedFiles {
 public:
  StagedFiles() = default;
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  /// Writes `bytes` to a new temporary file in `target`'s directory. False
  /// (with a debug line naming `target`) when the file cannot be created,
  /// written or closed, or when `target` is a symbolic link or a directory.
  bool Stage(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes);

  /// Renames every staged file onto its target, in staging order. On failure
  /// removes the files renamed so far and the remaining temporary files, sets
  /// `failed` to the target that could not be placed and returns false.
  bool Commit(std::filesystem::path& failed);

  /// Removes every temporary file not yet committed.
  void Discard() noexcept;

 private:
  struct Entry {
    std::filesystem::path temp;
    std::filesystem::path target;
  };
  std::vector<Entry> staged_;
};

}  // namespace talvor::zmt_impl
