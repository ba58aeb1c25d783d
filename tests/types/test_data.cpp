// Defaults and shapes of the public value types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "zmt/data.hpp"

namespace zmt = talvor::zmt;

namespace {

// Keeps the compiler from dropping or folding memory accesses around `p`.
void Opaque(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

// A T default-initialised (not value-initialised) in storage full of garbage:
// only the type's own default member initialisers give its fields values, so
// a field without one shows the garbage (or trips the sanitizers).
template <class T>
T DefaultInitialisedOverGarbage() {
  // Raw storage with T's alignment, so that the placement new below gets suitably aligned memory
  // for any T.
  alignas(T) unsigned char storage[sizeof(T)];
  // The fill is a nonzero pattern, so a field the type leaves unset is very unlikely to read as
  // zero, empty or false by chance.
  std::memset(storage, 0xA5, sizeof storage);
  // Default-initialising over the fill gives its bytes indeterminate values, so the compiler could
  // treat the fill as dead; the opaque use forces it to be stored.
  Opaque(storage);
  // No parentheses: new T default-initialises, whereas new T() would value-initialise and zero
  // every field, hiding a missing member initialiser.
  T* object = new (storage) T;
  Opaque(object);
  // The copy is taken before the destructor runs and carries the garbage-derived fields too, so
  // the caller sees exactly what construction left.
  T copy = *object;
  // An object made by placement new must be destroyed by hand; the stack storage needs no release.
  object->~T();
  return copy;
}

// The byte stored in a bool: a bool left uninitialised may hold any byte,
// which tests of its truth value would not reliably reveal.
int Stored(const bool& flag) {
  // Copying out the byte avoids reading it as a bool, which for a byte other than 0 or 1 is
  // undefined and could be folded to true or false.
  unsigned char byte;
  std::memcpy(&byte, &flag, 1);
  return byte;
}

template <class Array>
bool AllZero(const Array& values) {
  // Works on any range of doubles; an empty range counts as all zero, so it proves something only
  // for fixed-size arrays, not for vectors that may be empty.
  return std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; });
}

}  // namespace

TEST(DataDefaults, RobotInfoIsEmpty) {
  const auto v = DefaultInitialisedOverGarbage<zmt::RobotInfo>();
  EXPECT_TRUE(v.serial_num.empty() && v.software_ver.empty() && v.model_name.empty());
  EXPECT_EQ(v.DoF_e, 0u);
  EXPECT_EQ(v.DoF_m, 0u);
  EXPECT_EQ(v.DoF, 0u);
  // K_x_nom is a fixed array and must be zero-filled, while K_q_nom and the limit fields are
  // vectors and must start empty.
  EXPECT_TRUE(AllZero(v.K_x_nom));
  EXPECT_TRUE(v.K_q_nom.empty() && v.q_min.empty() && v.q_max.empty() && v.dq_max.empty() &&
              v.tau_max.empty());
  // Byte 0 is false; any other byte here would mean has_FT_sensor has no initialiser.
  EXPECT_EQ(Stored(v.has_FT_sensor), 0);
}

TEST(DataDefaults, RobotStatesIsZero) {
  const auto v = DefaultInitialisedOverGarbage<zmt::RobotStates>();
  EXPECT_EQ(v.timestamp.first, 0);
  EXPECT_EQ(v.timestamp.second, 0);
  // The pointer list lets one loop check each vector field; a field later added to RobotStates is
  // not covered until it is listed here.
  for (const auto* vec : {&v.q, &v.theta, &v.dq, &v.dtheta, &v.tau, &v.tau_des, &v.tau_dot,
                          &v.tau_ext, &v.tau_interact, &v.temperature}) {
    EXPECT_TRUE(vec->empty());
  }
  EXPECT_TRUE(AllZero(v.flange_pose) && AllZero(v.tcp_pose));
  for (const auto* arr : {&v.tcp_twist, &v.tcp_wrench, &v.tcp_wrench_local, &v.raw_tcp_wrench,
                          &v.raw_tcp_wrench_local, &v.raw_ft_sensor}) {
    EXPECT_TRUE(AllZero(*arr));
  }
}

