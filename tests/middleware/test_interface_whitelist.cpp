// Resolution of the interface whitelist: addresses kept, names replaced by
// their IPv4 addresses, order kept, anything else refused by name.

#include <dlfcn.h>
#include <ifaddrs.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <typeinfo>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "middleware/interface_whitelist.hpp"
#include "middleware/participant_factory.hpp"

namespace {
// While set, listing the host's interfaces fails with ENOMEM.
std::atomic<bool> g_fail_interface_listing{false};
}  // namespace

// Stands in for the C library's getifaddrs in this program (the library's
// calls resolve to the program's definition first).
extern "C" int getifaddrs(ifaddrs** list) {
  // While the flag is set, the call fails the way the C library reports exhausted memory: it
  // returns -1 with errno set to ENOMEM.
  if (g_fail_interface_listing.load()) {
    errno = ENOMEM;
    return -1;
  }
  using Real = int (*)(ifaddrs**);
  // RTLD_NEXT finds the next getifaddrs after this definition, the C library's own. The pointer is
  // looked up once and then kept.
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getifaddrs"));
  return real(list);
}

namespace talvor {
namespace middleware {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Texts = std::vector<std::string>;

// A host with a loopback, an interface with two addresses and one without any.
const std::vector<NetworkInterfaceAddress> kHost{{"lo", ""},          {"eth0", ""},
                                                 {"lo", "127.0.0.1"}, {"eth0", "192.168.1.5"},
                                                 {"wlan0", ""},       {"eth0", "10.0.0.7"}};

// Whitelist entries and the addresses they must resolve to against kHost.
struct Resolution {
  Texts entries;
  Texts expected;
};

// gtest prints a parameter through this overload, so a failing case shows its entries.
void PrintTo(const Resolution& resolution, std::ostream* out) {
  *out << ::testing::PrintToString(resolution.entries);
}

class WhitelistResolution : public ::testing::TestWithParam<Resolution> {};

TEST_P(WhitelistResolution, KeepsAddressesAndOrderAndExpandsNames) {
  // The two-argument overload resolves against the given interface list instead of the host's.
  EXPECT_EQ(ResolveInterfaceWhitelist(GetParam().entries, kHost), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, WhitelistResolution,
    ::testing::Values(Resolution{{}, {}}, Resolution{{"192.168.1.5"}, {"192.168.1.5"}},
                      Resolution{{"10.20.30.40"}, {"10.20.30.40"}},  // an address is kept even if not local
                      Resolution{{"eth0"}, {"192.168.1.5", "10.0.0.7"}},
                      Resolution{{"10.9.9.9", "lo", "eth0"}, {"10.9.9.9", "127.0.0.1", "192.168.1.5", "10.0.0.7"}},
                      Resolution{{"lo", "127.0.0.1"}, {"127.0.0.1", "127.0.0.1"}}));

struct Refusal {
  std::string entry;
  std::string message;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << "[" << refusal.entry << "]"; }

class WhitelistRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(WhitelistRefusal, NamesTheEntry) {
  try {
    // The valid "lo" comes first, so the error must name the later bad entry, not merely the first
    // one.
    ResolveInterfaceWhitelist({"lo", GetParam().entry}, kHost);
    FAIL() << "accepted [" << GetParam().entry << "]";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, WhitelistRefusal,
    ::testing::Values(
        Refusal{"eth9",
                "Network interface whitelist entry [eth9] is neither an IPv4 address nor a network interface of this host"},
        Refusal{"", "Network interface whitelist entry [] is neither an IPv4 address nor a network interface of this host"},
        Refusal{"300.1.1.1",
                "Network interface whitelist entry [300.1.1.1] is neither an IPv4 address nor a network interface of "
                "this host"},
        Refusal{" 127.0.0.1",
                "Network interface whitelist entry [ 127.0.0.1] is neither an IPv4 address nor a network interface of "
                "this host"},
        Refusal{"ETH0",
                "Network interface whitelist entry [ETH0] is neither an IPv4 address nor a network interface of this "
                "host"},
        Refusal{"wlan0", "Network interface [wlan0] of the whitelist has no IPv4 address"}));

TEST(HostWhitelist, ResolvesTheLoopbackInterface) {
  // Contains is used because the real loopback may carry more than one address. Without a host
  // list, the host's own interfaces are listed.
  EXPECT_THAT(ResolveInterfaceWhitelist({"lo"}), ::testing::Contains("127.0.0.1"));
  EXPECT_THAT(ResolveInterfaceWhitelist({}), ElementsAre());
  try {
    ResolveInterfaceWhitelist({"no-such-interface-0"});
    FAIL();
  } catch (const std::invalid_argument& error) {
    // Only the bracketed entry is checked, since the full text depends on why the entry was
    // refused.
    EXPECT_THAT(error.what(), HasSubstr("[no-such-interface-0]"));
  }
}

// Makes listing the host's interfaces fail for the scope's duration.
class FailingInterfaceListing {
 public:
  // The flag is global, so copies are deleted: only one object sets it and clears it on leaving
  // the scope.
  FailingInterfaceListing() { g_fail_interface_listing = true; }
  ~FailingInterfaceListing() { g_fail_interface_listing = false; }
  FailingInterfaceListing(const FailingInterfaceListing&) = delete;
  FailingInterfaceListing& operator=(const FailingInterfaceListing&) = delete;
};

TEST(HostWhitelist, UnlistableInterfacesFailTheParticipant) {
  FailingInterfaceListing failing;
  try {
    HostInterfaceAddresses();
    ADD_FAILURE() << "the listing did not fail: the stand-in is not in effect";
  } catch (const std::system_error& error) {
    // The listing failure reaches the caller as std::system_error carrying the errno value.
    EXPECT_EQ(error.code().value(), ENOMEM);
  }

  const ParticipantSettings by_name{"by_name", 10, 0, {"lo"}, false};
  const struct {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"MakeParticipantQos", [&] { MakeParticipantQos(by_name); }},
      {"CreateParticipant", [&] { DeleteParticipant(CreateParticipant(by_name)); }},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const std::exception& error) {
      // Comparing typeid requires exactly std::runtime_error, so the system_error is not simply
      // passed through.
      EXPECT_EQ(typeid(error), typeid(std::runtime_error)) << c.what;
      EXPECT_STREQ(error.what(), "Failed to create DDS participant") << c.what;
    }
  }

  // Addresses alone need no listing.
  EXPECT_NO_THROW(MakeParticipantQos({"by_address", 10, 0, {"127.0.0.1"}, false}));
}

}  // namespace
}  // namespace middleware
}  // namespace talvor
