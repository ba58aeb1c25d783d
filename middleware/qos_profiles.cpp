/*
 * Writes the reliable and real-time profiles into writer and reader QoS objects. Each public
 * function builds a Profile and passes it to the shared ApplyProfile template, then sets the
 * policies that only writers have. Reliable profiles take their depth through ReliableDepth, which
 * raises it to at least 1 and bounds it from above.
 */
#include "middleware/qos_profiles.hpp"

#include <stdexcept>
#include <string>

namespace talvor {
namespace middleware {

namespace {

// What writers and readers of one profile share.
struct Profile {
  fdds::ReliabilityQosPolicyKind reliability;
  Duration max_blocking_time;
  std::int32_t depth;
  std::int32_t max_samples;
};

template <class Qos>
void ApplyProfile(Qos& qos, const Profile& profile) {
  qos.durability().kind = fdds::VOLATILE_DURABILITY_QOS;
  qos.reliability().kind = profile.reliability;
  qos.reliability().max_blocking_time = profile.max_blocking_time;
  qos.history().kind = fdds::KEEP_LAST_HISTORY_QOS;
  qos.history().depth = profile.depth;
  qos.resource_limits().max_samples = profile.max_samples;
  // The per-instance limit and the preallocation both follow the depth, so a depth of 5 gives
  // keep-last 5, 5 allocated samples and 50 maximum samples.
  qos.resource_limits().max_samples_per_instance = profile.depth;
  qos.resource_limits().allocated_samples = profile.depth;
  qos.resource_limits().extra_samples = 1;
  qos.endpoint().history_memory_policy = kPreallocatedWithRealloc;
  qos.data_sharing().off();
}

template <class Qos>
Profile Reliable(const Qos& qos, std::int32_t depth) {
  const std::int32_t d = ReliableDepth(depth);
  // The blocking time is read back from the QoS being changed, so the reliable profile keeps the
  // max_blocking_time it already had; a depth of 0 becomes 1, giving 10 maximum samples.
  return {fdds::RELIABLE_RELIABILITY_QOS, qos.reliability().max_blocking_time, d, 10 * d};
}

// Duration(0, 50000) is 0 s plus 50000 ns, which is 50 us, with depth 1 and at most 10 samples.
const Profile kRealtime{fdds::BEST_EFFORT_RELIABILITY_QOS, Duration(0, 50000), 1, 10};

}  // namespace

std::int32_t ReliableDepth(std::int32_t depth) {
  if (depth > kMaxReliableDepth) {
    throw std::out_of_range("Input param <depth> must be at most " + std::to_string(kMaxReliableDepth));
  }
  // Zero and negative depths both become 1.
  return depth > 1 ? depth : 1;
}

void ApplyReliableProfile(DataWriterQos& qos, std::int32_t depth) {
  ApplyProfile(qos, Reliable(qos, depth));
  qos.publish_mode().kind = fdds::ASYNCHRONOUS_PUBLISH_MODE;
  qos.reliable_writer_qos().times.heartbeatPeriod = kReliableHeartbeatPeriod;
}

void ApplyReliableProfile(DataReaderQos& qos, std::int32_t depth) { ApplyProfile(qos, Reliable(qos, depth)); }

void ApplyRealtimeProfile(DataWriterQos& qos, bool synchronous) {
  ApplyProfile(qos, kRealtime);
  qos.publish_mode().kind = synchronous ? fdds::SYNCHRONOUS_PUBLISH_MODE : fdds::ASYNCHRONOUS_PUBLISH_MODE;
}

void ApplyRealtimeProfile(DataReaderQos& qos) { ApplyProfile(qos, kRealtime); }

}  // namespace middleware
}  // namespace talvor
