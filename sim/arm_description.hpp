#pragma once
// The description that the simulated controller serves as its robot's URDF:
// sim/data/arm7.urdf, built into the library byte for byte.

#include <cstdint>
#include <vector>

namespace talvor::sim {

/// The bytes of the seven-joint arm's URDF.
std::vector<std::uint8_t> ArmDescription();

}  // namespace talvor::sim