TEST(DataDefaults, PlanPrimitiveAndTypedValuesAreEmpty) {
  const auto plan = DefaultInitialisedOverGarbage<zmt::PlanInfo>();
  for (const auto* text : {&plan.pt_name, &plan.node_name, &plan.node_path,
                           &plan.node_path_time_period, &plan.node_path_number,
                           &plan.assigned_plan_name}) {
    EXPECT_TRUE(text->empty());
  }
  // velocity_scale must default to 0.0, not 1.0.
  EXPECT_EQ(plan.velocity_scale, 0.0);
  EXPECT_EQ(Stored(plan.waiting_for_step), 0);

  const auto jpos = DefaultInitialisedOverGarbage<zmt::JPos>();
  EXPECT_TRUE(AllZero(jpos.q_m) && AllZero(jpos.q_e));

  const auto coord = DefaultInitialisedOverGarbage<zmt::Coord>();
  EXPECT_TRUE(AllZero(coord.position) && AllZero(coord.orientation) && AllZero(coord.ref_q_m) &&
              AllZero(coord.ref_q_e));
  EXPECT_TRUE(coord.ref_frame[0].empty() && coord.ref_frame[1].empty());

  const auto args = DefaultInitialisedOverGarbage<zmt::PrimitiveArgs>();
  EXPECT_TRUE(args.pt_name.empty() && args.input_params.empty());
  const auto states = DefaultInitialisedOverGarbage<zmt::PrimitiveStates>();
  EXPECT_TRUE(states.pt_name.empty() && states.names_and_values.empty());

  // A default-constructed variant holds its first alternative, value-initialised, so DataValue
  // starts as the int 0; reordering the alternatives would change this.
  const zmt::DataValue value;
  ASSERT_EQ(value.index(), 0u);
  EXPECT_EQ(std::get<int>(value), 0);
}

TEST(DataDefaults, CommandsHaveTheirStatedDefaults) {
  const auto torque = DefaultInitialisedOverGarbage<zmt::RtJointTorqueCmd>();
  EXPECT_TRUE(torque.tau_d.empty());
  // Both flags default to true, so the stored byte must be exactly 1.
  EXPECT_EQ(Stored(torque.enable_gravity_comp), 1);
  EXPECT_EQ(Stored(torque.enable_soft_limits), 1);

  const auto rt_pos = DefaultInitialisedOverGarbage<zmt::RtJointPositionCmd>();
  EXPECT_TRUE(rt_pos.q_d.empty() && rt_pos.dq_d.empty() && rt_pos.ddq_d.empty());
  const auto nrt_pos = DefaultInitialisedOverGarbage<zmt::NrtJointPositionCmd>();
  EXPECT_TRUE(nrt_pos.q_d.empty() && nrt_pos.dq_d.empty() && nrt_pos.dq_max.empty() &&
              nrt_pos.ddq_max.empty());

  const auto rt_cart = DefaultInitialisedOverGarbage<zmt::RtCartesianCmd>();
  EXPECT_TRUE(AllZero(rt_cart.pose_d) && AllZero(rt_cart.wrench_d) && AllZero(rt_cart.twist_d) &&
              AllZero(rt_cart.acc_d));

  const auto nrt_cart = DefaultInitialisedOverGarbage<zmt::NrtCartesianCmd>();
  EXPECT_TRUE(AllZero(nrt_cart.pose_d) && AllZero(nrt_cart.wrench_d) &&
              AllZero(nrt_cart.twist_d));
  // The limits have nonzero defaults and are compared exactly, so changing any of them fails here.
  EXPECT_EQ(nrt_cart.max_linear_vel, 0.5);
  EXPECT_EQ(nrt_cart.max_angular_vel, 1.0);
  EXPECT_EQ(nrt_cart.max_linear_acc, 2.0);
  EXPECT_EQ(nrt_cart.max_angular_acc, 5.0);
}

