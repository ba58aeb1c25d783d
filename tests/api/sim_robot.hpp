#pragma once
// Test support for the Robot: a simulated controller per serial number,
// bounded waits, and access to what a Robot's client last received.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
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

/// The stream sample's bytes on the wire but its server time, which the sim
/// stamps each tick: equal samples give equal bytes, NaN values included.
inline std::vector<std::uint8_t> SampleBytes(talvor_qbx_msgs::msg::AllBasicStreamData sample) {
  sample.server_time = {};
  talvor_qbx_msgs::msg::AllBasicStreamDataPubSubType type;
  const auto representation = eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION;
  typesupport::SerializedPayload payload(type.calculate_serialized_size(&sample, representation));
  if (!type.serialize(&sample, payload, representation)) return {};
  return {payload.data, payload.data + payload.length};
}

/// Changes the sim's stream sample and waits until `robot` has received it
/// (the whole sample but the server time).
inline bool EditStreamAndWait(sim::SimController& sim, zmt::Robot& robot,
                              const std::function<void(talvor_qbx_msgs::msg::AllBasicStreamData&)>& change) {
  talvor_qbx_msgs::msg::AllBasicStreamData expected;
  sim.EditStream([&](talvor_qbx_msgs::msg::AllBasicStreamData& s) {
    change(s);
    expected = s;
  });
  const auto expected_bytes = SampleBytes(expected);
  auto& stream = *ImplOf(robot).client->data_stream;
  return WaitUntil([&] {
    talvor_qbx_msgs::msg::AllBasicStreamData seen;
    {
      const std::lock_guard<std::mutex> lock(stream.mutex);
      seen = stream.snapshot;
    }
    return SampleBytes(seen) == expected_bytes;
  });
}

/// A call run on a thread of its own whose end the test awaits within a
/// bound: a call that never ends (a wait that misses what should end it)
/// fails the program at once with `what`, instead of at the test runner's
/// time-out minutes later. Its thread cannot be stopped, so nothing else of
/// the program could run after it.
class BoundedCall {
 public:
  BoundedCall(std::chrono::seconds bound, std::string what, std::function<void()> call)
      : bound_(bound), what_(std::move(what)), future_(std::async(std::launch::async, std::move(call))) {}
  /// Also awaits a call whose end was not asked for.
  ~BoundedCall() {
    if (future_.valid()) Await();
  }
  BoundedCall(const BoundedCall&) = delete;
  BoundedCall& operator=(const BoundedCall&) = delete;

  /// Waits for the end and passes on what the call threw.
  void Get() {
    Await();
    future_.get();
  }

 private:
  void Await() {
    if (future_.wait_for(bound_) == std::future_status::ready) return;
    ADD_FAILURE() << what_ << ": still running after " << bound_.count() << " s";
    std::fflush(stdout);
    std::_Exit(EXIT_FAILURE);
  }

  std::chrono::seconds bound_;
  std::string what_;
  std::future<void> future_;
};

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
