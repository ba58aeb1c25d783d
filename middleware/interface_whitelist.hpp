#pragma once
// The UDPv4 transport of this middleware release accepts IPv4 addresses only
// in its interface whitelist; an interface name would be dropped silently and
// leave the participant deaf. Names are therefore resolved to their IPv4
// addresses before the whitelist reaches the transport.

#include <string>
#include <vector>

namespace talvor {
namespace middleware {

/// One network interface of the host and one of its IPv4 addresses (empty
/// when the interface has none).
struct NetworkInterfaceAddress {
  std::string interface_name;  ///< e.g. "eth0"
  std::string ipv4;            ///< dotted quad, or empty
};

/// The host's interfaces and their IPv4 addresses, in the system's order.
std::vector<NetworkInterfaceAddress> HostInterfaceAddresses();

/// The whitelist for the transport: IPv4 addresses are kept as given, each
/// interface name is replaced by its IPv4 addresses in `host`'s order, and the
/// order of the entries is kept. Throws std::invalid_argument naming an entry
/// that is neither an IPv4 address nor an interface of `host`, or an interface
/// without an IPv4 address (an empty result would open every interface).
std::vector<std::string> ResolveInterfaceWhitelist(const std::vector<std::string>& entries,
                                                   const std::vector<NetworkInterfaceAddress>& host);

/// ResolveInterfaceWhitelist against this host's interfaces, which are looked
/// up only when an entry is no IPv4 address. Throws std::system_error when
/// they cannot be listed.
std::vector<std::string> ResolveInterfaceWhitelist(const std::vector<std::string>& entries);

}  // namespace middleware
}  // namespace talvor
