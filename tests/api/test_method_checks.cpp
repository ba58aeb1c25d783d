// The shared checks of the Robot and service methods: which input passes,
// which exception a failure throws and its exact text.

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "api/method_checks.hpp"
#include "zmt/constants.hpp"

namespace {

using talvor::zmt::Mode;
using talvor::zmt::OperationalStatus;
using talvor::zmt_impl::MethodChecks;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The prefix is "[talvor::zmt::<class>::<method>] ", and Text appends its argument to it. An empty
// method name drops the second "::" along with the name, so ("Robot", "") gives
// "[talvor::zmt::Robot] ".
TEST(MethodChecks, PrefixNamesClassAndMethod) {
  EXPECT_EQ(MethodChecks("Robot", "Enable").prefix(), "[talvor::zmt::Robot::Enable] ");
  EXPECT_EQ(MethodChecks("Device", "params").Text("x"), "[talvor::zmt::Device::params] x");
  EXPECT_EQ(MethodChecks("Robot", "").prefix(), "[talvor::zmt::Robot] ");
}

// One row of the table: check runs against a shared MethodChecks, type is the exact dynamic
// exception type expected, and text is the message without its prefix.
struct FailCase {
  const char* name;
  std::function<void(const MethodChecks&)> check;
  const std::type_info* type;  // nullptr: the check passes
  const char* text;
};


std::vector<FailCase> Cases() {
  // The lambda captures endpoint by value, so &endpoint points at the lambda's own copy. That copy
  // lives as long as the std::function, after Cases has returned, and Available hands back its
  // value 7.
  const int endpoint = 7;
  // Rows that pass have type nullptr and empty text. Operational's template argument picks the
  // exception type, READY and IN_REDUCED_STATE pass, and a status with no name reads "Unknown
  // status". InRange includes both bounds, so 0 and 100 pass while 100.5, -0.1, NaN and infinity
  // fail. Finite accepts -1e300 and the subnormal 1e-320. A second argument to Delivered replaces
  // its default text.
  return {
      {"connected passes", [](auto& c) { c.Connected(true); }, nullptr, ""},
      {"not connected", [](auto& c) { c.Connected(false); }, &typeid(std::logic_error), "Robot is not connected"},
      {"ready is operational", [](auto& c) { c.template Operational<std::logic_error>(OperationalStatus::READY); },
       nullptr, ""},
      {"reduced is operational",
       [](auto& c) { c.template Operational<std::runtime_error>(OperationalStatus::IN_REDUCED_STATE); }, nullptr, ""},
      {"auto mode is not operational (logic)",
       [](auto& c) { c.template Operational<std::logic_error>(OperationalStatus::IN_AUTO_MODE); },
       &typeid(std::logic_error), "Robot is not operational: In regular Auto mode"},
      {"minor fault is not operational (runtime)",
       [](auto& c) { c.template Operational<std::runtime_error>(OperationalStatus::MINOR_FAULT); },
       &typeid(std::runtime_error), "Robot is not operational: Minor fault occurred"},
      {"status number without a name",
       [](auto& c) { c.template Operational<std::logic_error>(static_cast<OperationalStatus>(99)); },
       &typeid(std::logic_error), "Robot is not operational: Unknown status"},
      {"applicable mode", [](auto& c) { c.ApplicableMode(Mode::NRT_PLAN_EXECUTION, {Mode::NRT_PLAN_EXECUTION}); },
       nullptr, ""},
      {"mode not applicable",
       [](auto& c) { c.ApplicableMode(Mode::IDLE, {Mode::NRT_PLAN_EXECUTION, Mode::NRT_PRIMITIVE_EXECUTION}); },
       &typeid(std::logic_error), "Robot is not in an applicable control mode"},
      {"endpoint present", [endpoint](auto& c) { EXPECT_EQ(c.Available(&endpoint), 7); }, nullptr, ""},
      {"endpoint missing in lite", [](auto& c) { c.Available(static_cast<const int*>(nullptr)); },
       &typeid(std::logic_error), "Not available in lite instance"},
      {"lite refused", [](auto& c) { c.NotLite(true); }, &typeid(std::logic_error), "Not available in lite instance"},
      {"full instance passes", [](auto& c) { c.NotLite(false); }, nullptr, ""},
      {"size matches", [](auto& c) { c.SizeMatchesDoF(7, 7, "q_d"); }, nullptr, ""},
      {"size differs", [](auto& c) { c.SizeMatchesDoF(6, 7, "dq_d"); }, &typeid(std::invalid_argument),
       "Size of input vector [dq_d] does not match robot DoF"},
      {"range lower bound", [](auto& c) { c.InRange(0.0, 0.0, 100.0, "percentage"); }, nullptr, ""},
      {"range upper bound", [](auto& c) { c.InRange(100.0, 0.0, 100.0, "percentage"); }, nullptr, ""},
      {"above range", [](auto& c) { c.InRange(100.5, 0.0, 100.0, "percentage"); }, &typeid(std::invalid_argument),
       "Input parameter [percentage] is outside the valid range"},
      {"below range", [](auto& c) { c.InRange(-0.1, 0.0, 100.0, "percentage"); }, &typeid(std::invalid_argument),
       "Input parameter [percentage] is outside the valid range"},
      {"NaN outside every range", [](auto& c) { c.InRange(kNaN, 0.0, 100.0, "percentage"); },
       &typeid(std::invalid_argument), "Input parameter [percentage] is outside the valid range"},
      {"infinity outside a finite range", [](auto& c) { c.InRange(kInf, 0.0, 100.0, "percentage"); },
       &typeid(std::invalid_argument), "Input parameter [percentage] is outside the valid range"},
      {"finite values", [](auto& c) { c.Finite({0.0, -1e300, 1e-320}, "q_d"); }, nullptr, ""},
      {"NaN entry", [](auto& c) { c.Finite({0.0, kNaN}, "q_d"); }, &typeid(std::invalid_argument),
       "Input vector [q_d] contains a value that is not finite"},
      {"infinite entry", [](auto& c) { c.Finite({-kInf}, "tau_d"); }, &typeid(std::invalid_argument),
       "Input vector [tau_d] contains a value that is not finite"},
      {"delivered", [](auto& c) { c.Delivered(_MakeTalState(OK)); }, nullptr, ""},
      {"not delivered", [](auto& c) { c.Delivered(_MakeTalState(FAULT)); }, &typeid(std::runtime_error),
       "Failed to deliver the request"},
      {"not delivered, own text", [](auto& c) { c.Delivered(_MakeTalState(FAULT), "Failed to engage the robot brakes"); },
       &typeid(std::runtime_error), "Failed to engage the robot brakes"},
      {"no reply", [](auto& c) { c.Replied(_MakeTalState(FAULT)); }, &typeid(std::runtime_error),
       "No reply from the robot"},
  };
}

TEST(MethodChecks, EachCheckPassesOrThrowsItsTypeAndText) {
  // Every case shares this one object, so every expected message begins
  // "[talvor::zmt::Robot::Test] ".
  const MethodChecks check("Robot", "Test");
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    try {
      c.check(check);
      // This is reached only when the check returned, so a row that expected an exception fails
      // here.
      EXPECT_EQ(c.type, nullptr) << "no exception";
    } catch (const std::exception& e) {
      // An ASSERT inside the catch returns from the test body, so an unexpected throw also ends
      // the remaining rows.
      ASSERT_NE(c.type, nullptr) << e.what();
      // typeid on a reference to a polymorphic type yields the dynamic type. A
      // std::invalid_argument therefore fails where std::logic_error is expected, even though it
      // derives from it.
      EXPECT_EQ(typeid(e), *c.type);
      // The whole what() text must match, prefix included.
      EXPECT_EQ(std::string(e.what()), std::string("[talvor::zmt::Robot::Test] ") + c.text);
    }
  }
}

}  // namespace
