// The zmt_sim executable: its flags, its ready line, and its end after its
// duration or on SIGTERM.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/shell_run.hpp"

namespace {

using talvor::test_support::Shell;
using talvor::test_support::ShellRun;

// Runs the zmt_sim executable through a shell and checks its exit code and what it prints. A
// parameterized table pairs an argument string with the exit code it must give and a piece of text
// that must appear in the combined output; bad values and unknown flags give 2, while help and a
// run limited by --duration give 0. A separate test stops a run that has no duration with SIGTERM
// through timeout. That run must still print its ready line, exit 0 and end within 4 seconds.
const std::string kSim = TALVORZMT_ZMT_SIM;

struct FlagCase {
  const char* arguments;
  int exit_code;
  const char* output_part;
};

// gtest would otherwise print each parameter as raw bytes; the bracketed argument text names the
// failing case instead.
void PrintTo(const FlagCase& c, std::ostream* out) { *out << "[" << c.arguments << "]"; }

class ZmtSimFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(ZmtSimFlags, GiveTheirExitCodeAndText) {
  const ShellRun run = Shell(kSim + " " + GetParam().arguments);
  EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.output;
  // A plain substring search, so output_part may sit anywhere in the output, after other lines.
  EXPECT_NE(run.output.find(GetParam().output_part), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZmtSimFlags,
    ::testing::Values(FlagCase{"--help", 0, "usage: zmt_sim"},
                      FlagCase{"--dof 8", 2, "--dof needs a whole number from 1 to 7"},
                      FlagCase{"--rate fast", 2, "--rate needs a non-negative number, got [fast]"},
                      FlagCase{"--duration", 2, "--duration needs a value"},
                      FlagCase{"--colour red", 2, "unknown argument --colour"},
                      FlagCase{"--event 3", 2, "--event needs <level>,<id>,<text>"},
                      FlagCase{"--event 3,x,text", 2, "--event needs <level>,<id>,<text> with a level"},
                      FlagCase{"--serial Sim-Flags --dof 6 --rate 100 --duration 0.3", 0,
                               "zmt_sim ready: serial Sim-Flags, 6 joints, 100 Hz"}));

TEST(ZmtSim, EndsOnSigterm) {
  const auto start = std::chrono::steady_clock::now();
  // timeout sends SIGTERM after 1 s; --preserve-status hands on zmt_sim's own exit code.
  const ShellRun run = Shell("timeout --preserve-status -s TERM 1 " + kSim + " --serial Sim-Term");
  // Wall-clock time of the whole shell run, measured on the steady clock so clock changes cannot
  // skew it.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("zmt_sim ready: serial Sim-Term"), std::string::npos) << run.output;
  // Leaves room past the 1 s timeout for start-up and shutdown.
  EXPECT_LT(seconds, 4.0);
}

}  // namespace
