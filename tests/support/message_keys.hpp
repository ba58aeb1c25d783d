#pragma once
// A number that identifies a sample of each topic message, for tests that
// send numbered samples and check which ones arrived: MessageKey<T>::Get
// reads it, MessageKey<T>::Set writes it into an otherwise default sample.

#include <cstdint>

#include "generated/std_msgs/msg/Bool.hpp"
#include "generated/talvor_qbx_msgs/msg/AllBasicStreamData.hpp"
#include "generated/talvor_qbx_msgs/msg/EventLog.hpp"
#include "generated/talvor_qbx_msgs/msg/RPCReply.hpp"
#include "generated/talvor_qbx_msgs/msg/RPCRequest.hpp"
#include "generated/zmt_msgs/msg/MotionCommands.hpp"
#include "generated/zmt_msgs/msg/RPCReply.hpp"
#include "generated/zmt_msgs/msg/RPCRequest.hpp"
#include "generated/zmt_msgs/msg/RealtimeStates.hpp"

namespace talvor {
namespace test_support {

template <class T>
struct MessageKey;

/// Bool carries one bit: odd keys are true.
template <>
struct MessageKey<std_msgs::msg::Bool> {
  static std::uint64_t Get(const std_msgs::msg::Bool& m) { return m.data ? 1 : 0; }
  static void Set(std_msgs::msg::Bool& m, std::uint64_t k) { m.data = (k % 2) == 1; }
};
/// The sequence number.
template <>
struct MessageKey<zmt_msgs::msg::MotionCommands> {
  static std::uint64_t Get(const zmt_msgs::msg::MotionCommands& m) { return m.sequence_num; }
  static void Set(zmt_msgs::msg::MotionCommands& m, std::uint64_t k) { m.sequence_num = k; }
};
/// The timeliness failure count.
template <>
struct MessageKey<zmt_msgs::msg::RealtimeStates> {
  static std::uint64_t Get(const zmt_msgs::msg::RealtimeStates& m) { return m.system_status.timeliness_failures; }
  static void Set(zmt_msgs::msg::RealtimeStates& m, std::uint64_t k) { m.system_status.timeliness_failures = k; }
};
/// The procedure number (16 bits).
template <>
struct MessageKey<zmt_msgs::msg::RPCRequest> {
  static std::uint64_t Get(const zmt_msgs::msg::RPCRequest& m) { return m.procedure_id; }
  static void Set(zmt_msgs::msg::RPCRequest& m, std::uint64_t k) { m.procedure_id = static_cast<std::uint16_t>(k); }
};
/// The procedure number (32 bits).
template <>
struct MessageKey<zmt_msgs::msg::RPCReply> {
  static std::uint64_t Get(const zmt_msgs::msg::RPCReply& m) { return m.procedure_id; }
  static void Set(zmt_msgs::msg::RPCReply& m, std::uint64_t k) { m.procedure_id = static_cast<std::uint32_t>(k); }
};
/// The server time's seconds.
template <>
struct MessageKey<talvor_qbx_msgs::msg::AllBasicStreamData> {
  static std::uint64_t Get(const talvor_qbx_msgs::msg::AllBasicStreamData& m) {
    return static_cast<std::uint64_t>(m.server_time.sec);
  }
  static void Set(talvor_qbx_msgs::msg::AllBasicStreamData& m, std::uint64_t k) {
    m.server_time.sec = static_cast<std::int32_t>(k);
  }
};
/// The event id.
template <>
struct MessageKey<talvor_qbx_msgs::msg::EventLog> {
  static std::uint64_t Get(const talvor_qbx_msgs::msg::EventLog& m) { return static_cast<std::uint64_t>(m.id); }
  static void Set(talvor_qbx_msgs::msg::EventLog& m, std::uint64_t k) { m.id = static_cast<std::int32_t>(k); }
};
/// The request number.
template <>
struct MessageKey<talvor_qbx_msgs::msg::RPCRequest> {
  static std::uint64_t Get(const talvor_qbx_msgs::msg::RPCRequest& m) { return m.request_id; }
  static void Set(talvor_qbx_msgs::msg::RPCRequest& m, std::uint64_t k) {
    m.request_id = static_cast<std::uint16_t>(k);
  }
};
/// The request number.
template <>
struct MessageKey<talvor_qbx_msgs::msg::RPCReply> {
  static std::uint64_t Get(const talvor_qbx_msgs::msg::RPCReply& m) { return m.request_id; }
  static void Set(talvor_qbx_msgs::msg::RPCReply& m, std::uint64_t k) { m.request_id = static_cast<std::uint16_t>(k); }
};

}  // namespace test_support
}  // namespace talvor
