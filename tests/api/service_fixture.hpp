#pragma once
// Test support for the service classes: one simulated controller and one
// connected Robot per test program, the exact-exception expectation, and a
// reset between tests (scripts dropped, IDLE mode, records cleared).

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "tests/api/sim_robot.hpp"

namespace talvor::test_support {

/// A controller and a robot connected to it.
struct Station {
  std::unique_ptr<sim::SimController> sim;
  std::unique_ptr<zmt::Robot> robot;

  explicit Station(const std::string& serial, bool lite = false)
      : sim(StartSim(serial)), robot(ConnectRobot(serial, lite)) {}

  /// Drops scripts, puts the controller in IDLE (waiting until the robot sees
  /// it) and forgets the records.
  void Reset() {
    sim->ClearScripts();
    SetMode(tal::ExtCtrlMode::IDLE);
  }

  /// The controller's mode, once the robot reports it; records cleared.
  void SetMode(tal::ExtCtrlMode mode) {
    sim->SetMode(mode);
    if (!robot->lite()) {
      EXPECT_TRUE(WaitUntil([&] { return robot->mode() == static_cast<zmt::Mode>(mode); }));
    }
    sim->ClearRecords();
  }

  /// Every further request of `procedure` is answered with its success flag cleared.
  void Refuse(std::uint16_t procedure) {
    sim::ProductAction action;
    action.success = false;
    sim->Script(procedure, action, 0);
  }
};

}  // namespace talvor::test_support
