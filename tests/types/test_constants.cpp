// Enumerations, size constants and name tables, public and internal.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zmt/constants.hpp"
#include "zmt/data.hpp"
#include "zmt/internal/client_constants.hpp"
#include "zmt/internal/controller_states.hpp"

namespace zmt = talvor::zmt;

namespace {

// The (value, text) pairs of a table in its iteration order.
template <class Map>
std::vector<std::pair<long long, std::string>> Entries(const Map& map) {
  // Keys are widened to long long so tables keyed by enums with signed or unsigned underlying
  // types all compare against the one Table type; entries come in the map's own iteration order,
  // which the tests then require to be ascending by number.
  std::vector<std::pair<long long, std::string>> out;
  for (const auto& [key, text] : map) out.emplace_back(static_cast<long long>(key), text);
  return out;
}

using Table = std::vector<std::pair<long long, std::string>>;

}  // namespace

// Underlying types and conversions are part of the interface.
static_assert(std::is_same_v<std::underlying_type_t<zmt::JointGroup>, std::int32_t>);
// Each underlying integer type is pinned, because changing one would change the enum's size and
// the range of values a cast into it can carry.
static_assert(std::is_same_v<std::underlying_type_t<zmt::Mode>, std::int32_t>);
static_assert(std::is_same_v<std::underlying_type_t<zmt::OperationalStatus>, std::int32_t>);
static_assert(std::is_same_v<std::underlying_type_t<zmt::CoordType>, std::int32_t>);
static_assert(std::is_same_v<std::underlying_type_t<zmt::RobotEvent::Level>, std::uint32_t>);
// Mode must be a scoped enum that needs a cast, while Level must be an unscoped one, so comparing
// ERROR with 3u needs no cast.
static_assert(!std::is_convertible_v<zmt::Mode, int>, "Mode needs a cast");
static_assert(std::is_convertible_v<zmt::RobotEvent::Level, unsigned>, "Level converts implicitly");
static_assert(zmt::RobotEvent::ERROR == 3u);
static_assert(static_cast<int>(zmt::CoordType::WORLD) == 0 && static_cast<int>(zmt::CoordType::TCP) == 1);
// FIRST and LAST must equal ARMS and ARM_2, the lowest and highest named groups after UNKNOWN (2
// and 4 in the name table below).
static_assert(zmt::JointGroup::FIRST == zmt::JointGroup::ARMS);
static_assert(zmt::JointGroup::LAST == zmt::JointGroup::ARM_2);
// decltype on a namespace-scope constant keeps its const, so the declared type must be exactly
// const std::size_t.
static_assert(std::is_same_v<decltype(zmt::kCartDoF), const std::size_t>);
static_assert(zmt::kCartDoF == 6 && zmt::kSerialJointDoF == 7 && zmt::kPoseSize == 7 &&
              zmt::kIOPorts == 24 && zmt::kMaxExtAxes == 6 && zmt::kElementsPerCoord == 21);
// The element count of a Coord is its parts added up: 3 position + 3 orientation + 2 frame names +
// 7 arm joints + 6 external axes = 21, the count that a Coord's text is split into in the text
// output tests.
static_assert(zmt::kElementsPerCoord == 3 + 3 + 2 + zmt::kSerialJointDoF + zmt::kMaxExtAxes);

