/*
 * Turns whitelist entries into the IPv4 addresses that the transport accepts. Entries that are
 * already dotted addresses pass through unchanged. Each interface name is replaced by the
 * addresses that HostInterfaceAddresses read from getifaddrs. The one-argument
 * ResolveInterfaceWhitelist lists the host only when some entry is not an address, then hands the
 * work to the two-argument form, which matches the names and throws for any it cannot turn into an
 * address.
 */
#include "middleware/interface_whitelist.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace talvor {
namespace middleware {

namespace {

bool IsIpv4Address(const std::string& text) {
  in_addr address{};
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

std::string Ipv4Text(const sockaddr* address) {
  char text[INET_ADDRSTRLEN] = {};
  // sockaddr_in is the real type behind an AF_INET sockaddr.
  const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(static_cast<const void*>(address));
  // If conversion fails, the entry gets an empty address, which the resolver treats like an
  // interface without IPv4.
  return inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof(text)) != nullptr ? std::string(text) : std::string();
}

}  // namespace

std::vector<NetworkInterfaceAddress> HostInterfaceAddresses() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    throw std::system_error(errno, std::generic_category(), "Failed to list the network interfaces");
  }
  std::vector<NetworkInterfaceAddress> result;
  // getifaddrs yields one entry per interface and address family, so one name can appear several
  // times; entries that are not AF_INET are kept with an empty address.
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_name == nullptr) {
      continue;
    }
    const bool ipv4 = entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET;
    result.push_back({entry->ifa_name, ipv4 ? Ipv4Text(entry->ifa_addr) : std::string()});
  }
  freeifaddrs(list);
  return result;
}

std::vector<std::string> ResolveInterfaceWhitelist(const std::vector<std::string>& entries,
                                                   const std::vector<NetworkInterfaceAddress>& host) {
  std::vector<std::string> resolved;
  for (const std::string& entry : entries) {
    if (IsIpv4Address(entry)) {
      resolved.push_back(entry);
      continue;
    }
    bool exists = false;
    bool has_address = false;
    // Every host entry with a matching name is scanned, so an interface with two IPv4 addresses
    // contributes both, in host order.
    for (const NetworkInterfaceAddress& item : host) {
      if (item.interface_name != entry) {
        continue;
      }
      exists = true;
      if (!item.ipv4.empty()) {
        has_address = true;
        resolved.push_back(item.ipv4);
      }
    }
    if (!exists) {
      throw std::invalid_argument("Network interface whitelist entry [" + entry +
                                  "] is neither an IPv4 address nor a network interface of this host");
    }
    // A name whose entries are all non-IPv4 would add nothing here, and the whitelist could end up
    // empty.
    if (!has_address) {
      throw std::invalid_argument("Network interface [" + entry + "] of the whitelist has no IPv4 address");
    }
  }
  return resolved;
}

std::vector<std::string> ResolveInterfaceWhitelist(const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    if (!IsIpv4Address(entry)) {
      return ResolveInterfaceWhitelist(entries, HostInterfaceAddresses());
    }
  }
  return entries;  // addresses only: nothing to look up
}

}  // namespace middleware
}  // namespace talvor
