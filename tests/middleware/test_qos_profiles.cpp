// The two QoS profiles as values: what InitReliable / InitRealtime apply to
// the writers' and readers' QoS.

#include <cstdint>
#include <ostream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "middleware/qos_profiles.hpp"

namespace talvor {
namespace middleware {
namespace {

// Expected history depth and the three sample limits for one profile application; ExpectLimits
// checks the fields the two profiles share.
struct ExpectedLimits {
  std::int32_t depth;
  std::int32_t max_samples;
  std::int32_t per_instance;
  std::int32_t allocated;
};

// Takes either writer or reader QoS, since both expose the same history, resource-limit,
// durability, endpoint and data-sharing accessors. Fields that neither profile sets, such as
// max_instances, are compared with a default-constructed Qos of the same type.
template <class Qos>
void ExpectLimits(const Qos& qos, const ExpectedLimits& expected) {
  EXPECT_EQ(qos.history().kind, fdds::KEEP_LAST_HISTORY_QOS);
  EXPECT_EQ(qos.history().depth, expected.depth);
  EXPECT_EQ(qos.resource_limits().max_samples, expected.max_samples);
  EXPECT_EQ(qos.resource_limits().max_samples_per_instance, expected.per_instance);
  EXPECT_EQ(qos.resource_limits().allocated_samples, expected.allocated);
  EXPECT_EQ(qos.resource_limits().extra_samples, 1);
  // The profiles must leave the instance count at its default and change only the per-sample
  // limits.
  EXPECT_EQ(qos.resource_limits().max_instances, Qos().resource_limits().max_instances);
  EXPECT_EQ(qos.durability().kind, fdds::VOLATILE_DURABILITY_QOS);
  EXPECT_EQ(qos.endpoint().history_memory_policy, kPreallocatedWithRealloc);
  EXPECT_EQ(qos.data_sharing().kind(), fdds::DataSharingKind::OFF);
  EXPECT_TRUE(qos.data_sharing().shm_directory().empty());
  EXPECT_TRUE(qos.data_sharing().domain_ids().empty());
}

struct DepthCase {
  std::int32_t depth;
  ExpectedLimits limits;
};

// Lets gtest label each parameterised case by its depth in test names and failure output, instead
// of dumping raw bytes.
void PrintTo(const DepthCase& c, std::ostream* out) { *out << "depth " << c.depth; }

class ReliableProfile : public ::testing::TestWithParam<DepthCase> {};

TEST_P(ReliableProfile, GivesDepthAndLimitsToWritersAndReaders) {
  const DepthCase& c = GetParam();
  DataWriterQos writer;
  ApplyReliableProfile(writer, c.depth);
  ExpectLimits(writer, c.limits);
  EXPECT_EQ(writer.reliability().kind, fdds::RELIABLE_RELIABILITY_QOS);
  // The reliable profile keeps the default blocking time, unlike the realtime profile's 50 µs.
  EXPECT_EQ(writer.reliability().max_blocking_time, DataWriterQos().reliability().max_blocking_time);
  EXPECT_EQ(writer.publish_mode().kind, fdds::ASYNCHRONOUS_PUBLISH_MODE);
  // A request missed at matching time is announced again well within one
  // remote call's 2 s attempt.
  EXPECT_EQ(writer.reliable_writer_qos().times.heartbeatPeriod, Duration(0, 200000000));
  // The shortened period (200 ms) must stay below the library default.
  EXPECT_LT(writer.reliable_writer_qos().times.heartbeatPeriod, DataWriterQos().reliable_writer_qos().times.heartbeatPeriod);

  DataReaderQos reader;
  ApplyReliableProfile(reader, c.depth);
  ExpectLimits(reader, c.limits);
  EXPECT_EQ(reader.reliability().kind, fdds::RELIABLE_RELIABILITY_QOS);
  EXPECT_EQ(reader.reliability().max_blocking_time, DataReaderQos().reliability().max_blocking_time);
}

// Depths of 1 or less, including 0, negative values and INT32_MIN, are raised to 1. Larger depths
// give max_samples = 10 × depth, for example depth 10 gives 100, with per_instance and allocated
// both equal to depth.
INSTANTIATE_TEST_SUITE_P(Depths, ReliableProfile,
                         ::testing::Values(DepthCase{0, {1, 10, 1, 1}}, DepthCase{-5, {1, 10, 1, 1}},
                                           DepthCase{INT32_MIN, {1, 10, 1, 1}}, DepthCase{1, {1, 10, 1, 1}},
                                           DepthCase{2, {2, 20, 2, 2}}, DepthCase{10, {10, 100, 10, 10}},
                                           DepthCase{kMaxReliableDepth,
                                                     {kMaxReliableDepth, 10 * kMaxReliableDepth,
                                                      kMaxReliableDepth, kMaxReliableDepth}}));

TEST(ReliableProfile, RefusesADepthWhoseSampleLimitWouldOverflow) {
  // 10 × 214748364 = 2147483640 still fits in int32, so that depth is accepted. Any larger depth
  // would overflow max_samples and must throw before any QoS field is touched.
  for (const std::int32_t depth : {kMaxReliableDepth + 1, INT32_MAX}) {
    DataWriterQos writer;
    DataReaderQos reader;
    EXPECT_THROW(ApplyReliableProfile(writer, depth), std::out_of_range) << depth;
    EXPECT_THROW(ApplyReliableProfile(reader, depth), std::out_of_range) << depth;
    try {
      ReliableDepth(depth);
    } catch (const std::out_of_range& error) {
      EXPECT_STREQ(error.what(), "Input param <depth> must be at most 214748364");
    }
  }
}

// The realtime profile ignores depth: one sample, best effort, and a 50 µs blocking time on both
// sides. Only the writer's publish mode depends on the flag.
TEST(RealtimeProfile, IsBestEffortWithOneSampleAndShortBlocking) {
  for (const bool synchronous : {true, false}) {
    DataWriterQos writer;
    ApplyRealtimeProfile(writer, synchronous);
    ExpectLimits(writer, {1, 10, 1, 1});
    EXPECT_EQ(writer.reliability().kind, fdds::BEST_EFFORT_RELIABILITY_QOS);
    EXPECT_EQ(writer.reliability().max_blocking_time, Duration(0, 50000));
    EXPECT_EQ(writer.publish_mode().kind,
              synchronous ? fdds::SYNCHRONOUS_PUBLISH_MODE : fdds::ASYNCHRONOUS_PUBLISH_MODE);
  }
  DataReaderQos reader;
  // Readers have no publish mode, so the reader overload is called without the synchronous flag.
  ApplyRealtimeProfile(reader);
  ExpectLimits(reader, {1, 10, 1, 1});
  EXPECT_EQ(reader.reliability().kind, fdds::BEST_EFFORT_RELIABILITY_QOS);
  EXPECT_EQ(reader.reliability().max_blocking_time, Duration(0, 50000));
}

}  // namespace
}  // namespace middleware
}  // namespace talvor
