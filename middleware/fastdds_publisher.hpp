#pragma once
// A writer of one message type on one topic, with one of the two QoS profiles.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "middleware/fastdds_compat.hpp"
#include "middleware/qos_profiles.hpp"
#include "middleware/topic_type.hpp"

namespace talvor {
namespace middleware {

/// Writes messages of `TypeSupportClass`'s type on the topic "rt/" + name.
/// Construct, call exactly one Init, then write. `Entities` creates the DDS
/// entities (FastDdsEntities unless a caller substitutes its own).
template <class TypeSupportClass, class Entities = FastDdsEntities>
class FastDDSPublisher {
 public:
  /// The message type.
  using Message = MessageOf<TypeSupportClass>;

  /// Registers the type with `participant` (not owned; it must outlive this
  /// publisher) and names the topic; creates no DDS entity. Throws
  /// std::invalid_argument for a null participant.
  FastDDSPublisher(DomainParticipant* participant_, const std::string& name)
      : topic_name(WireTopicName(name)),
        participant(participant_),
        type_support(RegisterTopicType<TypeSupportClass>(participant_)) {}

  /// Deletes the writer, the publisher and the topic that exist.
  virtual ~FastDDSPublisher() { DeleteEntities(); }

  FastDDSPublisher(const FastDDSPublisher&) = delete;
  FastDDSPublisher& operator=(const FastDDSPublisher&) = delete;

  /// Creates publisher, topic and writer with the reliable profile of history
  /// depth `depth` (1 for depths below 2), asynchronous publish mode. Throws
  /// std::runtime_error "Failed to create DDS publisher" / "... publisher
  /// topic" / "... data writer" and then leaves no entity behind;
  /// std::out_of_range for a depth above kMaxReliableDepth; std::logic_error
  /// when already initialised.
  void InitReliable(std::int32_t depth) {
    Init([depth](DataWriterQos& qos) { ApplyReliableProfile(qos, depth); });
  }

  /// Creates publisher, topic and writer with the real-time profile;
  /// `synchronous` sends from the writing thread itself. Throws as InitReliable.
  void InitRealtime(bool synchronous) {
    Init([synchronous](DataWriterQos& qos) { ApplyRealtimeProfile(qos, synchronous); });
  }

  /// Writes `message`; true when the middleware accepted it, false when it
  /// refused (a sample it cannot encode, no writer yet, ...). Any thread.
  bool Write(const Message& message) { return writer != nullptr && write_sample(*writer, &message); }

  std::string topic_name;          ///< "rt/" + the constructor's name
  DomainParticipant* participant;  ///< the node's participant; not owned
  Publisher* publisher = nullptr;  ///< null until Init
  Topic* topic = nullptr;          ///< null until Init
  DataWriter* writer = nullptr;    ///< null until Init
  TypeSupport type_support;        ///< owns this publisher's type-support instance

 private:
  template <class ApplyProfile>
  void Init(ApplyProfile apply_profile) {
    if (publisher != nullptr) {
      throw std::logic_error("DDS publisher of topic " + topic_name + " is already initialised");
    }
    try {
      publisher = Entities::create_publisher(*participant);
      if (publisher == nullptr) {
        throw std::runtime_error("Failed to create DDS publisher");
      }
      topic = Entities::create_topic(*participant, topic_name, type_support.get_type_name());
      if (topic == nullptr) {
        throw std::runtime_error("Failed to create DDS publisher topic");
      }
      DataWriterQos qos = publisher->get_default_datawriter_qos();
      apply_profile(qos);
      writer = Entities::create_writer(*publisher, *topic, qos);
      if (writer == nullptr) {
        throw std::runtime_error("Failed to create DDS data writer");
      }
    } catch (...) {
      DeleteEntities();
      throw;
    }
  }

  void DeleteEntities() noexcept {
    if (writer != nullptr) {
      publisher->delete_datawriter(writer);
      writer = nullptr;
    }
    if (publisher != nullptr) {
      participant->delete_publisher(publisher);
      publisher = nullptr;
    }
    if (topic != nullptr) {
      participant->delete_topic(topic);
      topic = nullptr;
    }
  }
};

}  // namespace middleware
}  // namespace talvor
