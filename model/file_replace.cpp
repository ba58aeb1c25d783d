/*
 * Replaces a file in one step. It writes the new contents to a hidden temporary file beside the
 * resolved target, copies the original's mode bits, syncs the temporary file and renames it over
 * the target. WriteAll loops until every byte is written.
 */
#include "model/file_replace.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvor::zmt_impl {

namespace {

bool WriteAll(int fd, const std::string& contents) {
  const char* data = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    // A write interrupted by a signal is retried; a write that returns 0 counts as failure, so the
    // loop cannot spin forever.
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& contents) {
  std::error_code ec;
  // canonical follows symbolic links, so the link itself stays in place and its target is the file
  // replaced.
  const std::filesystem::path target = std::filesystem::canonical(path, ec);
  struct stat original {};
  if (ec || ::stat(target.c_str(), &original) != 0 || !S_ISREG(original.st_mode)) {
    return false;
  }
  // Placing the temporary file in the target's directory keeps the rename on one file system; for
  // "/a/b.txt" the pattern is "/a/.b.txt.XXXXXX", which mkstemp fills in.
  const std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    return false;
  }
  if (::fchown(fd, original.st_uid, original.st_gid) != 0) {
    // Only a privileged caller may hand the file to its owner; otherwise the
    // caller owns the rewritten file, as with any other rewrite.
  }
  bool ok = ::fchmod(fd, original.st_mode & 07777) == 0 && WriteAll(fd, contents) && ::fsync(fd) == 0;
  // close runs even after a failed step, and a close failure also fails the whole replacement.
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(temp.data(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.data());
  }
  return ok;
}

}  // namespace talvor::zmt_impl
