// The example basic_robot against the simulated controller, whose event log
// holds what a controller may send: a level without a name, control
// characters, a C1 control raw and as a character, a right-to-left override,
// a backslash, bytes that are not UTF-8, direction marks and line
// separators. The example prints each event's level (its number when it has
// no name) and its text escaped, and succeeds.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/sim_controller.hpp"
#include "tests/support/shell_run.hpp"

namespace {

using talvor::test_support::Shell;
using talvor::test_support::ShellRun;

talvor_qbx_msgs::msg::EventLog Event(std::uint16_t level, std::int32_t id, const std::string& text) {
  talvor_qbx_msgs::msg::EventLog event;
  event.level = level;
  event.id = id;
  event.description = text;
  return event;
}

TEST(BasicRobotExample, PrintsEveryEventEscapedAndSucceeds) {
  talvor::sim::SimOptions options;
  options.serial_number = "Arvel4-EX0001";
  talvor::sim::SimController sim(options);
  sim.WithModel([](talvor::sim::ControllerModel& m) {
    m.enable_events = {Event(7, 9, "odd level"), Event(3, 42, "over\x1b[31m temperature\n"),
                       Event(2, 43, "\x9b" "2J raw \xc2\x9b" "2J rtl \xe2\x80\xae" "txt back\\slash"),
                       Event(1, 44, "\xff\xfe bytes"),
                       Event(1, 46, "marks 1\xe2\x80\x8e-2\xe2\x80\x8f-3\xd8\x9c lines a\xe2\x80\xa8" "b\xe2\x80\xa9" "c"),
                       Event(0, 45, "Grüße 関節")};
  });
  // The example is a user's program: it does not carry the tests' sanitizer
  // default that spares Fast DDS 2.9's own mismatched delete
  // (tests/support/fastdds_sanitizer_options.cpp), so a sanitizer build
  // hands it over here; other builds ignore the variable.
  const ShellRun run = Shell("ASAN_OPTIONS=\"new_delete_type_mismatch=0:$ASAN_OPTIONS\" " +
                             std::string(TALVORZMT_BASIC_ROBOT) + " " + options.serial_number);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // The library logs the events of levels 1 to 4 as they arrive, on the same
  // output; the last event (level 0) is not logged, so every such line comes
  // before the example prints the list.
  const std::string expected =
      "Event log: 6 event(s)\n"
      "  [7] 9: odd level\n"
      "  [ERROR] 42: over\\x1B[31m temperature\\n\n"
      "  [WARNING] 43: \\x9B2J raw \\u009B2J rtl \\u202Etxt back\\\\slash\n"
      "  [INFO] 44: \\xFF\\xFE bytes\n"
      "  [INFO] 46: marks 1\\u200E-2\\u200F-3\\u061C lines a\\u2028b\\u2029c\n"
      "  [UNKNOWN] 45: Grüße 関節\n";
  const std::size_t at = run.output.find("Event log: ");
  ASSERT_NE(at, std::string::npos) << run.output;
  EXPECT_EQ(run.output.substr(at), expected);
}

}  // namespace
