#pragma once
// Base of the type-support classes ({Type}PubSubType): what the DDS middleware
// needs to carry a message type. It offers the operations of current Fast DDS
// type supports (serialize with a data representation, deserialize, sizes,
// sample allocation, keys, bounded/plain answers, type-object registration)
// and maps the virtual functions of Fast DDS 2.9 onto them; 2.9 names no data
// representation, so it gets XCDR1, the default representation of writers.
//
// Nothing here throws to the middleware and nothing logs: a failed encoding
// answers false (a size: 0).

#include <cstddef>
#include <cstdint>
#include <functional>

#include <fastdds/dds/core/policy/QosPolicies.hpp>
#include <fastdds/dds/topic/TopicDataType.hpp>
#include <fastdds/rtps/common/InstanceHandle.h>
#include <fastdds/rtps/common/SerializedPayload.h>

#include "generated/typesupport/cdr_size_calculator.hpp"
#include "generated/typesupport/cdr_stream.hpp"
#include "generated/typesupport/type_object_registry.hpp"

namespace talvor {
namespace typesupport {

/// Data representation identifiers: XCDR_DATA_REPRESENTATION (0) selects XCDR1,
/// any other value XCDR2.
using DataRepresentationId = eprosima::fastdds::dds::DataRepresentationId_t;
/// The middleware's payload buffer.
using SerializedPayload = eprosima::fastrtps::rtps::SerializedPayload_t;
/// The middleware's instance handle.
using InstanceHandle = eprosima::fastrtps::rtps::InstanceHandle_t;

/// Constants of one message type.
struct TypeSupportConstants {
  const char* type_name;                     ///< DDS type name
  std::uint32_t max_serialized_type_size;    ///< largest counted payload, header included
  bool is_bounded;                           ///< every encoding has the same size
  bool is_plain_xcdr1;                       ///< memory image equals the XCDR1 body
  bool is_plain_xcdr2;                       ///< memory image equals the XCDR2 body
};

/// Type support of one message type (see MessageTypeSupport for the typed part).
class TopicTypeSupport : public eprosima::fastdds::dds::TopicDataType {
 public:
  ~TopicTypeSupport() override;

  /// Writes `data` into `payload` (within its max_size): the 4-byte
  /// encapsulation header (00 01 00 00 under XCDR1, 00 07 00 00 under XCDR2 on
  /// little-endian hosts) and the body in host byte order; sets `encapsulation`
  /// and `length`. False, with `length` unchanged, when the payload is too
  /// small or the sample cannot be encoded (a string member with an embedded
  /// NUL, a container over its declared bound).
  bool serialize(const void* data, SerializedPayload& payload, DataRepresentationId representation);

  /// Reads the first `length` bytes of `payload` into `data`, in either version
  /// and byte order as its header says; sets `encapsulation`. False when the
  /// payload is short, its header unknown, a DHEADER disagrees with its
  /// sequence, a count or length exceeds the bytes left or a declared bound, or
  /// memory runs out; `data` is then to be taken as invalid as a whole.
  bool deserialize(SerializedPayload& payload, void* data);

  /// Exact `length` that serialize sets for `data` and `representation`; 0 when
  /// the sample cannot be encoded.
  std::uint32_t calculate_serialized_size(const void* data, DataRepresentationId representation);

  /// A new default sample.
  void* create_data();
  /// Destroys a sample made by create_data; nothing for a null pointer.
  void delete_data(void* data);

  /// Messages are keyless: false, and `handle` is left alone.
  bool compute_key(SerializedPayload& payload, InstanceHandle& handle, bool force_md5 = false);
  /// Messages are keyless: false, and `handle` is left alone.
  bool compute_key(const void* data, InstanceHandle& handle, bool force_md5 = false);

  /// True when every member, nested ones included, has a fixed encoded size.
  bool is_bounded() const override;
  /// True when a sample's memory image equals its encoded body in
  /// `representation` (XCDR2_DATA_REPRESENTATION: XCDR2; any other: XCDR1).
  bool is_plain(DataRepresentationId representation) const;
  /// Bounded types: builds a default sample in `memory` and answers true;
  /// others answer false and leave the memory alone.
  bool construct_sample(void* memory) const override;

  /// Registers the type object and keeps its identifiers (type_identifiers()).
  void register_type_object_representation();

  /// Largest counted payload size of the type, header included (not an upper
  /// bound for types with sequences or strings).
  std::uint32_t max_serialized_type_size() const noexcept { return m_typeSize; }
  /// Identifiers filled by register_type_object_representation (empty before).
  const TypeIdentifierPair& type_identifiers() const noexcept { return type_identifiers_; }

  // Fast DDS 2.9 entry points.
  /// serialize with XCDR_DATA_REPRESENTATION.
  bool serialize(void* data, SerializedPayload* payload) override;
  /// deserialize.
  bool deserialize(SerializedPayload* payload, void* data) override;
  /// calculate_serialized_size with XCDR_DATA_REPRESENTATION, when called.
  std::function<std::uint32_t()> getSerializedSizeProvider(void* data) override;
  /// create_data.
  void* createData() override;
  /// delete_data.
  void deleteData(void* data) override;
  /// compute_key.
  bool getKey(void* data, InstanceHandle* handle, bool force_md5 = false) override;
  /// is_plain for XCDR_DATA_REPRESENTATION, the representation that 2.9 writes.
  bool is_plain() const override;

 protected:
  /// Sets the DDS type name and the constants; no key; no type object or type
  /// information on the wire (peers are matched by type name).
  explicit TopicTypeSupport(const TypeSupportConstants& constants);

 private:
  virtual void write_sample(CdrStream& cdr, const void* data) const = 0;
  virtual void read_sample(CdrStream& cdr, void* data) const = 0;
  virtual std::size_t sample_size(CdrSizeCalculator& calculator, const void* data) const = 0;
  virtual void* new_sample() const = 0;
  virtual void free_sample(void* data) const = 0;
  virtual void construct_default(void* memory) const = 0;
  virtual void register_identifiers(TypeIdentifierPair& ids) const = 0;

  bool bounded_;
  bool plain_xcdr1_;
  bool plain_xcdr2_;
  TypeIdentifierPair type_identifiers_;
};

}  // namespace typesupport
}  // namespace talvor