TEST(DataDefaults, GripperToolSafetyAndEventAreZero) {
  const auto params = DefaultInitialisedOverGarbage<zmt::GripperParams>();
  EXPECT_TRUE(params.name.empty());
  for (double v : {params.min_width, params.max_width, params.min_vel, params.max_vel,
                   params.min_force, params.max_force}) {
    EXPECT_EQ(v, 0.0);
  }
  const auto gripper = DefaultInitialisedOverGarbage<zmt::GripperStates>();
  EXPECT_EQ(gripper.width, 0.0);
  EXPECT_EQ(gripper.force, 0.0);
  EXPECT_EQ(Stored(gripper.is_moving), 0);

  const auto tool = DefaultInitialisedOverGarbage<zmt::ToolParams>();
  EXPECT_EQ(tool.mass, 0.0);
  EXPECT_TRUE(AllZero(tool.CoM) && AllZero(tool.inertia) && AllZero(tool.tcp_location));

  const auto limits = DefaultInitialisedOverGarbage<zmt::SafetyLimits>();
  EXPECT_TRUE(limits.q_min.empty() && limits.q_max.empty() && limits.dq_max_normal.empty() &&
              limits.dq_max_reduced.empty());

  const auto event = DefaultInitialisedOverGarbage<zmt::RobotEvent>();
  EXPECT_EQ(event.level, zmt::RobotEvent::UNKNOWN);
  EXPECT_EQ(event.id, 0);
  EXPECT_TRUE(event.description.empty() && event.consequences.empty() &&
              event.probable_causes.empty() && event.recommended_actions.empty());
  // A zero count is the clock's epoch.
  EXPECT_EQ(event.timestamp.time_since_epoch().count(), 0);
}

// Each value picks its alternative by type: 7 the int, 0.5 the double, the explicitly built string
// the string; the vectors use parentheses, so (2) and (1) are element counts of default JPos and
// Coord values.
TEST(DataValue, AlternativesKeepTheirIndex) {
  const struct {
    zmt::DataValue value;
    std::size_t index;
  } cases[] = {
      {7, 0},
      {0.5, 1},
      {std::string("text"), 2},
      {zmt::JPos{}, 3},
      {zmt::Coord{}, 4},
      {std::vector<int>{1, 2}, 5},
      {std::vector<double>{1.5}, 6},
      {std::vector<std::string>{"a", "b"}, 7},
      {std::vector<zmt::JPos>(2), 8},
      {std::vector<zmt::Coord>(1), 9},
  };
  // index() is checked rather than the held value, so this pins the order of the alternatives.
  for (const auto& c : cases) EXPECT_EQ(c.value.index(), c.index);
}

TEST(DataShapes, JPosAndCoordAreMadeFromTheirFieldsInOrder) {
  // Aggregate initialisation fills members in declaration order: seven values for q_m, then six
  // for q_e.
  const zmt::JPos jpos{{1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13}};
  EXPECT_EQ(jpos.q_m[6], 7.0);
  EXPECT_EQ(jpos.q_e[0], 8.0);

  // The braces for ref_q_m and ref_q_e set only their first element and zero the rest, as the
  // check of ref_q_m[1] shows.
  const zmt::Coord coord{{1, 2, 3}, {4, 5, 6}, {"WORLD", "WORLD_ORIGIN"}, {7}, {8}};
  EXPECT_EQ(coord.position[2], 3.0);
  EXPECT_EQ(coord.orientation[0], 4.0);
  EXPECT_EQ(coord.ref_frame[1], "WORLD_ORIGIN");
  EXPECT_EQ(coord.ref_q_m[0], 7.0);
  EXPECT_EQ(coord.ref_q_m[1], 0.0);
  EXPECT_EQ(coord.ref_q_e[0], 8.0);
}
