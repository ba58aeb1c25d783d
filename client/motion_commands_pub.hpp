#pragma once
// The motion-command publisher: one held MotionCommands message that the
// Robot fills and publishes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/tal_state.hpp"
#include "generated/zmt_msgs/msg/MotionCommands.hpp"
#include "middleware/fastdds_publisher.hpp"
#include "middleware/realtime_udp_node.hpp"

namespace talvor::zmt_impl {

/// Holds and publishes one MotionCommands message. No lock: one caller at a time.
class MotionCommandsPub {
 public:
  /// The publisher of this holder.
  using Publisher = middleware::FastDDSPublisher<zmt_msgs::msg::MotionCommandsPubSubType>;

  MotionCommandsPub() = default;
  virtual ~MotionCommandsPub() = default;
  MotionCommandsPub(const MotionCommandsPub&) = delete;
  MotionCommandsPub& operator=(const MotionCommandsPub&) = delete;

  /// Creates the synchronous real-time publisher on
  /// "talvor_zmt/motion_commands/" + `suffix`. Returns OK.
  TalState Init(const middleware::RealtimeUdpNode& node, const std::string& suffix);

  /// Sets the sequence number, the groups and the joint commands; the
  /// Cartesian commands keep what they held.
  void SetJointCommands(const std::vector<zmt_msgs::msg::JointCommands>& commands,
                        const std::vector<std::uint16_t>& groups, std::uint64_t sequence_num);
  /// Sets the sequence number, the groups and the Cartesian commands; the
  /// joint commands keep what they held.
  void SetCartesianCommands(const std::vector<zmt_msgs::msg::CartesianCommands>& commands,
                            const std::vector<std::uint16_t>& groups, std::uint64_t sequence_num);
  /// Resets the held message: sequence number 0, no groups, no commands.
  void Clear();
  /// Writes the held message once; FAULT with an error line when refused.
  TalState Publish();

  std::shared_ptr<Publisher> publisher;     ///< empty until Init
  zmt_msgs::msg::MotionCommands message;    ///< the held message
};

}  // namespace talvor::zmt_impl
