#include "middleware/participant_factory.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <spdlog/spdlog.h>

#include "middleware/interface_whitelist.hpp"

namespace talvor {
namespace middleware {

namespace {

constexpr const char* kParticipantFailure = "Failed to create DDS participant";

// The middleware reads its default XML profiles when the first participant of
// the process is created, without a lock of its own: two participants created
// at once on two threads race on its profile tables. Loading them once, here,
// before any participant exists takes the race away.
void LoadProfilesOnce() {
  static std::once_flag loaded;
  std::call_once(loaded, [] { DomainParticipantFactory::get_instance()->load_profiles(); });
}

}  // namespace

DomainParticipantQos MakeParticipantQos(const ParticipantSettings& settings) {
  DomainParticipantQos qos = fdds::PARTICIPANT_QOS_DEFAULT;
  qos.name(settings.name.substr(0, kMaxParticipantNameLength));

  auto& discovery = qos.wire_protocol().builtin.discovery_config;
  discovery.discoveryProtocol = DiscoveryProtocol::SIMPLE;
  discovery.use_SIMPLE_EndpointDiscoveryProtocol = true;
  discovery.m_simpleEDP.use_PublicationWriterANDSubscriptionReader = true;
  discovery.m_simpleEDP.use_PublicationReaderANDSubscriptionWriter = true;
  discovery.initial_announcements.count = kInitialAnnouncements;

  qos.transport().use_builtin_transports = false;
  qos.transport().user_transports.clear();
  if (settings.shm_segment_size != 0) {
    auto shm = std::make_shared<SharedMemTransportDescriptor>();
    shm->segment_size(settings.shm_segment_size);
    qos.transport().user_transports.push_back(shm);
  }
  auto udp = std::make_shared<UDPv4TransportDescriptor>();
  try {
    udp->interfaceWhiteList = ResolveInterfaceWhitelist(settings.interface_whitelist);
  } catch (const std::system_error& error) {
    // The host's interfaces could not be listed: no participant can be made.
    spdlog::debug("[talvor::middleware] {}", error.what());
    throw std::runtime_error(kParticipantFailure);
  }
  udp->non_blocking_send = settings.non_blocking_send;
  qos.transport().user_transports.push_back(udp);
  return qos;
}

DomainParticipant* CreateParticipant(const ParticipantSettings& settings) {
  if (settings.domain_id > kMaxDomainId || settings.shm_segment_size > kMaxShmSegmentSize) {
    throw std::runtime_error(kParticipantFailure);
  }
  const DomainParticipantQos qos = MakeParticipantQos(settings);
  LoadProfilesOnce();
  DomainParticipant* participant = DomainParticipantFactory::get_instance()->create_participant(
      static_cast<fdds::DomainId_t>(settings.domain_id), qos, nullptr, fdds::StatusMask::all());
  if (participant == nullptr) {
    throw std::runtime_error(kParticipantFailure);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return participant;
}

void DeleteParticipant(DomainParticipant* participant) noexcept {
  if (participant != nullptr) {
    DomainParticipantFactory::get_instance()->delete_participant(participant);
  }
}

}  // namespace middleware
}  // namespace talvor
