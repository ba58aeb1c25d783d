#pragma once
// The participant of the real-time traffic: heartbeat, motion commands,
// real-time states and stream data.

#include <cstdint>
#include <string>
#include <vector>

#include "middleware/fastdds_compat.hpp"

namespace talvor {
namespace middleware {

/// Owns one domain participant for the real-time traffic.
class RealtimeUdpNode {
 public:
  /// Creates the participant `name` (cut to 255 characters) in `domain_id`:
  /// SIMPLE discovery and UDPv4 alone, limited to `interface_whitelist`
  /// (addresses or interface names; empty: every interface), with
  /// non-blocking sends (a datagram that finds the socket buffer full is
  /// lost, as best-effort traffic may be); then pauses 100 ms. Throws
  /// std::runtime_error "Failed to create DDS participant" or, for a whitelist
  /// entry that is no address or interface, std::invalid_argument.
  RealtimeUdpNode(const std::string& name, std::uint32_t domain_id, const std::vector<std::string>& interface_whitelist);
  /// Deletes the participant; every endpoint made on it must be gone.
  virtual ~RealtimeUdpNode();

  RealtimeUdpNode(const RealtimeUdpNode&) = delete;
  RealtimeUdpNode& operator=(const RealtimeUdpNode&) = delete;

  /// The participant; never null.
  DomainParticipant* participant;
};

}  // namespace middleware
}  // namespace talvor
