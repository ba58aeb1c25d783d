#pragma once
// Constants shared by the client core and the Robot: the client's version and
// the topic-name prefixes of the client core's endpoints. Each endpoint's
// topic is "rt/" + prefix + the serial-number suffix (request-reply channels
// append "_request" and "_reply"). Every including unit holds its own copy.

#include <string>

namespace talvor::zmt_impl {

/// Version of this client; the controller must report exactly this text.
const std::string kClientVersion = "v2.0";

/// Topic prefix of the data-service request-reply client (QBXDataRpc).
const std::string kDataRpcTopicPrefix = "talvor_qbx/non_stream_rpc/";
/// Topic prefix of the stream-data subscriber (QBXDataStream).
const std::string kDataStreamTopicPrefix = "talvor_qbx/basic_stream_data/";
/// Topic prefix of the event-log subscriber (QBXLogEvent).
const std::string kLogEventTopicPrefix = "talvor_qbx/robot_log/";
/// Topic prefix of the real-time motion-command publisher (MotionCommandsPub).
const std::string kMotionCommandsTopicPrefix = "talvor_zmt/motion_commands/";
/// Topic prefix of the product request-reply client (OperationsRPC).
const std::string kOperationsRpcTopicPrefix = "talvor_zmt/RPC/";
/// Topic prefix of the heartbeat publisher (ZMTClient).
const std::string kHeartbeatTopicPrefix = "talvor_zmt/heartbeat/";
/// Topic prefix of the real-time state subscriber (RealtimeStatesSub).
const std::string kRealtimeStatesTopicPrefix = "talvor_zmt/rt_states/";

}  // namespace talvor::zmt_impl
