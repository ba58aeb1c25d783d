#pragma once
// A limit on the size of files this process writes, for as long as the
// object lives: a write beyond it fails as on a full disk (SIGXFSZ is
// ignored, so the write returns an error instead of ending the process).

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace talvor::test_support {

class FileSizeLimit {
 public:
  /// Limits files to `bytes`; ok() tells whether the limit is in force.
  explicit FileSizeLimit(std::size_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
    rlimit small = old_;
    small.rlim_cur = static_cast<rlim_t>(bytes);
    ok_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    if (ok_) ::setrlimit(RLIMIT_FSIZE, &old_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  bool ok_ = false;
};

}  // namespace talvor::test_support
