#pragma once
// The participant of the non-real-time traffic: both remote-call channels and
// the event log.

#include <cstdint>
#include <string>
#include <vector>

#include "middleware/fastdds_compat.hpp"

namespace talvor {
namespace middleware {

/// Owns one domain participant for the non-real-time traffic.
class DefaultNode {
 public:
  /// Creates the participant `name` (cut to 255 characters) in `domain_id`:
  /// SIMPLE discovery, a shared-memory transport of `shm_segment_size` bytes
  /// when not 0, then UDPv4 limited to `interface_whitelist` (addresses or
  /// interface names; empty: every interface); then pauses 100 ms. Throws
  /// std::runtime_error "Failed to create DDS participant" or, for a whitelist
  /// entry that is no address or interface, std::invalid_argument.
  DefaultNode(const std::string& name, std::uint32_t shm_segment_size, std::uint32_t domain_id,
              const std::vector<std::string>& interface_whitelist);
  /// Deletes the participant; every endpoint made on it must be gone.
  virtual ~DefaultNode();

  DefaultNode(const DefaultNode&) = delete;
  DefaultNode& operator=(const DefaultNode&) = delete;

  /// The participant; never null.
  DomainParticipant* participant;
};

}  // namespace middleware
}  // namespace talvor
