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

// A suffix that no other staged file of this or another process uses.
std::string UniqueSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t seed = std::random_device{}();
  char text[40];
  std::snprintf(text, sizeof text, "%d-%llx", static_cast<int>(::getpid()),
                static_cast<unsigned long long>(seed ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL)));
  return text;
}

}  // namespace

LocalFile LoadLocalFile(const fs::path& path, std::size_t max_bytes) {
  LocalFile file;
  // Non-blocking, so that opening a FIFO does not wait for a writer; a
  // regular file reads the same either way.
  Fd in{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (in.fd < 0) {
    spdlog::debug("Failed to open file [{}]", path.string());
    return file;
  }
  struct stat st {};
  if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    spdlog::debug("Not a regular file [{}]", path.string());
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
      spdlog::debug("Failed to read file [{}] into raw bytes", path.string());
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
  fs::create_directories(dir);
  return missing;
}

void RemoveEmptyDirectories(const std::vector<fs::path>& created) noexcept {
  for (auto it = created.rbegin(); it != created.rend(); ++it) {
    std::error_code ec;
    fs::remove(*it, ec);  // fails, harmlessly, on a directory that is not empty
  }
}

StagedFiles::~StagedFiles() { Discard(); }

bool StagedFiles::Stage(const fs::path& target, const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(target, ec);
  if (fs::is_symlink(st) || fs::is_directory(st)) {
    spdlog::debug("Failed to save raw bytes to file [{}]: the target is a link or a directory", target.string());
    return false;
  }
  // A new file of our own (never an existing one, never through a link),
  // with the mode that the process's umask gives any new file.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  Fd out;
  fs::path temp;
  for (int attempt = 0; attempt < 16 && out.fd < 0; ++attempt) {
    temp = dir / ("." + target.filename().string() + ".part-" + UniqueSuffix());
    out.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out.fd < 0 && errno != EEXIST) break;
  }
  if (out.fd < 0) {
    spdlog::debug("Failed to save raw bytes to file [{}]", target.string());
    return false;
  }
  staged_.push_back({temp, target});
  const bool written = WriteAll(out.fd, bytes.data(), bytes.size()) && ::fsync(out.fd) == 0;
  const bool closed = ::close(out.Release()) == 0;
  if (!written || !closed) {
    spdlog::debug("Failed to save raw bytes to file [{}]", target.string());
    return false;
  }
  return true;
}

bool StagedFiles::Commit(fs::path& failed) {
  std::vector<fs::path> placed;
  for (const Entry& e : staged_) {
    if (std::rename(e.temp.c_str(), e.target.c_str()) != 0) {
      failed = e.target;
      spdlog::debug("Failed to save raw bytes to file [{}]", e.target.string());
      for (const fs::path& p : placed) {
        std::error_code ec;
        fs::remove(p, ec);
      }
      Discard();
      return false;
    }
    placed.push_back(e.target);
  }
  staged_.clear();
  return true;
}

void StagedFiles::Discard() noexcept {
  for (const Entry& e : staged_) {
    std::error_code ec;
    fs::remove(e.temp, ec);
  }
  staged_.clear();
}

}  // namespace talvor::zmt_impl
