#pragma once
// Runs a command through the shell and keeps its exit code and output.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace talvor::test_support {

/// What a shell command did.
struct ShellRun {
  int exit_code;       ///< -1 when it did not exit normally
  std::string output;  ///< its standard output and error, interleaved
};

/// Runs `command` through the shell, its standard output and error captured.
inline ShellRun Shell(const std::string& command) {
  ShellRun run{-1, ""};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
    run.output += buffer.data();
  }
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace talvor::test_support
