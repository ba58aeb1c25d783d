/*
 * Implements the type-support base. The public serialize, deserialize and size operations wrap a
 * Fast CDR stream or size calculator around the payload and hand the typed work to the private
 * virtuals that MessageTypeSupport<T> supplies. Fast CDR exceptions are caught and turned into
 * false or 0, so none reach the middleware. The older entry points forward to the newer ones and
 * use XCDR_DATA_REPRESENTATION where no representation is given. The bounded and plain answers are
 * fixed at construction and only read afterwards.
 */
#include "generated/typesupport/topic_type_support.hpp"

#include <limits>
#include <new>

#include <fastcdr/FastBuffer.h>
#include <fastcdr/exceptions/Exception.h>

namespace talvor {
namespace typesupport {

namespace {

using eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION;
using eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION;

// Every value other than XCDR_DATA_REPRESENTATION, unknown ones included, selects XCDR2.
CdrVersion version_for(DataRepresentationId representation) {
  return representation == XCDR_DATA_REPRESENTATION ? CdrVersion::XCDR1 : CdrVersion::XCDR2;
}

// Any order other than BIG is recorded as little-endian.
std::uint16_t encapsulation_of(ByteOrder order) { return order == ByteOrder::BIG ? CDR_BE : CDR_LE; }

}  // namespace

TopicTypeSupport::TopicTypeSupport(const TypeSupportConstants& constants)
    : bounded_(constants.is_bounded),
      plain_xcdr1_(constants.is_plain_xcdr1),
      plain_xcdr2_(constants.is_plain_xcdr2) {
  setName(constants.type_name);
  m_typeSize = constants.max_serialized_type_size;
  // Keyless type: the middleware is told no key can be extracted, which matches both compute_key
  // overloads answering false.
  m_isGetKeyDefined = false;
  auto_fill_type_object(false);
  auto_fill_type_information(false);
}

TopicTypeSupport::~TopicTypeSupport() = default;

bool TopicTypeSupport::serialize(const void* data, SerializedPayload& payload, DataRepresentationId representation) {
  if (data == nullptr) {
    return false;
  }
  // A null buffer gets capacity 0, so the first write throws a Fast CDR exception instead of
  // touching memory.
  eprosima::fastcdr::FastBuffer buffer(reinterpret_cast<char*>(payload.data),
                                       payload.data != nullptr ? payload.max_size : 0);
  CdrStream cdr(buffer, version_for(representation));
  // The encapsulation is recorded before encoding, so it changes even when encoding fails; only
  // `length` waits for success.
  payload.encapsulation = encapsulation_of(cdr.endianness());
  try {
    cdr.serialize_encapsulation();
    write_sample(cdr, data);
  } catch (const eprosima::fastcdr::exception::Exception&) {
    return false;
  }
  // The stream length counts the encapsulation header as well as the body.
  payload.length = static_cast<std::uint32_t>(cdr.get_serialized_data_length());
  return true;
}

bool TopicTypeSupport::deserialize(SerializedPayload& payload, void* data) {
  // A null buffer is accepted only with length 0; the zero-size buffer then leaves the header read
  // nothing to consume.
  if (data == nullptr || (payload.data == nullptr && payload.length != 0)) {
    return false;
  }
  eprosima::fastcdr::FastBuffer buffer(reinterpret_cast<char*>(payload.data), payload.length);
  CdrStream cdr(buffer);
  try {
    cdr.read_encapsulation();
    // Set only after the header is read, so it reflects the byte order of the received payload
    // rather than the host's.
    payload.encapsulation = encapsulation_of(cdr.endianness());
    read_sample(cdr, data);
  } catch (const eprosima::fastcdr::exception::Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::uint32_t TopicTypeSupport::calculate_serialized_size(const void* data, DataRepresentationId representation) {
  if (data == nullptr) {
    return 0;
  }
  try {
    CdrSizeCalculator calculator(version_for(representation));
    // The calculator counts only the body; the header is added here, so a 12-byte body answers 16.
    const std::size_t size = sample_size(calculator, data) + kEncapsulationSize;
    // A size beyond 32 bits answers 0, the same as a sample that cannot be encoded.
    return size <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(size) : 0;
  } catch (const eprosima::fastcdr::exception::Exception&) {
    return 0;
  }
}

void* TopicTypeSupport::create_data() { return new_sample(); }

void TopicTypeSupport::delete_data(void* data) {
  if (data != nullptr) {
    free_sample(data);
  }
}

bool TopicTypeSupport::compute_key(SerializedPayload&, InstanceHandle&, bool) { return false; }

bool TopicTypeSupport::compute_key(const void*, InstanceHandle&, bool) { return false; }

bool TopicTypeSupport::is_bounded() const { return bounded_; }

bool TopicTypeSupport::is_plain(DataRepresentationId representation) const {
  return representation == XCDR2_DATA_REPRESENTATION ? plain_xcdr2_ : plain_xcdr1_;
}

bool TopicTypeSupport::construct_sample(void* memory) const {
  // Unbounded types refuse, so the middleware does not build samples in preallocated memory for
  // them.
  if (!bounded_ || memory == nullptr) {
    return false;
  }
  construct_default(memory);
  return true;
}

void TopicTypeSupport::register_type_object_representation() { register_identifiers(type_identifiers_); }

bool TopicTypeSupport::serialize(void* data, SerializedPayload* payload) {
  return payload != nullptr && serialize(data, *payload, XCDR_DATA_REPRESENTATION);
}

bool TopicTypeSupport::deserialize(SerializedPayload* payload, void* data) {
  return payload != nullptr && deserialize(*payload, data);
}

std::function<std::uint32_t()> TopicTypeSupport::getSerializedSizeProvider(void* data) {
  // The size is computed when the function is called, not now, so `data` must still be alive then.
  return [this, data]() { return calculate_serialized_size(data, XCDR_DATA_REPRESENTATION); };
}

void* TopicTypeSupport::createData() { return create_data(); }

void TopicTypeSupport::deleteData(void* data) { delete_data(data); }

bool TopicTypeSupport::getKey(void* data, InstanceHandle* handle, bool force_md5) {
  // The cast to const void* selects the overload that takes a sample rather than a payload.
  return handle != nullptr && compute_key(static_cast<const void*>(data), *handle, force_md5);
}

bool TopicTypeSupport::is_plain() const { return is_plain(XCDR_DATA_REPRESENTATION); }

}  // namespace typesupport
}  // namespace talvor
