#include "api/local_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <cstdio>
#include <system_error>

#include <spdlog/spdlog.h>

#include "base/crc32.hpp"
#include "zmt/escaped_text.hpp"

namespace talvor::zmt_impl {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor when it goes out of scope (unless released).
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int Release() {
    const int out = fd;
    fd = -1;
    return out;
  }
};

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A staging name of fixed length (".zmt-" and 16 hex digits) that no other
// staging file of this or another process is likely to use; the exclusive
// creation settles any clash.
std::string StagingName() {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t seed =
      (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}() ^
      (static_cast<std::uint64_t>(::getpid()) << 16);
  const std::uint64_t n = counter.fetch_add(1);
  std::uint64_t x = seed + n * 0x9E3779B97F4A7C15ULL;  // splitmix64
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  char text[24];
  std::snprintf(text, sizeof text, ".zmt-%016llx", static_cast<unsigned long long>(x));
  return text;
}

// `path` as a log line shows it: names in it may come from the controller.
std::string Shown(const fs::path& path) { return zmt::EscapeText(path.string()); }

}  // namespace

LocalFile LoadLocalFile(const fs::path& path, std::size_t max_bytes) {
  LocalFile file;
  // Non-blocking, so that opening a FIFO does not wait for a writer; a
  // regular file reads the same either way.
  Fd in{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (in.fd < 0) {
    spdlog::debug("Failed to open file [{}]", Shown(path));
    return file;
  }
  struct stat st {};
  if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    spdlog::debug("Not a regular file [{}]", Shown(path));
    return file;
  }
  file.size = static_cast<std::uintmax_t>(st.st_size);
  if (file.size > max_bytes) {
    file.status = LocalFile::Status::kTooLarge;
    return file;
  }
  file.bytes.resize(static_cast<std::size_t>(file.size));
  std::size_t done = 0;
  while (done < file.bytes.size()) {
    const ssize_t n = ::read(in.fd, file.bytes.data() + done, file.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      spdlog::debug("Failed to read file [{}] into raw bytes", Shown(path));
      file.bytes.clear();
      return file;
    }
    done += static_cast<std::size_t>(n);
  }
  file.crc32 = base::Crc32(file.bytes);
  file.status = LocalFile::Status::kOk;
  return file;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::vector<fs::path> CreateDirectories(const fs::path& dir) {
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
    if (fs::exists(fs::symlink_status(p, ec))) break;
    missing.insert(missing.begin(), p);
    if (p == p.parent_path()) break;
  }
  try {
    fs::create_directories(dir);
  } catch (...) {
    RemoveEmptyDirectories(missing);  // those made before the failure
    throw;
  }
  return missing;
}

void RemoveEmptyDirectories(const std::vector<fs::path>& created) noexcept {
  for (auto it = created.rbegin(); it != created.rend(); ++it) {
    std::error_code ec;
    fs::remove(*it, ec);  // fails, harmlessly, on a directory that is not empty
  }
}

std::function<void(WriteStep, const fs::path&)> g_write_seam;

OpenDirectory::OpenDirectory(int fd, fs::path path) : fd_(fd), error_(fd < 0 ? errno : 0), path_(std::move(path)) {}

OpenDirectory OpenDirectory::Open(const fs::path& path) {
  fs::path kept = path;  // made before the call, so that errno stays the call's
  return OpenDirectory(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                       std::move(kept));
}

OpenDirectory OpenDirectory::OpenInside(const OpenDirectory& parent, const std::string& name) {
  fs::path kept = parent.path() / name;
  return OpenDirectory(::openat(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                       std::move(kept));
}

OpenDirectory::OpenDirectory(OpenDirectory&& other) noexcept
    : fd_(other.fd_), error_(other.error_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

OpenDirectory& OpenDirectory::operator=(OpenDirectory&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    error_ = other.error_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

OpenDirectory::~OpenDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

StagedFiles::StagedFiles(const OpenDirectory& dir) : dir_(dir) {
  if (g_write_seam) g_write_seam(WriteStep::kBeforeWrites, dir_.path());
}

StagedFiles::~StagedFiles() { Discard(); }

bool StagedFiles::Stage(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const fs::path target = dir_.path() / name;
  if (!IsPlainFileName(name)) {
    spdlog::debug("Failed to save raw bytes to file [{}]: not a plain file name", Shown(target));
    return false;
  }
  struct stat existing {};
  const bool replaces = ::fstatat(dir_.fd(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (replaces && (S_ISLNK(existing.st_mode) || S_ISDIR(existing.st_mode))) {
    spdlog::debug("Failed to save raw bytes to file [{}]: the target is a link or a directory", Shown(target));
    return false;
  }
  // A new file of our own (never an existing one, never through a link),
  // made as any new file is (0666 less the umask).
  Fd out;
  std::string staging;
  for (int attempt = 0; attempt < 16 && out.fd < 0; ++attempt) {
    staging = StagingName();
    out.fd = ::openat(dir_.fd(), staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out.fd < 0 && errno != EEXIST) break;
  }
  if (out.fd < 0) {
    spdlog::debug("Failed to save raw bytes to file [{}]", Shown(target));
    return false;
  }
  staged_.push_back({staging, name});
  // A replacement keeps the permissions of the file it replaces, before any
  // content is in it; set-id bits are not carried over to downloaded bytes.
  const bool mode_kept = !(replaces && S_ISREG(existing.st_mode)) || ::fchmod(out.fd, existing.st_mode & 0777) == 0;
  const bool written = mode_kept && WriteAll(out.fd, bytes.data(), bytes.size()) && ::fsync(out.fd) == 0;
  const bool closed = ::close(out.Release()) == 0;
  if (!written || !closed) {
    spdlog::debug("Failed to save raw bytes to file [{}]", Shown(target));
    return false;
  }
  return true;
}

StagedFiles::Outcome StagedFiles::Commit() {
  if (g_write_seam) g_write_seam(WriteStep::kBeforeCommit, dir_.path());
  Outcome outcome;
  std::size_t done = 0;
  for (; done < staged_.size(); ++done) {
    const Entry& e = staged_[done];
    if (::renameat(dir_.fd(), e.staging.c_str(), dir_.fd(), e.name.c_str()) != 0) {
      outcome.failed = dir_.path() / e.name;
      spdlog::debug("Failed to save raw bytes to file [{}]", Shown(outcome.failed));
      break;
    }
    outcome.saved.push_back(dir_.path() / e.name);
  }
  // What is renamed is in place; only the rest goes.
  staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(done));
  Discard();
  // The renames last only once the directory is synced: a failed sync fails
  // the save at its last file, the ones before it named as saved.
  if (done > 0 && ::fsync(dir_.fd()) != 0) {
    spdlog::debug("Failed to sync directory [{}]", Shown(dir_.path()));
    if (outcome.failed.empty()) {
      outcome.failed = outcome.saved.back();
      outcome.saved.pop_back();
    }
  }
  return outcome;
}

void StagedFiles::Discard() noexcept {
  for (const Entry& e : staged_) ::unlinkat(dir_.fd(), e.staging.c_str(), 0);
  staged_.clear();
}

}  // namespace talvor::zmt_impl
