/*
 * Keeps the latest basic stream sample of the data service and serves views of it. Init starts a
 * realtime subscriber, handing it the address of `message` and a callback. The callback copies
 * `message` into `snapshot` under the mutex, and every getter takes the same mutex and reads
 * `snapshot` only, so each read sees one whole sample. Per-group getters check the joint groups
 * and per-group sizes on each read and return an empty result when they disagree. Robot states are
 * widened from float to double, and their TCP wrenches are also rotated into the world frame.
 */
#include "client/qbx_data_stream.hpp"

#include <chrono>
#include <cmath>
#include <thread>

#include <spdlog/spdlog.h>

#include "client/endpoint_setup.hpp"
#include "zmt/internal/client_constants.hpp"

namespace talvor::zmt_impl {

namespace {

using talvor_qbx_msgs::msg::AllBasicStreamData;
using talvor_qbx_msgs::msg::BasicJointData;

// The groups of `sample` as ints; empty (with an error line) at the first
// entry that is no joint group of an arm.
std::vector<int> ValidGroups(const AllBasicStreamData& sample) {
  std::vector<int> groups;
  groups.reserve(sample.joint_groups.size());
  for (const std::uint16_t entry : sample.joint_groups) {
    const int group = entry;
    // One entry outside the arm groups empties the whole list. The size checks in GetRobotStates
    // and ContactMap then fail, so those readers return an empty map rather than part of the
    // sample.
    if (group < static_cast<int>(zmt::JointGroup::ARMS) || group > static_cast<int>(zmt::JointGroup::ARM_2)) {
      spdlog::error("[talvor::zmt::Robot] The received data contains invalid joint group index [{}]", group);
      return {};
    }
    groups.push_back(group);
  }
  return groups;
}

template <std::size_t N>
void Widen(const std::array<float, N>& in, std::array<double, N>& out) {
  for (std::size_t i = 0; i < N; ++i) {
    out[i] = in[i];
  }
}

// The output takes the input's length, unlike the array form, whose length is fixed by N.
void Widen(const std::vector<float>& in, std::vector<double>& out) { out.assign(in.begin(), in.end()); }

template <class Member>
std::map<int, std::vector<float>> ContactMap(const AllBasicStreamData& sample, Member member) {
  const std::vector<int> groups = ValidGroups(sample);
  if (sample.joint_data.size() != groups.size()) {
    spdlog::error(
        "[talvor::zmt::Robot] The received data has mismatched sizes: joint_data size is {}, expected number of joint "
        "groups is {}",
        sample.joint_data.size(), groups.size());
    return {};
  }
  std::map<int, std::vector<float>> out;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // Groups are map keys, so a group listed twice keeps the data of its later entry.
    out[groups[i]] = sample.joint_data[i].*member;
  }
  return out;
}

}  // namespace

QBXDataStream::~QBXDataStream() {
  { std::lock_guard<std::mutex> lock(mutex); }  // a copy in progress ends first
  subscriber.reset();
}

TalState QBXDataStream::Init(const middleware::RealtimeUdpNode& node, const std::string& suffix) {
  // The callback captures `this`, so the subscriber must not outlive this object; the destructor
  // resets it explicitly.
  subscriber = StartSubscriber<Subscriber>(node.participant, kDataStreamTopicPrefix + suffix, [this] { SubCallback(); }, &message,
                                            [](Subscriber& created) { created.InitRealtime(); });
  return _MakeTalState(OK);
}

void QBXDataStream::SubCallback() {
  std::lock_guard<std::mutex> lock(mutex);
  snapshot = message;
}

std::vector<int> QBXDataStream::GetJointGroups() const {
  std::lock_guard<std::mutex> lock(mutex);
  return ValidGroups(snapshot);
}

