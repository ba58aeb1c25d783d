/*
 * Ties one participant's lifetime to this object, creating it through CreateParticipant at
 * construction and handing it back to DeleteParticipant at destruction.
 */
#include "middleware/default_node.hpp"

#include "middleware/participant_factory.hpp"

namespace talvor {
namespace middleware {

// The options go as name, domain, segment size and whitelist, which is not the constructor's
// parameter order.
DefaultNode::DefaultNode(const std::string& name, std::uint32_t shm_segment_size, std::uint32_t domain_id,
                         const std::vector<std::string>& interface_whitelist)
    : participant(CreateParticipant({name, domain_id, shm_segment_size, interface_whitelist, false})) {}

DefaultNode::~DefaultNode() { DeleteParticipant(participant); }

}  // namespace middleware
}  // namespace talvor
