#pragma once
// Creation and deletion of the library's domain participants, shared by
// DefaultNode and RealtimeUdpNode.

#include <cstdint>
#include <string>
#include <vector>

#include "middleware/fastdds_compat.hpp"

namespace talvor {
namespace middleware {

/// Highest DDS domain id whose ports fit the 16-bit port range (7400 + 250 × id
/// and above); the middleware ends the process for a higher one.
constexpr std::uint32_t kMaxDomainId = 232;
/// Largest shared-memory segment accepted (2 GiB); the middleware's size
/// arithmetic overflows near 4 GiB and crashes.
constexpr std::uint32_t kMaxShmSegmentSize = 0x80000000u;
/// Longest participant name that the QoS keeps.
constexpr std::size_t kMaxParticipantNameLength = 255;
/// Initial participant announcements (the middleware's default is 5).
constexpr std::uint32_t kInitialAnnouncements = 100;

/// What distinguishes one participant of the library from another.
struct ParticipantSettings {
  std::string name;                           ///< participant name (cut to 255 characters)
  std::uint32_t domain_id = 0;                ///< DDS domain
  std::uint32_t shm_segment_size = 0;         ///< shared-memory transport ahead of UDPv4 when not 0
  std::vector<std::string> interface_whitelist;  ///< addresses or interface names; empty: all interfaces
  bool non_blocking_send = false;             ///< UDPv4 sends never wait for socket buffer space
};

/// The participant QoS for `settings`: SIMPLE discovery with both endpoint
/// pairs and 100 initial announcements, built-in transports off, then the
/// optional shared-memory transport and UDPv4 with the resolved whitelist.
/// Throws std::invalid_argument for a whitelist entry that cannot be resolved,
/// std::runtime_error "Failed to create DDS participant" when a name in the
/// whitelist needs the host's interfaces and they cannot be listed.
DomainParticipantQos MakeParticipantQos(const ParticipantSettings& settings);

/// Creates the participant of `settings` in its domain, with no listener and
/// every status enabled, then pauses 100 ms. Throws std::runtime_error
/// "Failed to create DDS participant" when the middleware refuses, or before
/// asking it for a domain id or segment size that it cannot survive; throws
/// std::invalid_argument for an unresolvable whitelist entry; the same
/// runtime_error when the host's interfaces cannot be listed. Nothing is left
/// behind on failure.
DomainParticipant* CreateParticipant(const ParticipantSettings& settings);

/// Deletes a participant made by CreateParticipant; the result is ignored.
void DeleteParticipant(DomainParticipant* participant) noexcept;

}  // namespace middleware
}  // namespace talvor
