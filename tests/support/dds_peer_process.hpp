#pragma once
// Runs the scripted DDS peer (zmt_sim --script, sim/scripted_peer.cpp) as a
// child process and talks to it through its stdin and stdout.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace talvor {
namespace test_support {

/// One running dds_peer; ended (quit, then killed if need be) on destruction.
class DdsPeerProcess {
 public:
  /// Starts `program` --script `arguments` and waits up to 20 s for its "ok ready".
  /// Throws std::runtime_error when it cannot start or does not get ready.
  DdsPeerProcess(const std::string& program, const std::vector<std::string>& arguments = {});
  ~DdsPeerProcess();

  DdsPeerProcess(const DdsPeerProcess&) = delete;
  DdsPeerProcess& operator=(const DdsPeerProcess&) = delete;

  /// Sends one command line and returns the answer without its "ok ". Throws
  /// std::runtime_error with the peer's text for an "error" answer, or when
  /// no answer comes within `timeout`.
  std::string Command(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  std::string ReadLine(std::chrono::milliseconds timeout);
  void Stop() noexcept;

  pid_t pid_ = -1;
  int to_peer_ = -1;
  int from_peer_ = -1;
  std::string pending_;  // bytes read past the last line
};

}  // namespace test_support
}  // namespace talvor
