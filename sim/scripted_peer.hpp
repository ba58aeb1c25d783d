#pragma once
// The scripted-peer mode of zmt_sim, for the middleware tests and the
// round-trip benchmark (commands documented in scripted_peer.cpp).

#include <string>
#include <vector>

namespace talvor::sim {

/// Runs the scripted peer on stdin and stdout with `options` (the arguments
/// after --script); refuses to run unless loopback is the only interface.
/// Returns the process exit code.
int RunScriptedPeer(const std::vector<std::string>& options);

}  // namespace talvor::sim
