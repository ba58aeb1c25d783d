#pragma once
// Everything that the layer needs of Fast DDS and that differs between its
// releases, in one place. This build runs on Fast DDS 2.9:
// - return codes are the class ReturnCode_t of eprosima::fastrtps::types;
// - DataWriter::write(void*) answers a bool;
// - Duration_t, DiscoveryProtocol_t and the history memory policies live in
//   eprosima::fastrtps;
// - writers and readers are created without a payload pool.
// The rest of the layer speaks only through the names declared here.

#include <string>

#include <fastdds/dds/core/policy/QosPolicies.hpp>
#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/domain/qos/DomainParticipantQos.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/publisher/qos/DataWriterQos.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/DataReaderListener.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/subscriber/qos/DataReaderQos.hpp>
#include <fastdds/dds/topic/Topic.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>
#include <fastdds/rtps/attributes/RTPSParticipantAttributes.h>
#include <fastdds/rtps/resources/ResourceManagement.h>
#include <fastdds/rtps/transport/UDPv4TransportDescriptor.h>
#include <fastdds/rtps/transport/shared_mem/SharedMemTransportDescriptor.h>
#include <fastrtps/types/TypesBase.h>

namespace talvor {
namespace middleware {

namespace fdds = eprosima::fastdds::dds;

using eprosima::fastdds::dds::DataReader;
using eprosima::fastdds::dds::DataReaderListener;
using eprosima::fastdds::dds::DataReaderQos;
using eprosima::fastdds::dds::DataWriter;
using eprosima::fastdds::dds::DataWriterQos;
using eprosima::fastdds::dds::DomainParticipant;
using eprosima::fastdds::dds::DomainParticipantFactory;
using eprosima::fastdds::dds::DomainParticipantQos;
using eprosima::fastdds::dds::Publisher;
using eprosima::fastdds::dds::SampleInfo;
using eprosima::fastdds::dds::Subscriber;
using eprosima::fastdds::dds::Topic;
using eprosima::fastdds::dds::TypeSupport;
using eprosima::fastdds::rtps::SharedMemTransportDescriptor;
using eprosima::fastdds::rtps::UDPv4TransportDescriptor;

/// The middleware's result code of an operation.
using ReturnCode = eprosima::fastrtps::types::ReturnCode_t;
/// A span of time: seconds and nanoseconds.
using Duration = eprosima::fastrtps::Duration_t;
/// The participant discovery protocols.
using DiscoveryProtocol = eprosima::fastrtps::rtps::DiscoveryProtocol_t;
/// The endpoint history memory policies.
using MemoryPolicy = eprosima::fastrtps::rtps::MemoryManagementPolicy_t;

/// Preallocated history buffers that grow when a larger sample comes.
constexpr MemoryPolicy kPreallocatedWithRealloc = eprosima::fastrtps::rtps::PREALLOCATED_WITH_REALLOC_MEMORY_MODE;

/// True for the middleware's OK code.
inline bool is_ok(const ReturnCode& code) { return code == ReturnCode::RETCODE_OK; }

/// Writes one sample; true when the middleware accepted it.
inline bool write_sample(DataWriter& writer, const void* sample) {
  // The writer only reads the sample; this release merely declares it mutable.
  return writer.write(const_cast<void*>(sample));
}

/// Takes the next sample into `sample`; true when one was taken.
inline bool take_next_sample(DataReader& reader, void* sample, SampleInfo& info) {
  return is_ok(reader.take_next_sample(sample, &info));
}

/// How the endpoints create and delete their DDS entities: every status
/// enabled, no listener unless one is given, no custom payload pool. A null
/// result means the middleware refused. Endpoints take this as a template
/// parameter, so that a caller may substitute its own.
struct FastDdsEntities {
  /// A publisher with the participant's default publisher QoS.
  static Publisher* create_publisher(DomainParticipant& participant) {
    return participant.create_publisher(fdds::PUBLISHER_QOS_DEFAULT, nullptr, fdds::StatusMask::all());
  }
  /// A subscriber with the participant's default subscriber QoS.
  static Subscriber* create_subscriber(DomainParticipant& participant) {
    return participant.create_subscriber(fdds::SUBSCRIBER_QOS_DEFAULT, nullptr, fdds::StatusMask::all());
  }
  /// The topic `name` of the registered type `type_name`, default topic QoS.
  static Topic* create_topic(DomainParticipant& participant, const std::string& name, const std::string& type_name) {
    return participant.create_topic(name, type_name, fdds::TOPIC_QOS_DEFAULT, nullptr, fdds::StatusMask::all());
  }
  /// A writer on `topic` with `qos`.
  static DataWriter* create_writer(Publisher& publisher, Topic& topic, const DataWriterQos& qos) {
    return publisher.create_datawriter(&topic, qos, nullptr, fdds::StatusMask::all());
  }
  /// A reader on `topic` with `qos`, notifying `listener`.
  static DataReader* create_reader(Subscriber& subscriber, Topic& topic, const DataReaderQos& qos,
                                   DataReaderListener* listener) {
    return subscriber.create_datareader(&topic, qos, listener, fdds::StatusMask::all());
  }
};

}  // namespace middleware
}  // namespace talvor
