/*
 * Runs a peer program as a child process through posix_spawn, with its stdin and stdout bound to
 * two pipes, and exchanges newline-ended text lines with it. The constructor waits for the line
 * "ok ready". Command writes one line and reads one answer through ReadLine, which keeps any bytes
 * past a newline in pending_ for the next call. Stop runs from the destructor and from a failed
 * start; it sends "quit", closes the write end and waits up to 10 s before killing the child.
 */
#include "tests/support/dds_peer_process.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace talvor {
namespace test_support {

namespace {

// Setting -1 makes a second call do nothing, which Stop relies on when it closes to_peer_ again.
void CloseFd(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

}  // namespace

DdsPeerProcess::DdsPeerProcess(const std::string& program, const std::vector<std::string>& arguments) {
  int in_pipe[2];
  int out_pipe[2];
  if (pipe(in_pipe) != 0) {
    throw std::runtime_error("dds_peer: no pipe");
  }
  if (pipe(out_pipe) != 0) {
    close(in_pipe[0]);
    close(in_pipe[1]);
    throw std::runtime_error("dds_peer: no pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  // The child closes its copy of the parent's write end, so the peer sees end of input once the
  // parent closes to_peer_.
  posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);

  // argv is program, "--script", then the arguments; its pointers point into words, which outlives
  // the spawn.
  std::vector<std::string> words{program, "--script"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the child's ends, so a read on from_peer_ returns end of file once the child
  // exits.
  close(in_pipe[0]);
  close(out_pipe[1]);
  to_peer_ = in_pipe[1];
  from_peer_ = out_pipe[0];
  if (spawned != 0) {
    pid_ = -1;
    CloseFd(to_peer_);
    CloseFd(from_peer_);
    throw std::runtime_error("dds_peer: cannot start " + program);
  }
  // Process-wide: a write to a peer that has exited then returns an error instead of ending the
  // test program.
  signal(SIGPIPE, SIG_IGN);
  try {
    const std::string ready = ReadLine(std::chrono::seconds(20));
    if (ready != "ok ready") {
      throw std::runtime_error("dds_peer did not start: " + ready);
    }
  } catch (...) {
    Stop();
    throw;
  }
}

DdsPeerProcess::~DdsPeerProcess() { Stop(); }

void DdsPeerProcess::Stop() noexcept {
  if (pid_ > 0) {
    const std::string quit = "quit\n";
    if (to_peer_ >= 0) {
      (void)!write(to_peer_, quit.data(), quit.size());
    }
    CloseFd(to_peer_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // Polls every 10 ms until the child exits; past the deadline it kills the child and waits for
    // it.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }
  CloseFd(to_peer_);
  CloseFd(from_peer_);
}

std::string DdsPeerProcess::Command(const std::string& line, std::chrono::milliseconds timeout) {
  const std::string text = line + "\n";
  if (write(to_peer_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    throw std::runtime_error("dds_peer: cannot send " + line);
  }
  const std::string answer = ReadLine(timeout);
  // For example, "ok 42" yields "42" and a bare "ok" yields an empty string; any other answer is
  // thrown together with the command.
  if (answer.rfind("ok ", 0) == 0) {
    return answer.substr(3);
  }
  if (answer == "ok") {
    return {};
  }
  throw std::runtime_error("dds_peer: " + line + ": " + answer);
}

std::string DdsPeerProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    // Recomputed on every pass, so the whole call stays within timeout however many times poll
    // wakes.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      throw std::runtime_error("dds_peer: no answer in time");
    }
    pollfd fd{from_peer_, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    // An interrupted or timed-out poll loops back, and the deadline check above then ends the
    // wait.
    if (ready <= 0) {
      continue;
    }
    char buffer[4096];
    const ssize_t got = read(from_peer_, buffer, sizeof(buffer));
    // A read of 0 means the peer closed its stdout.
    if (got <= 0) {
      throw std::runtime_error("dds_peer: ended");
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace test_support
}  // namespace talvor
