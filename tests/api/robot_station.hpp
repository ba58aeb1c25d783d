#pragma once
// Test support shared by the programs that drive a Robot through its plans,
// primitives, variables, motion commands and settings: one simulated
// controller with its Robot, the exact-exception expectation, and the
// controller's mode and stream set and seen by the Robot before a test goes on.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "tests/api/sim_robot.hpp"

namespace talvor::test_support {

using Stream = talvor_qbx_msgs::msg::AllBasicStreamData;

/// A simulated controller and the Robot connected to it.
struct Station {
  std::unique_ptr<sim::SimController> sim;
  std::unique_ptr<zmt::Robot> robot;
  Stream healthy;  ///< the controller's first stream sample

  /// `prepare` changes the controller's kept state before the robot connects.
  Station(const std::string& serial, std::size_t dof, bool lite,
          const std::function<void(sim::ControllerModel&)>& prepare = nullptr) {
    sim = StartSim(serial, dof);
    if (prepare) sim->WithModel(prepare);
    robot = ConnectRobot(serial, lite);
    sim->EditStream([this](Stream& sample) { healthy = sample; });
  }

  /// The healthy sample with `change` applied; waits until the robot has it
  /// (a lite robot receives no stream: nothing to wait for).
  void Publish(const std::function<void(Stream&)>& change) {
    const auto edit = [&](Stream& sample) {
      sample = healthy;
      if (change) change(sample);
    };
    if (robot->lite()) {
      sim->EditStream(edit);
      return;
    }
    ASSERT_TRUE(EditStreamAndWait(*sim, *robot, edit));
  }

  /// The controller's mode, as the robot reads it; records cleared after.
  void SetMode(zmt::Mode mode) {
    sim->SetMode(static_cast<tal::ExtCtrlMode>(mode));
    ASSERT_TRUE(WaitUntil([&] { return robot->mode() == mode; }));
    sim->ClearRecords();
  }

  /// Every later request of `procedure` is answered with the success flag cleared.
  void Refuse(std::uint16_t procedure) {
    sim::ProductAction action;
    action.success = false;
    sim->Script(procedure, action, 0);
  }
};

}  // namespace talvor::test_support
