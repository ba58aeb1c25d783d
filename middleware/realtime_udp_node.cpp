/*
 * Ties one participant's lifetime to the node, created without a shared-memory segment and with
 * non-blocking UDP sends, and deleted in the destructor.
 */
#include "middleware/realtime_udp_node.hpp"

#include "middleware/participant_factory.hpp"

namespace talvor {
namespace middleware {

RealtimeUdpNode::RealtimeUdpNode(const std::string& name, std::uint32_t domain_id,
                                 const std::vector<std::string>& interface_whitelist)
    : participant(CreateParticipant({name, domain_id, 0, interface_whitelist, true})) {}

RealtimeUdpNode::~RealtimeUdpNode() { DeleteParticipant(participant); }

}  // namespace middleware
}  // namespace talvor