TEST(NameTables, HoldEveryValueInNumericOrder) {
  // Each case carries its table's name so a failure reports which table differed; comparing whole
  // vectors checks values, texts, count and order at once.
  const struct {
    const char* name;
    Table actual;
    Table expected;
  } cases[] = {
      {"kJointGroupNames",
       Entries(zmt::kJointGroupNames),
       {{0, "UNKNOWN"}, {2, "ARMS"}, {3, "ARM_1"}, {4, "ARM_2"}}},
      {"kOpStatusNames",
       Entries(zmt::kOpStatusNames),
       {{0, "Unknown status"},
        {1, "Ready"},
        {2, "System booting"},
        {3, "E-Stop not released"},
        {4, "Not enabled"},
        {5, "Releasing brakes"},
        {6, "Minor fault occurred"},
        {7, "Critical fault occurred"},
        {8, "In reduced state"},
        {9, "In recovery state"},
        {10, "In Manual mode"},
        {11, "In regular Auto mode"}}},
      {"kModeNames",
       Entries(zmt::kModeNames),
       {{0, "UNKNOWN"},
        {1, "IDLE"},
        {2, "RT_JOINT_TORQUE"},
        {3, "RT_JOINT_IMPEDANCE"},
        {4, "NRT_JOINT_IMPEDANCE"},
        {5, "RT_JOINT_POSITION"},
        {6, "NRT_JOINT_POSITION"},
        {7, "NRT_PLAN_EXECUTION"},
        {8, "NRT_PRIMITIVE_EXECUTION"},
        {9, "RT_CARTESIAN_MOTION_FORCE"},
        {10, "NRT_CARTESIAN_MOTION_FORCE"},
        {11, "NRT_SUPER_PRIMITIVE"}}},
      {"tal::kSafetyBoardStateNames",
       Entries(tal::kSafetyBoardStateNames),
       {{-1, "UNKNOWN"},
        {0, "STARTUP"},
        {8, "SYNC"},
        {9, "RECOVERY"},
        {10, "REDUCED"},
        {12, "NORMAL"},
        {14, "TRANSITION"},
        {24, "RELEASE_BRAKE"},
        {40, "CAT_0_STOP"},
        {72, "CAT_1_STOP"},
        {136, "CAT_2_STOP"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(NameTables, EnumeratorsFindTheirNames) {
  // Value 1 has no entry, because the table jumps from 0 to 2, so count must give 0 where at()
  // would throw.
  EXPECT_EQ(zmt::kJointGroupNames.count(static_cast<zmt::JointGroup>(1)), 0u);
  EXPECT_EQ(zmt::kJointGroupNames.at(zmt::JointGroup::FIRST), "ARMS");
  EXPECT_EQ(zmt::kJointGroupNames.at(zmt::JointGroup::LAST), "ARM_2");
  EXPECT_EQ(zmt::kModeNames.at(zmt::Mode::NRT_CARTESIAN_MOTION_FORCE), "NRT_CARTESIAN_MOTION_FORCE");
  EXPECT_EQ(zmt::kOpStatusNames.at(zmt::OperationalStatus::IN_AUTO_MODE), "In regular Auto mode");
}

TEST(ControllerModes, NamesMatchTheModesAndAddAutoRecovery) {
  // 13 entries: one for each Mode value from 0 to 11, plus AUTO_RECOVERY at index 12.
  ASSERT_EQ(tal::kExtCtrlModeNames.size(), 13u);
  for (const auto& [mode, name] : zmt::kModeNames) {
    // A Mode's number is used directly as the index into kExtCtrlModeNames, so the two
    // enumerations must number their shared values identically; the next check also requires a
    // cast from Mode to ExtCtrlMode to keep the number.
    const auto index = static_cast<std::size_t>(mode);
    EXPECT_EQ(tal::kExtCtrlModeNames[index], name) << index;
    EXPECT_EQ(static_cast<int>(static_cast<tal::ExtCtrlMode>(mode)), static_cast<int>(mode));
  }
  EXPECT_EQ(tal::kExtCtrlModeNames[static_cast<std::size_t>(tal::ExtCtrlMode::AUTO_RECOVERY)],
            "AUTO_RECOVERY");
  EXPECT_EQ(static_cast<int>(tal::ExtCtrlMode::AUTO_RECOVERY), 12);
}

TEST(ControllerStates, SystemStateNamesCoverZeroToEighteen) {
  const Table expected = {
      {0, "UNKNOWN"},           {1, "INIT"},
      {2, "STOPPED_MANUAL"},    {3, "STOPPED_AUTO"},
      {4, "STOPPED_EXTERNAL_AUTO"}, {5, "WORKING_EXTERNAL_AUTO"},
      {6, "WORKING_MANUAL_EXECUTE"}, {7, "WORKING_AUTO_EXECUTE"},
      {8, "REWIND_EXTERNAL_AUTO"}, {9, "REWIND_MANUAL"},
      {10, "REWIND_AUTO"},      {11, "FREEDRIVE_MANUAL"},
      {12, "FREEDRIVE_AUTO"},   {13, "FAULT_MANUAL"},
      {14, "FAULT_AUTO"},       {15, "FAULT_EXTERNAL_AUTO"},
      {16, "RECOVERY_MANUAL"},  {17, "RECOVERY_AUTO"},
      {18, "RECOVERY_EXTERNAL_AUTO"},
  };
  // The size check rules out extra keys, which the per-key lookups below would not notice.
  ASSERT_EQ(tal::kSystemStateNames.size(), expected.size());
  for (const auto& [key, name] : expected) {
    // Keys are looked up as std::int32_t; the ASSERT stops the test before end() is dereferenced
    // when a key is missing.
    const auto it = tal::kSystemStateNames.find(static_cast<std::int32_t>(key));
    ASSERT_NE(it, tal::kSystemStateNames.end()) << key;
    EXPECT_EQ(it->second, name) << key;
  }
}

TEST(ClientConstants, VersionAndTopicPrefixes) {
  EXPECT_EQ(talvor::zmt_impl::kClientVersion, "v2.0");
  // Near misses, with a trailing blank, a different case, an extra digit or a missing part, must
  // all compare unequal, so the version has to match exactly.
  for (const char* other : {"v2.0 ", "V2.0", "v2.01", "v2"}) {
    EXPECT_NE(talvor::zmt_impl::kClientVersion, other);
  }
  using namespace talvor::zmt_impl;
  // Each expected prefix ends in a slash; a constant that lacks it, or that has a different
  // leading path, fails the exact comparison.
  const std::pair<const std::string&, const char*> prefixes[] = {
      {kDataRpcTopicPrefix, "talvor_qbx/non_stream_rpc/"},
      {kDataStreamTopicPrefix, "talvor_qbx/basic_stream_data/"},
      {kLogEventTopicPrefix, "talvor_qbx/robot_log/"},
      {kMotionCommandsTopicPrefix, "talvor_zmt/motion_commands/"},
      {kOperationsRpcTopicPrefix, "talvor_zmt/RPC/"},
      {kHeartbeatTopicPrefix, "talvor_zmt/heartbeat/"},
      {kRealtimeStatesTopicPrefix, "talvor_zmt/rt_states/"},
  };
  for (const auto& [actual, expected] : prefixes) EXPECT_EQ(actual, expected);
}
