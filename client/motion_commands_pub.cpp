/*
 * Sets up the motion-command publisher and keeps one MotionCommands message that callers fill with
 * SetJointCommands or SetCartesianCommands and send with Publish. Publish returns FAULT until Init
 * has stored the publisher. Clear resets the message between uses.
 */
#include "client/motion_commands_pub.hpp"

#include <chrono>
#include <thread>

#include <spdlog/spdlog.h>

#include "zmt/internal/client_constants.hpp"

namespace talvor::zmt_impl {

// The publisher is stored only after the 100 ms discovery pause, so Publish keeps returning FAULT
// until then; every path that returns gives OK.
TalState MotionCommandsPub::Init(const middleware::RealtimeUdpNode& node, const std::string& suffix) {
  const std::string topic = kMotionCommandsTopicPrefix + suffix;
  spdlog::debug("[talvor::zmt::Robot] Creating publisher on topic: {}", topic);
  auto created = std::make_shared<Publisher>(node.participant, topic);
  created->InitRealtime(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  publisher = std::move(created);
  return _MakeTalState(OK);
}

// Vector assignment reuses the held capacity: once warmed up, a cycle of the
// same shape allocates nothing.
void MotionCommandsPub::SetJointCommands(const std::vector<zmt_msgs::msg::JointCommands>& commands,
                                         const std::vector<std::uint16_t>& groups, std::uint64_t sequence_num) {
  message.sequence_num = sequence_num;
  message.joint_groups = groups;
  message.joint_commands = commands;
}

// The groups assigned here replace those of an earlier SetJointCommands, whose joint_commands stay
// in the message until Clear.
void MotionCommandsPub::SetCartesianCommands(const std::vector<zmt_msgs::msg::CartesianCommands>& commands,
                                             const std::vector<std::uint16_t>& groups, std::uint64_t sequence_num) {
  message.sequence_num = sequence_num;
  message.joint_groups = groups;
  message.cartesian_commands = commands;
}

// A fresh message drops the held vector capacity, so the next Set call allocates again.
void MotionCommandsPub::Clear() { message = zmt_msgs::msg::MotionCommands(); }

// The null test comes first, so a Publish before Init reports FAULT instead of dereferencing an
// empty pointer.
TalState MotionCommandsPub::Publish() {
  if (publisher == nullptr || !publisher->Write(message)) {
    spdlog::error("[talvor::zmt::Robot] Failed to publish motion commands message");
    return _MakeTalState(FAULT);
  }
  return _MakeTalState(OK);
}

}  // namespace talvor::zmt_impl
