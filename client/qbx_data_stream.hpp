#pragma once
// The stream-data snapshot: the latest AllBasicStreamData sample and the
// state queries answered from it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/tal_state.hpp"
#include "generated/talvor_qbx_msgs/msg/AllBasicStreamData.hpp"
#include "middleware/fastdds_subscriber.hpp"
#include "middleware/realtime_udp_node.hpp"
#include "zmt/data.hpp"

namespace talvor::zmt_impl {

/// Holds the latest stream-data sample and answers state queries from it.
/// Readers copy out under the mutex and never fail: a malformed sample gives
/// an empty result and one error line per call.
class QBXDataStream {
 public:
  /// The subscriber of this holder.
  using Subscriber = middleware::FastDDSSubscriber<talvor_qbx_msgs::msg::AllBasicStreamDataPubSubType>;

  QBXDataStream() = default;
  /// Ends the subscription before the snapshot and the mutex go.
  virtual ~QBXDataStream();
  QBXDataStream(const QBXDataStream&) = delete;
  QBXDataStream& operator=(const QBXDataStream&) = delete;

  /// Subscribes to "talvor_qbx/basic_stream_data/" + `suffix`. Returns OK.
  TalState Init(const middleware::RealtimeUdpNode& node, const std::string& suffix);
  /// Listener callback: copies the receive buffer into the snapshot.
  void SubCallback();

  /// Joint groups of the snapshot; empty when one is not 2, 3 or 4.
  std::vector<int> GetJointGroups() const;
  /// RobotStates of each group; empty on mismatched counts. The joint
  /// vectors keep the lengths the sample gives them: a reader that indexes
  /// them by joint checks each vector's size itself.
  std::map<int, zmt::RobotStates> GetRobotStates() const;
  /// Fills tcp_wrench and raw_tcp_wrench from their local values and tcp_pose.
  static void SetExtWrenchInWorld(zmt::RobotStates& states);
  /// The controller's system state number.
  std::uint16_t GetSystemState() const;
  /// The safety board's state number.
  std::int16_t SafetyBoardState() const;
  /// The 8 safety inputs (7: e-stop engaged, 5: enabling button pressed).
  std::array<bool, 8> SafetyInputs() const;
  /// The 24 digital inputs.
  std::array<bool, 24> GetDigitalInput() const;
  /// link_contact_force of each group.
  std::map<int, std::vector<float>> GetMultiContactForces() const;
  /// link_contact_pos of each group.
  std::map<int, std::vector<float>> GetMultiContactPositions() const;

  talvor_qbx_msgs::msg::AllBasicStreamData message;   ///< receive buffer (listener thread only)
  talvor_qbx_msgs::msg::AllBasicStreamData snapshot;  ///< the latest sample, under `mutex`
  std::shared_ptr<Subscriber> subscriber;             ///< empty until Init
  mutable std::mutex mutex;                           ///< guards `snapshot`
};

}  // namespace talvor::zmt_impl
