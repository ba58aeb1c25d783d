// The two participants: names, domain, transports, whitelist, refusals, and
// what a peer process sees of them.

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "middleware/default_node.hpp"
#include "middleware/participant_factory.hpp"
#include "middleware/realtime_udp_node.hpp"
#include "tests/middleware/middleware_fixture.hpp"

namespace talvor {
namespace middleware {
namespace {

using middleware_test::kDomain;
using middleware_test::Loopback;
using ::testing::ElementsAre;
using Texts = std::vector<std::string>;

struct Transports {
  // Present only when the list holds two transports; it is then the first of them.
  std::shared_ptr<SharedMemTransportDescriptor> shm;  // null when absent
  std::shared_ptr<UDPv4TransportDescriptor> udp;
  std::size_t count = 0;
};

// The user transports of `participant`, which must be an optional
// shared-memory one followed by UDPv4.
Transports TransportsOf(DomainParticipant* participant) {
  const auto& qos = participant->get_qos();
  EXPECT_FALSE(qos.transport().use_builtin_transports);
  Transports result;
  const auto& list = qos.transport().user_transports;
  result.count = list.size();
  if (!list.empty()) {
    // UDPv4 is always expected last. If the last transport is of another kind the cast yields
    // null, which the tests assert against.
    result.udp = std::dynamic_pointer_cast<UDPv4TransportDescriptor>(list.back());
  }
  if (list.size() == 2) {
    result.shm = std::dynamic_pointer_cast<SharedMemTransportDescriptor>(list.front());
  }
  return result;
}

void ExpectLibraryDiscovery(DomainParticipant* participant) {
  const auto& discovery = participant->get_qos().wire_protocol().builtin.discovery_config;
  const DomainParticipantQos defaults;
  const auto& default_discovery = defaults.wire_protocol().builtin.discovery_config;
  EXPECT_EQ(discovery.discoveryProtocol, DiscoveryProtocol::SIMPLE);
  EXPECT_TRUE(discovery.use_SIMPLE_EndpointDiscoveryProtocol);
  EXPECT_TRUE(discovery.m_simpleEDP.use_PublicationWriterANDSubscriptionReader);
  EXPECT_TRUE(discovery.m_simpleEDP.use_PublicationReaderANDSubscriptionWriter);
  // Initial announcements are sent 100 times, while their period and both lease settings stay at
  // the library defaults.
  EXPECT_EQ(discovery.initial_announcements.count, 100u);
  EXPECT_EQ(discovery.initial_announcements.period, default_discovery.initial_announcements.period);
  EXPECT_EQ(discovery.leaseDuration, default_discovery.leaseDuration);
  EXPECT_EQ(discovery.leaseDuration_announcementperiod, default_discovery.leaseDuration_announcementperiod);
}

TEST(DefaultNode, IsNamedInDomainTenOnUdpOnlyWithTheWhitelist) {
  DefaultNode node("talvor_zmt_default_node", 0, kDomain, Loopback());
  ASSERT_NE(node.participant, nullptr);
  EXPECT_EQ(node.participant->get_qos().name().to_string(), "talvor_zmt_default_node");
  EXPECT_EQ(node.participant->get_domain_id(), 10u);
  ExpectLibraryDiscovery(node.participant);
  const Transports transports = TransportsOf(node.participant);
  // A segment size of 0 gives a single UDP transport, with blocking sends.
  EXPECT_EQ(transports.count, 1u);
  ASSERT_NE(transports.udp, nullptr);
  EXPECT_THAT(transports.udp->interfaceWhiteList, ElementsAre("127.0.0.1"));
  EXPECT_FALSE(transports.udp->non_blocking_send);
}

TEST(DefaultNode, PutsSharedMemoryAheadOfUdpForANonZeroSegment) {
  // 1 << 20 is a 1,048,576-byte segment, which puts shared memory ahead of UDP.
  DefaultNode node("shm_node", 1 << 20, kDomain, Loopback());
  const Transports transports = TransportsOf(node.participant);
  ASSERT_EQ(transports.count, 2u);
  ASSERT_NE(transports.shm, nullptr);
  EXPECT_EQ(transports.shm->segment_size(), 1u << 20);
  EXPECT_EQ(transports.shm->port_queue_capacity(), SharedMemTransportDescriptor().port_queue_capacity());
  ASSERT_NE(transports.udp, nullptr);
}

TEST(RealtimeUdpNode, IsUdpOnlyWithNonBlockingSends) {
  RealtimeUdpNode node("talvor_zmt_rt_udp_node", kDomain, Loopback());
  EXPECT_EQ(node.participant->get_qos().name().to_string(), "talvor_zmt_rt_udp_node");
  EXPECT_EQ(node.participant->get_domain_id(), 10u);
  ExpectLibraryDiscovery(node.participant);
  const Transports transports = TransportsOf(node.participant);
  EXPECT_EQ(transports.count, 1u);
  ASSERT_NE(transports.udp, nullptr);
  EXPECT_THAT(transports.udp->interfaceWhiteList, ElementsAre("127.0.0.1"));
  EXPECT_TRUE(transports.udp->non_blocking_send);
  // Only the non-blocking option differs from a default UDPv4 transport.
  UDPv4TransportDescriptor expected;
  expected.interfaceWhiteList = {"127.0.0.1"};
  expected.non_blocking_send = true;
  // The whole descriptor must equal a default one with only the whitelist and non_blocking_send
  // changed.
  EXPECT_EQ(*transports.udp, expected);
}

TEST(Participants, ResolveInterfaceNamesKeepingAddressesAndOrder) {
  const struct {
    Texts whitelist;
    Texts expected;
  } cases[] = {{{"lo"}, {"127.0.0.1"}}, {{"127.0.0.1", "lo"}, {"127.0.0.1", "127.0.0.1"}}};
  for (const auto& c : cases) {
    RealtimeUdpNode realtime("names_rt", kDomain, c.whitelist);
    EXPECT_EQ(TransportsOf(realtime.participant).udp->interfaceWhiteList, c.expected);
    // The default node must resolve the same list in the same way.
    DefaultNode node("names_default", 0, kDomain, c.whitelist);
    EXPECT_EQ(TransportsOf(node.participant).udp->interfaceWhiteList, c.expected);
  }
}

// An empty whitelist leaves UDPv4 on every interface (shown on the QoS alone:
// the tests' participants stay on loopback).
TEST(Participants, LeaveUdpUnrestrictedForAnEmptyWhitelist) {
  // MakeParticipantQos builds the QoS without creating a participant, so an empty whitelist can be
  // checked off loopback.
  const DomainParticipantQos qos = MakeParticipantQos({"unrestricted", kDomain, 0, {}, false});
  ASSERT_EQ(qos.transport().user_transports.size(), 1u);
  const auto udp = std::dynamic_pointer_cast<UDPv4TransportDescriptor>(qos.transport().user_transports.front());
  ASSERT_NE(udp, nullptr);
  EXPECT_TRUE(udp->interfaceWhiteList.empty());
}

TEST(Participants, RefuseAnUnknownWhitelistEntryByNameLeavingNothing) {
  // The valid "lo" comes first, yet the unknown "nosuch0" still refuses the whole node.
  EXPECT_THROW(DefaultNode("bad_whitelist", 0, kDomain, {"lo", "nosuch0"}), std::invalid_argument);
  try {
    RealtimeUdpNode("bad_whitelist", kDomain, {"nosuch0"});
    FAIL();
  } catch (const std::invalid_argument& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("[nosuch0]"));
  }
  // No participant in domain 10 remains after either refusal.
  EXPECT_EQ(DomainParticipantFactory::get_instance()->lookup_participant(kDomain), nullptr);
}

TEST(Participants, KeepTheFirst255CharactersOfAName) {
  const std::string name(300, 'n');
  // The name is 301 characters long; only the first 255 'n's are kept.
  DefaultNode node(name + "x", 0, kDomain, Loopback());
  EXPECT_EQ(node.participant->get_qos().name().to_string(), name.substr(0, 255));
}

TEST(Participants, PauseAfterCreation) {
  const auto start = std::chrono::steady_clock::now();
  RealtimeUdpNode node("pause", kDomain, Loopback());
  // Constructing the node takes at least 100 ms.
  EXPECT_GE(middleware_test::MsSince(start), 100);
}

// Settings that would end or crash the process inside the middleware are
// refused before it is asked, with the text of a refused participant.
TEST(Participants, RefuseSettingsTheMiddlewareCannotSurvive) {
  const struct {
    std::uint32_t domain;
    std::uint32_t shm;
  } cases[] = {{233, 0}, {UINT32_MAX, 0}, {kDomain, 0xFFFFFFFFu}, {kDomain, kMaxShmSegmentSize + 1}};
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    try {
      DefaultNode node("refused", c.shm, c.domain, Loopback());
      ADD_FAILURE() << "created in domain " << c.domain << " with segment " << c.shm;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Failed to create DDS participant");
    }
    // A refusal returns in under 100 ms, so the pause that follows creation is not taken.
    EXPECT_LT(middleware_test::MsSince(start), 100) << "no pause after a refusal";
  }
  try {
    // The real-time node refuses the same domain with the same text.
    RealtimeUdpNode node("refused", 233, Loopback());
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Failed to create DDS participant");
  }
  EXPECT_EQ(DomainParticipantFactory::get_instance()->lookup_participant(kDomain), nullptr);
}

TEST(Participants, AcceptTheHighestSafeDomain) {
  RealtimeUdpNode node("highest_domain", kMaxDomainId, Loopback());
  EXPECT_EQ(node.participant->get_domain_id(), kMaxDomainId);
}

// Over the wire: a peer process in domain 10 discovers both participants by name.
TEST(Participants, AreDiscoveredByNameInDomainTen) {
  const std::string suffix = middleware_test::UniqueSuffix();
  auto peer = middleware_test::StartPeer();
  DefaultNode node("talvor_zmt_default_node_" + suffix, 0, kDomain, Loopback());
  RealtimeUdpNode realtime("talvor_zmt_rt_udp_node_" + suffix, kDomain, Loopback());
  EXPECT_TRUE(middleware_test::WaitUntil([&] {
    // Wrapping the peer's tab-separated list in tabs matches whole names only, so "…_X" is not
    // found inside "…_X2".
    const std::string names = "\t" + peer->Command("participants") + "\t";
    return names.find("\ttalvor_zmt_default_node_" + suffix + "\t") != std::string::npos &&
           names.find("\ttalvor_zmt_rt_udp_node_" + suffix + "\t") != std::string::npos;
  })) << peer->Command("participants");
}

}  // namespace
}  // namespace middleware
}  // namespace talvor
