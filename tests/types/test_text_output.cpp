// Text output of the public value types: exact texts, stream state, locale.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "zmt/data.hpp"
#include "zmt/internal/number_text.hpp"
#include "zmt/text_output.hpp"

namespace zmt = talvor::zmt;

namespace {

// A fresh stream on each call, so each text starts from default flags and precision and from
// whatever global locale is in effect at that moment.
template <class T>
std::string Print(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::vector<std::string> SplitAtEveryBlank(const std::string& text) {
  // Starts with one empty part and opens a new one at each blank, so n blanks always give n + 1
  // parts, and two blanks in a row leave an empty part between them.
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == ' ') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// Runs a test in the UTC time zone, so that local calendar times are fixed.
class UtcZone : public ::testing::Test {
 protected:
  void SetUp() override {
    // TZ may be unset; that case is remembered separately so TearDown unsets it rather than
    // setting it to an empty string.
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) old_tz_ = tz;
    // tzset must follow the change, or the local time conversions keep using the zone read
    // earlier.
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  // Puts back the saved TZ or removes it, then rereads it, so later tests see the process's own
  // zone again.
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", old_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_tz_ = false;
  std::string old_tz_;
};

class RobotEventText : public UtcZone {};

// Whole microseconds since the epoch; a negative count lies before it.
zmt::RobotEvent::TimePoint At(long long microseconds) {
  return zmt::RobotEvent::TimePoint(std::chrono::microseconds(microseconds));
}

}  // namespace

TEST(JPosText, ThirteenValuesWithThreeDecimals) {
  // A default JPos prints all thirteen values, seven arm joints and then six external axes, with
  // three decimals each and single blanks between them.
  EXPECT_EQ(zmt::JPos{}.str(),
            "0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000");
  const zmt::JPos jpos{{1.23456, -0.0004, 90, -179.99951, 1e6, 0.00051, 2.5}, {1, 2, 3, 4, 5, 6}};
  // Rounding to three decimals: 1.23456 gives 1.235, -179.99951 carries to -180.000, 0.00051 gives
  // 0.001, -0.0004 keeps its sign as -0.000, and 1e6 stays out of exponent form.
  EXPECT_EQ(jpos.str(),
            "1.235 -0.000 90.000 -180.000 1000000.000 0.001 2.500 "
            "1.000 2.000 3.000 4.000 5.000 6.000");
}

TEST(CoordText, TwentyOneElementsEvenWithEmptyFrameNames) {
  zmt::Coord coord;
  coord.position = {0.1, 0.2, 0.3};
  coord.orientation = {180, 0, -90};
  const std::string text = coord.str();
  // The empty frame names leave three blanks in a row between the last orientation value and the
  // first reference joint value.
  EXPECT_NE(text.find("-90.000   0.000"), std::string::npos) << text;
  // Splitting at each blank counts both frame names even when empty: 3 + 3 + 2 + 7 + 6 = 21 parts,
  // with parts 6 and 7 empty.
  const auto parts = SplitAtEveryBlank(text);
  ASSERT_EQ(parts.size(), zmt::kElementsPerCoord);
  EXPECT_EQ(parts[6], "");
  EXPECT_EQ(parts[7], "");

  coord.ref_frame = {"WORLD", "WORLD_ORIGIN"};
  // ref_q_m[6] is the last arm joint and ref_q_e[5] the last external axis, so both show at the
  // end of their groups.
  coord.ref_q_m[6] = 45;
  coord.ref_q_e[5] = -1;
  EXPECT_EQ(coord.str(),
            "0.100 0.200 0.300 180.000 0.000 -90.000 WORLD WORLD_ORIGIN "
            "0.000 0.000 0.000 0.000 0.000 0.000 45.000 "
            "0.000 0.000 0.000 0.000 0.000 -1.000");
}

TEST_F(RobotEventText, Record) {
  zmt::RobotEvent event;
  event.level = zmt::RobotEvent::WARNING;
  event.id = 12345;
  // Quotes, a backslash and a newline inside the texts are written as they are, between plain
  // quotes, with no escaping.
  event.description = "Joint \"3\" hot";
  event.consequences = "Stop";
  event.probable_causes = "Fan\\broken";
  event.recommended_actions = "Check\nfan";
  event.timestamp = At(1700000000999999);  // cut to whole seconds
  // Each field ends with a comma, a blank and a newline, except the last, which ends with only a
  // newline before the closing brace.
  EXPECT_EQ(Print(event),
            "{\n"
            "\"timestamp\": [2023-11-14 22:13:20], \n"
            "\"level\": Warning, \n"
            "\"id\": 12345, \n"
            "\"description\": \"Joint \"3\" hot\", \n"
            "\"consequences\": \"Stop\", \n"
            "\"probable_causes\": \"Fan\\broken\", \n"
            "\"recommended_actions\": \"Check\nfan\"\n"
            "}");
}

TEST_F(RobotEventText, LevelNamesAndLocalTimeInWholeSeconds) {
  // The sub-second part is cut downward: 1999999 microseconds shows second 1, -1 microsecond shows
  // the last second before the epoch rather than the epoch itself, and 86400000000 microseconds is
  // exactly one day.
  const struct {
    zmt::RobotEvent::Level level;
    long long microseconds;
    const char* head;
  } cases[] = {
      {zmt::RobotEvent::UNKNOWN, 0, "[1970-01-01 00:00:00], \n\"level\": Unknown,"},
      {zmt::RobotEvent::INFO, 1999999, "[1970-01-01 00:00:01], \n\"level\": Info,"},
      {zmt::RobotEvent::ERROR, -1, "[1969-12-31 23:59:59], \n\"level\": Error,"},
      {zmt::RobotEvent::CRITICAL, 86400000000, "[1970-01-02 00:00:00], \n\"level\": Critical,"},
  };
  for (const auto& c : cases) {
    zmt::RobotEvent event;
    event.level = c.level;
    event.timestamp = At(c.microseconds);
    // rfind at position 0 checks only that the text starts with the expected head.
    EXPECT_EQ(Print(event).rfind(std::string("{\n\"timestamp\": ") + c.head, 0), 0u)
        << Print(event);
  }
}

TEST_F(RobotEventText, UnknownLevelThrowsAfterTheLevelKey) {
  zmt::RobotEvent event;
  // 5 is not a named level, so looking up its name throws std::out_of_range.
  event.level = static_cast<zmt::RobotEvent::Level>(5);
  std::ostringstream out;
  EXPECT_THROW(out << event, std::out_of_range);
  // Everything before the level's name is written when the throw happens, so the stream keeps a
  // partial record; the default timestamp is the epoch.
  EXPECT_EQ(out.str(), "{\n\"timestamp\": [1970-01-01 00:00:00], \n\"level\": ");
}

TEST(RobotInfoText, RecordWithOneAndThreeDecimals) {
  zmt::RobotInfo info;
  info.serial_num = "Arvel4-123";
  info.software_ver = "v2.0";
  info.model_name = "Arvel4";
  info.DoF_e = 1;
  info.DoF_m = 2;
  info.DoF = 3;
  info.K_x_nom = {10000, 10000, 10000, 1500, 1500, 1500};
  // Infinity prints as inf, even under the fixed one-decimal format.
  info.K_q_nom = {std::numeric_limits<double>::infinity(), 6000, 4200};
  info.q_min = {-1.5, -2.0, -2.25};
  info.q_max = {1.5, 2.0, 2.25};
  info.dq_max = {0.12345, 1, 2};
  info.tau_max = {100, 50.26, 10};
  info.has_FT_sensor = true;
  std::ostringstream out;
  out << info << ' ' << 2.25;  // the stream stays at fixed, 1 decimal
  // The stiffness rows and tau_max get one decimal (50.26 gives 50.3) and the limit rows three
  // (0.12345 gives 0.123); the trailing 2.25, printed in the format the record leaves behind,
  // comes out as 2.2.
  EXPECT_EQ(out.str(),
            "{\n"
            "\"serial_num\": \"Arvel4-123\", \n"
            "\"software_ver\": \"v2.0\", \n"
            "\"model_name\": \"Arvel4\", \n"
            "\"DoF_e\": 1, \n"
            "\"DoF_m\": 2, \n"
            "\"DoF\": 3, \n"
            "\"K_x_nom\": [10000.0, 10000.0, 10000.0, 1500.0, 1500.0, 1500.0], \n"
            "\"K_q_nom\": [inf, 6000.0, 4200.0], \n"
            "\"q_min\": [-1.500, -2.000, -2.250], \n"
            "\"q_max\": [1.500, 2.000, 2.250], \n"
            "\"dq_max\": [0.123, 1.000, 2.000], \n"
            "\"tau_max\": [100.0, 50.3, 10.0], \n"
            "\"has_FT_sensor\": 1\n"
            "} 2.2");
}

TEST(RobotStatesText, EmptyVectorsAndFullFixedArrays) {
  zmt::RobotStates states;
  // The timestamp pair prints as two plain integers, with no decimals.
  states.timestamp = {1700000000, 123456789};
  states.q = {0.1, -0.25};
  states.tcp_pose[3] = 1;
  // Vector fields print only the elements they hold, so empty ones show [], while flange_pose and
  // tcp_pose always show seven values and the twist, wrench and sensor arrays six.
  EXPECT_EQ(Print(states),
            "{\n"
            "\"timestamp\": [1700000000, 123456789], \n"
            "\"q\": [0.100, -0.250], \n"
            "\"theta\": [], \n"
            "\"dq\": [], \n"
            "\"dtheta\": [], \n"
            "\"tau\": [], \n"
            "\"tau_des\": [], \n"
            "\"tau_dot\": [], \n"
            "\"tau_ext\": [], \n"
            "\"tau_interact\": [], \n"
            "\"temperature\": [], \n"
            "\"flange_pose\": [0.000, 0.000, 0.000, 0.000, 0.000, 0.000, 0.000], \n"
            "\"tcp_pose\": [0.000, 0.000, 0.000, 1.000, 0.000, 0.000, 0.000], \n"
            "\"tcp_twist\": [0.000, 0.000, 0.000, 0.000, 0.000, 0.000], \n"
            "\"tcp_wrench\": [0.000, 0.000, 0.000, 0.000, 0.000, 0.000], \n"
            "\"tcp_wrench_local\": [0.000, 0.000, 0.000, 0.000, 0.000, 0.000], \n"
            "\"raw_tcp_wrench\": [0.000, 0.000, 0.000, 0.000, 0.000, 0.000], \n"
            "\"raw_tcp_wrench_local\": [0.000, 0.000, 0.000, 0.000, 0.000, 0.000], \n"
            "\"raw_ft_sensor\": [0.000, 0.000, 0.000, 0.000, 0.000, 0.000]\n"
            "}");
}

TEST(PlanInfoText, VelocityScaleInTheStreamsCurrentFormat) {
  zmt::PlanInfo plan;
  plan.pt_name = "MoveJ";
  plan.node_name = "node \"1\"";
  plan.node_path = "a/b";
  plan.node_path_time_period = "0.5";
  plan.node_path_number = "3";
  plan.assigned_plan_name = "PLAN-1";
  plan.velocity_scale = 0.5;
  plan.waiting_for_step = true;
  // On a fresh stream velocity_scale prints as 0.5 in the default format, and the bool prints as
  // 1.
  EXPECT_EQ(Print(plan),
            "{\n"
            "\"pt_name\": \"MoveJ\", \n"
            "\"node_name\": \"node \"1\"\", \n"
            "\"node_path\": \"a/b\", \n"
            "\"node_path_time_period\": \"0.5\", \n"
            "\"node_path_number\": \"3\", \n"
            "\"assigned_plan_name\": \"PLAN-1\", \n"
            "\"velocity_scale\": 0.5, \n"
            "\"waiting_for_step\": 1\n"
            "}");

  // Each case prepares the stream before printing: nothing, a GripperStates record that leaves
  // fixed three-decimal format behind, or boolalpha; PlanInfo then prints velocity_scale and
  // waiting_for_step in whatever format the stream holds.
  const struct {
    double scale;
    std::function<void(std::ostream&)> prepare;
    const char* expected;
  } cases[] = {
      {1.0, [](std::ostream&) {}, "\"velocity_scale\": 1, "},
      {0.1234567, [](std::ostream&) {}, "\"velocity_scale\": 0.123457, "},
      {1.0, [](std::ostream& os) { os << zmt::GripperStates{}; }, "\"velocity_scale\": 1.000, "},
      {0.5, [](std::ostream& os) { os << std::boolalpha; }, "\"waiting_for_step\": false"},
  };
  // On a fresh stream 1.0 gives 1 and 0.1234567 gives 0.123457 (six significant digits); after the
  // gripper record the same 1.0 gives 1.000; under boolalpha the default false flag prints as
  // false.
  for (const auto& c : cases) {
    zmt::PlanInfo p;
    p.velocity_scale = c.scale;
    std::ostringstream out;
    c.prepare(out);
    out << p;
    EXPECT_NE(out.str().find(c.expected), std::string::npos) << out.str();
  }
}

TEST(GripperStatesText, ThreeDecimals) {
  // The doubles get three decimals (0.0825 gives 0.083, 20 gives 20.000) and the bool prints as 1.
  EXPECT_EQ(Print(zmt::GripperStates{0.0825, 20, true}),
            "{\n\"width\": 0.083, \n\"force\": 20.000, \n\"is_moving\": 1\n}");
}

// A locale that writes numbers the continental way: 1.234.567,5.
class DecimalComma : public std::numpunct<char> {
 protected:
  // Together these make 1234.5 print as 1.234,5 in any stream that uses this locale.
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // "\3" groups digits in threes from the right.
  std::string do_grouping() const override { return "\3"; }
};

// Makes a decimal-comma locale the global one for the test's duration.
class DecimalCommaLocale : public UtcZone {
 protected:
  void SetUp() override {
    // The time zone is set first here and restored last in TearDown, so the locale change is
    // nested inside it.
    UtcZone::SetUp();
    // The locale owns the facet and deletes it when its last copy goes; global returns the locale
    // it replaces, which is kept for TearDown.
    previous_ = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
  }
  void TearDown() override {
    // Streams created after this point take the restored locale.
    std::locale::global(previous_);
    UtcZone::TearDown();
  }

