#pragma once
// Programs that open DDS participants (tests, the test peer, benchmarks) run
// only where loopback is the sole network interface (scripts/loopback-run), so
// that DDS discovery can never leave the machine.

#include <string>

namespace talvor {
namespace test_support {

/// Names of the visible network interfaces other than "lo", comma separated;
/// empty inside a loopback-only network namespace.
std::string NonLoopbackInterfaces();

/// Empty when only loopback is visible; otherwise the message that refuses to run.
std::string LoopbackRefusal();

/// For a program's main: true when only loopback is visible; otherwise
/// prints the refusal on stderr and returns false (the program then exits 2).
bool LoopbackOnlyOrExplain();

}  // namespace test_support
}  // namespace talvor