std::map<int, zmt::RobotStates> QBXDataStream::GetRobotStates() const {
  std::map<int, zmt::RobotStates> out;
  std::lock_guard<std::mutex> lock(mutex);
  const std::vector<int> groups = ValidGroups(snapshot);
  // joint_data and cartesian_data must each hold one entry per valid group. For example, two
  // groups with two joint entries but one cartesian entry give an empty map.
  if (snapshot.joint_data.size() != groups.size() || snapshot.cartesian_data.size() != snapshot.joint_data.size()) {
    spdlog::error(
        "[talvor::zmt::Robot] The received data has mismatched sizes: joint_data size is {}, cartesian_data size is "
        "{}, expected number of joint groups is {}",
        snapshot.joint_data.size(), snapshot.cartesian_data.size(), groups.size());
    return {};
  }
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const BasicJointData& joints = snapshot.joint_data[i];
    const auto& cartesian = snapshot.cartesian_data[i];
    zmt::RobotStates& states = out[groups[i]];
    // The entry is reset before filling, so a group listed twice keeps only its last entry's data.
    states = zmt::RobotStates();
    // Every group gets the same sample time; the nanoseconds are cast to int.
    states.timestamp = {snapshot.server_time.sec, static_cast<int>(snapshot.server_time.nanosec)};
    Widen(joints.link_position, states.q);
    Widen(joints.motor_position, states.theta);
    Widen(joints.link_velocity, states.dq);
    Widen(joints.motor_velocity, states.dtheta);
    Widen(joints.torque, states.tau);
    Widen(joints.torque_des, states.tau_des);
    Widen(joints.torque_dot, states.tau_dot);
    Widen(joints.torque_ext, states.tau_ext);
    Widen(joints.torque_interact, states.tau_interact);
    Widen(joints.temperature, states.temperature);
    Widen(cartesian.flange_pose, states.flange_pose);
    Widen(cartesian.tcp_pose, states.tcp_pose);
    Widen(cartesian.tcp_twist, states.tcp_twist);
    Widen(cartesian.tcp_wrench_local, states.tcp_wrench_local);
    Widen(cartesian.raw_tcp_wrench_local, states.raw_tcp_wrench_local);
    Widen(cartesian.raw_ft_sensor, states.raw_ft_sensor);
  }
  // World wrenches are computed after all groups are filled, each from its own group's TCP pose.
  for (auto& entry : out) {
    SetExtWrenchInWorld(entry.second);
  }
  return out;
}

void QBXDataStream::SetExtWrenchInWorld(zmt::RobotStates& states) {
  // The quaternion is read from tcp_pose 3-6 in w, x, y, z order and normalised first: (2, 0, 0,
  // 0) becomes the identity (1, 0, 0, 0).
  double qw = states.tcp_pose[3];
  double qx = states.tcp_pose[4];
  double qy = states.tcp_pose[5];
  double qz = states.tcp_pose[6];
  const double norm2 = qw * qw + qx * qx + qy * qy + qz * qz;
  if (norm2 > 0.0) {
    const double norm = std::sqrt(norm2);
    qw /= norm;
    qx /= norm;
    qy /= norm;
    qz /= norm;
  } else {
    qw = 1.0;  // the zero quaternion stands for no rotation
  }
  // Rotation matrix of the normalised quaternion. With qz = 1 alone it is diag(-1, -1, 1), a half
  // turn about z, so a local force (1, 0, 0) becomes (-1, 0, 0) in the world.
  const double r[3][3] = {
      {1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy - qz * qw), 2 * (qx * qz + qy * qw)},
      {2 * (qx * qy + qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz - qx * qw)},
      {2 * (qx * qz - qy * qw), 2 * (qy * qz + qx * qw), 1 - 2 * (qx * qx + qy * qy)},
  };
  const auto rotate = [&r](const std::array<double, 6>& local, std::array<double, 6>& world) {
    // The force half (0-2) and the torque half (3-5) are each rotated by the same matrix; no
    // position offset enters.
    for (std::size_t half = 0; half < 6; half += 3) {
      for (std::size_t row = 0; row < 3; ++row) {
        world[half + row] =
            r[row][0] * local[half] + r[row][1] * local[half + 1] + r[row][2] * local[half + 2];
      }
    }
  };
  rotate(states.tcp_wrench_local, states.tcp_wrench);
  rotate(states.raw_tcp_wrench_local, states.raw_tcp_wrench);
}

std::uint16_t QBXDataStream::GetSystemState() const {
  std::lock_guard<std::mutex> lock(mutex);
  return snapshot.system_status.system_state;
}

std::int16_t QBXDataStream::SafetyBoardState() const {
  std::lock_guard<std::mutex> lock(mutex);
  return snapshot.system_status.safety_state;
}

std::array<bool, 8> QBXDataStream::SafetyInputs() const {
  std::lock_guard<std::mutex> lock(mutex);
  // Zero-initialised, then filled from the first 8 safety input flags of the latest sample.
  std::array<bool, 8> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = snapshot.system_status.safety_inputs[i];
  }
  return out;
}

std::array<bool, 24> QBXDataStream::GetDigitalInput() const {
  std::lock_guard<std::mutex> lock(mutex);
  std::array<bool, 24> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = snapshot.system_status.digital_inputs[i];
  }
  return out;
}

std::map<int, std::vector<float>> QBXDataStream::GetMultiContactForces() const {
  std::lock_guard<std::mutex> lock(mutex);
  // The member pointer picks the field, so contact forces and positions share one validation path
  // and one empty-on-mismatch rule.
  return ContactMap(snapshot, &BasicJointData::link_contact_force);
}

std::map<int, std::vector<float>> QBXDataStream::GetMultiContactPositions() const {
  std::lock_guard<std::mutex> lock(mutex);
  return ContactMap(snapshot, &BasicJointData::link_contact_pos);
}

}  // namespace talvor::zmt_impl