 private:
  std::locale previous_;
};

TEST_F(DecimalCommaLocale, TextsUseTheClassicLocale) {
  zmt::RobotEvent event;
  event.id = 1234567;
  event.level = zmt::RobotEvent::INFO;
  zmt::RobotInfo info;
  info.DoF = 1234;
  // Only the first element is set; the rest of the fixed array stays zero, which the expected part
  // includes.
  info.K_x_nom = {12345.5};
  zmt::RobotStates states;
  states.timestamp = {1700000000, 999999999};
  states.q = {1234.5};
  zmt::PlanInfo plan;
  plan.velocity_scale = 1234.5;
  zmt::Coord coord;
  coord.position = {1234.5};
  const zmt::JPos jpos{{1234.5}, {}};
  const zmt::GripperStates gripper{1234.5, 0.5, false};

  const struct {
    const char* what;
    std::function<std::string()> text;
    const char* expected_part;
  } cases[] = {
      {"RobotEvent", [&] { return Print(event); }, "\"id\": 1234567,"},
      {"RobotInfo", [&] { return Print(info); }, "\"K_x_nom\": [12345.5, 0.0,"},
      {"RobotInfo", [&] { return Print(info); }, "\"DoF\": 1234,"},
      {"RobotStates", [&] { return Print(states); }, "[1700000000, 999999999]"},
      {"RobotStates", [&] { return Print(states); }, "\"q\": [1234.500],"},
      {"PlanInfo", [&] { return Print(plan); }, "\"velocity_scale\": 1234.5,"},
      {"GripperStates", [&] { return Print(gripper); }, "\"width\": 1234.500,"},
      {"JPos", [&] { return jpos.str(); }, "1234.500 0.000"},
      {"Coord", [&] { return coord.str(); }, "1234.500 0.000"},
      {"FormatDouble", [] { return talvor::zmt_impl::FormatDouble(1234567.5); }, "1.23457e+06"},
      {"FormatFixed", [] { return talvor::zmt_impl::FormatFixed(1234567.25, 2); }, "1234567.25"},
  };
  // The probe is built the same way as the stream in Print; if it does not print 1.234,5 the
  // locale did not take effect and the checks below would prove nothing.
  std::ostringstream probe;
  probe << 1234.5;
  ASSERT_EQ(probe.str(), "1.234,5") << "the test locale is not in effect";
  for (const auto& c : cases) {
    // Each expected part uses a dot for decimals and no thousands separator, so text printed
    // through the global locale would fail; FormatDouble gives six significant digits in exponent
    // form for 1234567.5, and FormatFixed keeps two decimals.
    const std::string text = c.text();
    EXPECT_NE(text.find(c.expected_part), std::string::npos) << c.what << ":\n" << text;
  }
}
