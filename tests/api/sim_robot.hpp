#pragma once
// Test support for the Robot: a simulated controller per serial number, a
// bounded wait, and access to what a Robot's client last received.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "api/robot_impl.hpp"
#include "tests/support/dds_wait.hpp"
#include "client/zmt_client.hpp"
#include "sim/sim_controller.hpp"
#include "zmt/robot.hpp"

namespace talvor::test_support {

inline const std::vector<std::string> kLoopback = {"127.0.0.1"};

/// A simulated controller for `serial` with `dof` manipulator joints.
inline std::unique_ptr<sim::SimController> StartSim(const std::string& serial, std::size_t dof = 7) {
  sim::SimOptions options;
  options.serial_number = serial;
  options.dof = dof;
  return std::make_unique<sim::SimController>(options);
}

/// A Robot connected to the controller of `serial`, for the fixtures and tests
/// that need one and are not about its start-up (see StartWithRetries).
inline std::unique_ptr<zmt::Robot> ConnectRobot(const std::string& serial, bool lite = false) {
  return StartWithRetries("a robot of " + serial,
                          [&] { return std::make_unique<zmt::Robot>(serial, kLoopback, false, lite); });
}

/// Expects `call` to throw exactly `type` with the text `text`.
inline void ExpectThrow(const std::function<void()>& call, const std::type_info& type, const std::string& text) {
  try {
    call();
    ADD_FAILURE() << "no exception, expected: " << text;
  } catch (const std::exception& e) {
    EXPECT_EQ(typeid(e), type) << e.what();
    EXPECT_EQ(std::string(e.what()), text);
  }
}

/// The private state of a robot.
inline zmt::Robot::Impl& ImplOf(zmt::Robot& robot) { return zmt_impl::RobotAccess::Of(robot); }

/// Changes the sim's stream sample and waits until `robot` has received it
/// (the whole sample but the server time, which the sim stamps each tick).
inline bool EditStreamAndWait(sim::SimController& sim, zmt::Robot& robot,
                              const std::function<void(talvor_qbx_msgs::msg::AllBasicStreamData&)>& change) {
  talvor_qbx_msgs::msg::AllBasicStreamData expected;
  sim.EditStream([&](talvor_qbx_msgs::msg::AllBasicStreamData& s) {
    change(s);
    expected = s;
  });
  expected.server_time = {};
  auto& stream = *ImplOf(robot).client->data_stream;
  return WaitUntil([&] {
    const std::lock_guard<std::mutex> lock(stream.mutex);
    auto seen = stream.snapshot;
    seen.server_time = {};
    return seen == expected;
  });
}

/// The product procedures of the sim's requests, in arrival order.
inline std::vector<int> ProceduresOf(const std::vector<sim::RecordedRequest>& requests) {
  std::vector<int> ids;
  for (const auto& r : requests) ids.push_back(r.request.procedure_id);
  return ids;
}

/// The product calls behind the sim's requests, as their procedures in
/// arrival order: a request equal to the one before it, within one call's
/// attempts, is that call sent again after its reply came too late (which a
/// busy machine may cause) and is not counted again. For requests that do not
/// repeat on purpose; a call sent more often than its attempts allow still shows.
inline std::vector<int> CallsOf(const std::vector<sim::RecordedRequest>& requests) {
  std::vector<int> ids;
  int attempts = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (i > 0 && attempts < zmt_impl::kOperationsCallAttempts && requests[i].request == requests[i - 1].request) {
      ++attempts;
      continue;
    }
    ids.push_back(requests[i].request.procedure_id);
    attempts = 1;
  }
  return ids;
}

/// The first int argument of each recorded request.
inline std::vector<int> FirstIntArgs(const std::vector<sim::RecordedRequest>& requests) {
  std::vector<int> args;
  for (const auto& r : requests) args.push_back(r.request.int_args.empty() ? -1 : r.request.int_args[0]);
  return args;
}

}  // namespace talvor::test_support
