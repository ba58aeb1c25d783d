#pragma once
// The two QoS profiles of every topic endpoint. Everything not named here
// keeps the value of the QoS that the profile is applied to.
//
// | policy                      | reliable (depth d)      | real-time                    |
// |-----------------------------|-------------------------|------------------------------|
// | durability                  | volatile                | volatile                     |
// | reliability                 | reliable                | best effort, blocking 50 us  |
// | history                     | keep last d             | keep last 1                  |
// | max samples / per instance  | 10 d / d                | 10 / 1                       |
// | allocated / extra samples   | d / 1                   | 1 / 1                        |
// | history memory              | preallocated, realloc   | preallocated, realloc        |
// | data sharing                | off                     | off                          |
// | publish mode (writers)      | asynchronous            | synchronous or asynchronous  |
// | heartbeat period (writers)  | 200 ms                  | (not used)                   |
//
// The short heartbeat period matters to the remote calls: a reader that
// matched the request writer after its first heartbeat learns of a pending
// request only from the next one, and that must come well within one
// attempt's time-out.

#include <cstdint>

#include "middleware/fastdds_compat.hpp"

namespace talvor {
namespace middleware {

/// Heartbeat period of the reliable profile's writers.
inline const Duration kReliableHeartbeatPeriod{0, 200000000};

/// Largest depth of the reliable profile: its 10 × depth samples must fit the
/// middleware's signed 32-bit sample limit.
constexpr std::int32_t kMaxReliableDepth = INT32_MAX / 10;

/// History depth of the reliable profile for `depth`: `depth` when greater
/// than 1, else 1. Throws std::out_of_range for a depth above kMaxReliableDepth.
std::int32_t ReliableDepth(std::int32_t depth);

/// Applies the reliable profile with history depth ReliableDepth(`depth`).
void ApplyReliableProfile(DataWriterQos& qos, std::int32_t depth);
/// Applies the reliable profile with history depth ReliableDepth(`depth`).
void ApplyReliableProfile(DataReaderQos& qos, std::int32_t depth);

/// Applies the real-time profile; `synchronous` selects the publish mode.
void ApplyRealtimeProfile(DataWriterQos& qos, bool synchronous);
/// Applies the real-time profile.
void ApplyRealtimeProfile(DataReaderQos& qos);

}  // namespace middleware
}  // namespace talvor
