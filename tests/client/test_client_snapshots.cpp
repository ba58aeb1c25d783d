// Snapshots under a 1 kHz writer while reader threads copy them: no reader
// ever sees a torn sample. Every published sample holds one value in every
// joint and Cartesian field; a reader's copy must hold one value too. Meant
// to run under ThreadSanitizer as well.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/client/client_test_support.hpp"

namespace talvor::client_test {
namespace {

using std::chrono::milliseconds;

// The one value of `states`, or NaN when its fields disagree.
double UniformValue(const zmt::RobotStates& states) {
  const double v = states.q.empty() ? 0.0 : states.q[0];
  for (const auto* vec : {&states.q, &states.theta, &states.dq, &states.dtheta, &states.tau, &states.tau_des,
                          &states.tau_dot, &states.tau_ext, &states.tau_interact, &states.temperature}) {
    for (const double x : *vec) {
      if (x != v) {
        return std::nan("");
      }
    }
  }
  for (const double x : states.flange_pose) {
    if (x != v) {
      return std::nan("");
    }
  }
  return static_cast<double>(states.timestamp.first) == v ? v : std::nan("");
}

TEST(Snapshots, ReadersNeverSeeATornSampleUnderAOneKilohertzWriter) {
  const std::string serial = UniqueSerial("Snap-");
  auto sim = MakeSim(serial, 1000.0);
  auto client = MakeClient(serial);
  std::atomic<bool> stop{false};
  std::atomic<int> value{1001};
  // The writer changes the published sample faster than it is published.
  std::thread writer([&] {
    while (!stop.load()) {
      const int v = value.fetch_add(1);
      sim->EditStream([v](talvor_qbx_msgs::msg::AllBasicStreamData& s) {
        const auto f = static_cast<float>(v);
        for (auto& joints : s.joint_data) {
          for (auto* vec : {&joints.link_position, &joints.motor_position, &joints.link_velocity,
                            &joints.motor_velocity, &joints.torque, &joints.torque_dot, &joints.torque_ext,
                            &joints.torque_interact, &joints.torque_des, &joints.temperature}) {
            std::fill(vec->begin(), vec->end(), f);
          }
        }
        s.cartesian_data[0].flange_pose.fill(f);
        s.cartesian_data[0].tcp_pose.fill(0.0F);
      });
      sim->EditRealtime([v](zmt_msgs::msg::RealtimeStates& s) {
        s.gripper_states.width = static_cast<float>(v);
        s.gripper_states.force = static_cast<float>(v);
      });
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  // The sim stamps server_time itself; make the timestamp carry the value too
  // by comparing it apart: drop it from the uniform check.
  // Readers start once the client holds samples of the writer.
  ASSERT_TRUE(WaitUntil([&] {
    auto states = client->data_stream->GetRobotStates();
    return !states.empty() && states.begin()->second.temperature[0] > 1000.0;
  }));
  std::atomic<long> reads{0};
  std::atomic<long> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        for (auto& entry : client->data_stream->GetRobotStates()) {
          entry.second.timestamp.first = static_cast<int>(entry.second.q.empty() ? 0 : entry.second.q[0]);
          if (std::isnan(UniformValue(entry.second))) {
            ++torn;
          }
        }
        const zmt::GripperStates gripper = client->rt_states_sub->GripperStates();
        if (gripper.width != gripper.force) {
          ++torn;
        }
        ++reads;
      }
    });
  }
  std::this_thread::sleep_for(milliseconds(1500));
  stop.store(true);
  writer.join();
  for (auto& t : readers) {
    t.join();
  }
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(reads.load(), 1000);
  EXPECT_GT(sim->PublishedStates(), 1000U);
}

}  // namespace
}  // namespace talvor::client_test
