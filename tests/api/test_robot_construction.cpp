// Construction of a Robot: every failure in the order the start-up meets it,
// each with its exception type and exact text, and what a successful start
// fills in. Failures before the connection need no controller; the others
// run against the in-process simulated controller, each with a fresh Robot.

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "zmt/robot.hpp"

namespace {

using talvor::zmt::Robot;

const std::vector<std::string> kLoopback = {"127.0.0.1"};

struct RefusedSerial {
  const char* serial;
  const std::type_info* type;
  const char* text;
};

// Refused before any participant exists, so these take no time.
TEST(RobotConstruction, RefusesMalformedSerialNumbersAndUnsupportedModels) {
  const std::string format = "[talvor::zmt::Robot] Format of the provided robot serial number [";
  const std::string model = "[talvor::zmt::Robot] Robot model [";
  const RefusedSerial cases[] = {
      {"Arvel4-12-3", &typeid(std::invalid_argument), "Arvel4-12-3] is invalid"},
      {"Arvel4_12_3", &typeid(std::invalid_argument), "Arvel4_12_3] is invalid"},
      {"Arvel4-12_3", &typeid(std::invalid_argument), "Arvel4-12_3] is invalid"},
      {"Arvel4123", &typeid(std::invalid_argument), "Arvel4123] is invalid"},
      {"", &typeid(std::invalid_argument), "] is invalid"},
      {" Arvel4 - 1 2 -", &typeid(std::invalid_argument), " Arvel4 - 1 2 -] is invalid"},
      {"arvel4-1", &typeid(std::logic_error), "arvel4] is not supported"},
      {"Unknown-1", &typeid(std::logic_error), "Unknown] is not supported"},
      {"Arvel5_7", &typeid(std::logic_error), "Arvel5] is not supported"},
      {" Arvel 5 -1", &typeid(std::logic_error), "Arvel5] is not supported"},
      {"-1", &typeid(std::logic_error), "] is not supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    try {
      Robot robot(c.serial, kLoopback, false);
      ADD_FAILURE() << "constructed";
    } catch (const std::exception& e) {
      EXPECT_EQ(typeid(e), *c.type);
      const std::string prefix = *c.type == typeid(std::invalid_argument) ? format : model;
      EXPECT_EQ(std::string(e.what()), prefix + c.text);
    }
  }
}

}  // namespace
