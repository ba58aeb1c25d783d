#pragma once
// A reader of one message type on one topic, with one of the two QoS
// profiles, delivering into a caller-owned buffer through FastDDSListener.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "middleware/fastdds_compat.hpp"
#include "middleware/fastdds_listener.hpp"
#include "middleware/qos_profiles.hpp"
#include "middleware/topic_type.hpp"

namespace talvor {
namespace middleware {

namespace detail {
// The subscriber's arguments are checked before anything is registered.
template <class Message>
Message* CheckedSubscriberArguments(Message* message, std::uint32_t filtering_factor) {
  if (message == nullptr) {
    throw std::invalid_argument("Input param <message> is nullptr");
  }
  if (filtering_factor == 0) {
    throw std::out_of_range("Input param <filtering_factor> must be positive");
  }
  return message;
}
}  // namespace detail

/// Reads messages of `TypeSupportClass`'s type from the topic "rt/" + name.
/// Construct, call exactly one Init; from then on until destruction the
/// listener may run on the middleware's thread at any time. `Entities`
/// creates the DDS entities (FastDdsEntities unless a caller substitutes its own).
template <class TypeSupportClass, class Entities = FastDdsEntities>
class FastDDSSubscriber {
 public:
  /// The message type.
  using Message = MessageOf<TypeSupportClass>;

  /// Checks the arguments (std::invalid_argument "Input param <message> is
  /// nullptr", then std::out_of_range "Input param <filtering_factor> must be
  /// positive", then std::invalid_argument for a null participant), registers
  /// the type with `participant` (not owned) and fills the listener. `message`
  /// and whatever `callback` uses must outlive this subscriber.
  FastDDSSubscriber(DomainParticipant* participant_, const std::string& name, std::function<void()> callback,
                    Message* message, std::uint32_t filtering_factor)
      : listener(std::move(callback), detail::CheckedSubscriberArguments(message, filtering_factor), filtering_factor),
        topic_name(WireTopicName(name)),
        participant(participant_),
        type_support(RegisterTopicType<TypeSupportClass>(participant_)) {}

  /// Deletes the reader (after which the listener no longer runs), then the
  /// topic and the subscriber that exist.
  virtual ~FastDDSSubscriber() { DeleteEntities(); }

  FastDDSSubscriber(const FastDDSSubscriber&) = delete;
  FastDDSSubscriber& operator=(const FastDDSSubscriber&) = delete;

  /// Creates subscriber, topic and reader with the reliable profile of history
  /// depth `depth` (1 for depths below 2). Throws std::runtime_error "Failed to
  /// create DDS subscriber" / "... subscriber topic" / "... reader" and then
  /// leaves no entity behind; std::out_of_range for a depth above
  /// kMaxReliableDepth; std::logic_error when already initialised.
  void InitReliable(std::int32_t depth) {
    Init([depth](DataReaderQos& qos) { ApplyReliableProfile(qos, depth); });
  }

  /// Creates subscriber, topic and reader with the real-time profile. Throws
  /// as InitReliable.
  void InitRealtime() {
    Init([](DataReaderQos& qos) { ApplyRealtimeProfile(qos); });
  }

  // Declared first: building it checks the arguments before the type is
  // registered, and it is destroyed last.
  FastDDSListener<TypeSupportClass> listener;  ///< takes samples and calls back

  std::string topic_name;            ///< "rt/" + the constructor's name
  DomainParticipant* participant;    ///< the node's participant; not owned
  Subscriber* subscriber = nullptr;  ///< null until Init
  Topic* topic = nullptr;            ///< null until Init
  DataReader* reader = nullptr;      ///< null until Init
  TypeSupport type_support;          ///< owns this subscriber's type-support instance

 private:
  template <class ApplyProfile>
  void Init(ApplyProfile apply_profile) {
    if (subscriber != nullptr) {
      throw std::logic_error("DDS subscriber of topic " + topic_name + " is already initialised");
    }
    try {
      subscriber = Entities::create_subscriber(*participant);
      if (subscriber == nullptr) {
        throw std::runtime_error("Failed to create DDS subscriber");
      }
      topic = Entities::create_topic(*participant, topic_name, type_support.get_type_name());
      if (topic == nullptr) {
        throw std::runtime_error("Failed to create DDS subscriber topic");
      }
      DataReaderQos qos = subscriber->get_default_datareader_qos();
      apply_profile(qos);
      reader = Entities::create_reader(*subscriber, *topic, qos, &listener);
      if (reader == nullptr) {
        throw std::runtime_error("Failed to create DDS reader");
      }
    } catch (...) {
      DeleteEntities();
      throw;
    }
  }

  void DeleteEntities() noexcept {
    if (reader != nullptr) {
      subscriber->delete_datareader(reader);
      reader = nullptr;
    }
    if (topic != nullptr) {
      participant->delete_topic(topic);
      topic = nullptr;
    }
    if (subscriber != nullptr) {
      participant->delete_subscriber(subscriber);
      subscriber = nullptr;
    }
  }
};

}  // namespace middleware
}  // namespace talvor
