#pragma once
// A KDL chain read from a URDF, independently of the model's own parser:
// the reference the model is checked and benchmarked against.

#include <map>
#include <string>

#include <kdl/chain.hpp>

namespace model_test {

struct KdlArm {
  KDL::Chain chain;
  /// Number of chain segments up to and including each link.
  std::map<std::string, unsigned int> segments_to;
};

/// The chain from the URDF's root link to `tip`. Each URDF joint becomes a
/// fixed segment at the joint origin followed by one turning about (or
/// sliding along) the joint axis, carrying the child link's inertia.
/// Throws std::runtime_error on a description it cannot follow.
KdlArm KdlChainFromUrdf(const std::string& urdf, const std::string& tip);

}  // namespace model_test
