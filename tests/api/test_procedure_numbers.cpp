// The procedure numbers on the wire. The controller tells its procedures
// apart by number alone, so each number is written here as the controller's
// catalogue lists it (not taken from the library's own table) and checked
// against what the simulated controller receives when the public method that
// uses it is called. One controller, one medical robot (the only model with
// brakes) and one object of each service serve the whole program.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "sim/arm_description.hpp"
#include "sim/tool_calibration.hpp"
#include "tests/api/robot_station.hpp"
#include "tests/support/file_bytes.hpp"
#include "zmt/device.hpp"
#include "zmt/file_io.hpp"
#include "zmt/maintenance.hpp"
#include "zmt/model.hpp"
#include "zmt/robot.hpp"
#include "zmt/safety.hpp"
#include "zmt/tool.hpp"
#include "zmt/work_coord.hpp"

namespace {

namespace fs = std::filesystem;
using talvor::sim::ControllerModel;
using talvor::test_support::kLoopback;
using talvor::test_support::ProceduresOf;
using talvor::test_support::Station;
using talvor::test_support::WaitUntil;
using talvor::test_support::WriteText;
using talvor::zmt::CoordType;
using talvor::zmt::JointGroup;
using talvor::zmt::Mode;
using talvor::zmt::Robot;
using talvor::zmt::ToolParams;

// The serial also names the description file in the simulated controller (kSerial + ".urdf") and
// the lite robot that two of the cases construct.
const std::string kSerial = "Arvel4M-1301";
// SetUpTestSuite sets this variable before any Services object exists.
const char* const kPasswordVariable = "TALVOR_ZMT_SAFETY_PASSWORD";
const std::string kPassword = "Nr-130";
constexpr auto kArm = JointGroup::ARM_1;
// It matches the DoF given to the Station and the length of every joint vector sent below.
constexpr std::size_t kDoF = 7;

// The arm's description with a collision mesh on its base, so that the mesh
// download has a file to ask for.
std::vector<std::uint8_t> DescriptionWithMesh() {
  // The arm's description is taken as bytes and edited as text.
  const std::vector<std::uint8_t> bytes = talvor::sim::ArmDescription();
  std::string text(bytes.begin(), bytes.end());
  const std::string base = "<link name=\"base_link\">";
  text.insert(text.find(base) + base.size(),
              "<collision><geometry><mesh filename=\"package://meshes/base.stl\"/></geometry></collision>");
  return {text.begin(), text.end()};
}

// A payload that Tool::Add and Tool::Update both accept: 0.5 for mass, six inertia values and
// seven TCP values.
ToolParams Payload() {
  ToolParams p;
  p.mass = 0.5;
  p.inertia = {1e-3, 1e-3, 1e-3, 0, 0, 0};
  p.tcp_location = {0, 0, 0.1, 1, 0, 0, 0};
  return p;
}

// The robot with one object of each service made from it, and a local
// directory holding the files that the uploads send.
struct Services {
  // The lambda edits the controller model before the station starts, giving each case something to
  // act on. Probe and Spare are copies of Flange, so Tool::Update and Tool::Remove have targets.
  // The work coordinates of the same names serve WorkCoord::Update and Remove. stored.traj and the
  // Stored project pair are there for the downloads.
  Station station{kSerial, kDoF, false, [](ControllerModel& m) {
                    m.urdf_files[kSerial + ".urdf"] = DescriptionWithMesh();
                    m.mesh_files["meshes/base.stl"] = {1, 2, 3};
                    m.global_variables = {"count = 1"};
                    m.primitive_states = {"primitiveName = Home", "reachedTarget = 0"};
                    m.tools["Probe"] = m.tools.at("Flange");
                    m.tools["Spare"] = m.tools.at("Flange");
                    m.work_coords["Probe"] = {0, 0, 0, 1, 0, 0, 0};
                    m.work_coords["Spare"] = {0, 0, 0, 1, 0, 0, 0};
                    m.traj_files["stored.traj"] = {'0', '\n'};
                    m.project_files["Stored.proj"] = {'p'};
                    m.project_files["Stored.plan"] = {'q'};
                  }};
  // Members are initialised in declaration order. station must therefore stay first, because robot
  // and every service below are built from it.
  Robot& robot = *station.robot;
  talvor::zmt::Device device{robot};
  talvor::zmt::FileIO files{robot};
  talvor::zmt::Maintenance maintenance{robot};
  // The safety service receives the same password that SetUpTestSuite puts in the environment.
  talvor::zmt::Safety safety{robot, kPassword};
  talvor::zmt::Tool tool{robot};
  talvor::zmt::WorkCoord coords{robot};
  talvor::zmt::Model model{robot, Eigen::Vector3d(0, 0, -9.81)};
  // This is assigned in the constructor body, after every service has been built.
  fs::path local;  // the uploads' sources; downloads are saved below it

  Services() {
    // mkdtemp overwrites the XXXXXX in place, which needs a writable array rather than a string
    // literal.
    char pattern[] = "/tmp/zmt_numbers_XXXXXX";
    local = ::mkdtemp(pattern);
    // One line of seven values, one per joint of kDoF, is what UploadTrajFile sends as
    // "sent.traj".
    WriteText(local / "sent.traj", "0 0 0 0 0 0 0\n");
    // UploadProject is given the Sent directory, which holds Sent.proj and Sent.plan.
    fs::create_directories(local / "Sent");
    WriteText(local / "Sent" / "Sent.proj", "project");
    WriteText(local / "Sent" / "Sent.plan", "plan");
  }
  ~Services() {
    // The error_code overload of remove_all reports failure through ec instead of throwing out of
    // the destructor.
    std::error_code ec;
    fs::remove_all(local, ec);
  }
};

// The product procedures and the data service number independently, so 2, 3 and 8 appear in both
// spaces with different meanings.
enum class Channel { kProduct, kDataService };

// One row per procedure number a public method is expected to send.
struct NumberCase {
  int number;       // as the controller's catalogue lists it
  Channel channel;  // the number space it belongs to
  const char* method;
  Mode mode;        // the controller's mode when the method is called
  std::function<void(Services&)> call;
};

constexpr Channel kProduct = Channel::kProduct;
constexpr Channel kData = Channel::kDataService;
constexpr Mode kIdle = Mode::IDLE;
constexpr Mode kPlan = Mode::NRT_PLAN_EXECUTION;
constexpr Mode kJoint = Mode::NRT_JOINT_IMPEDANCE;
constexpr Mode kCartesian = Mode::NRT_CARTESIAN_MOTION_FORCE;

// The table is built once and kept in a static. A number can appear under several methods and a
// method under several numbers: 5, 7, 34 and 41 recur, Robot::Robot sends both 3 and 6, and
// Device::params both 43 and 44. Each row checks only that its own number was among those
// received.
const std::vector<NumberCase>& Cases() {
  static const std::vector<NumberCase> cases = {
      // General and plan procedures.
      {1, kProduct, "Robot::Enable", kIdle, [](Services& s) { s.robot.Enable(); }},
      {2, kProduct, "Robot::ClearFault", kIdle, [](Services& s) { s.robot.ClearFault(0); }},
      {3, kProduct, "Robot::Robot", kIdle, [](Services&) { const Robot lite(kSerial, kLoopback, false, true); }},
      {5, kProduct, "Model::Reload", kIdle, [](Services& s) { s.model.Reload(); }},
      {5, kProduct, "FileIO::DownloadCollisionMesh", kIdle,
       [](Services& s) { s.files.DownloadCollisionMesh((s.local / "meshes-a").string()); }},
      {6, kProduct, "Robot::Robot", kIdle, [](Services&) { const Robot lite(kSerial, kLoopback, false, true); }},
      {7, kProduct, "Robot::SwitchMode", kIdle, [](Services& s) { s.robot.SwitchMode(Mode::NRT_JOINT_POSITION); }},
      {7, kProduct, "Robot::Stop", kPlan, [](Services& s) { s.robot.Stop(); }},
      {8, kProduct, "Robot::SetDigitalOutputs", kIdle, [](Services& s) { s.robot.SetDigitalOutputs({{0, true}}); }},
      {9, kProduct, "Robot::Brake", kIdle, [](Services& s) { s.robot.Brake(true, {kArm}); }},
      {10, kProduct, "Model::reachable", kIdle,
       [](Services& s) { s.model.reachable({0.4, 0, 0.4, 1, 0, 0, 0}, std::vector<double>(kDoF, 0.0), false); }},
      {11, kProduct, "Robot::global_variables", kIdle, [](Services& s) { s.robot.global_variables(); }},
      {12, kProduct, "Robot::SetGlobalVariables", kIdle, [](Services& s) { s.robot.SetGlobalVariables({{"count", 2}}); }},
      {13, kProduct, "Robot::LockExternalAxes", kIdle, [](Services& s) { s.robot.LockExternalAxes(true); }},
      {14, kProduct, "Robot::SyncWithPositioner", kIdle, [](Services& s) { s.robot.SyncWithPositioner(true); }},
      {20, kProduct, "Robot::SetVelocityScale", kPlan, [](Services& s) { s.robot.SetVelocityScale(50); }},
      {21, kProduct, "Robot::ExecutePrimitive", Mode::NRT_PRIMITIVE_EXECUTION,
       [](Services& s) { s.robot.ExecutePrimitive({{kArm, {"Home", {}}}}, false); }},
      {22, kProduct, "Robot::ExecutePlan", kPlan, [](Services& s) { s.robot.ExecutePlan("PLAN-Home", false, false); }},
      {23, kProduct, "Robot::plan_list", kIdle, [](Services& s) { s.robot.plan_list(); }},
      {24, kProduct, "Robot::PausePlan(true)", kPlan, [](Services& s) { s.robot.PausePlan(true); }},
      {25, kProduct, "Robot::PausePlan(false)", kPlan, [](Services& s) { s.robot.PausePlan(false); }},
      {26, kProduct, "Robot::StopPlan", kPlan, [](Services& s) { s.robot.StopPlan(); }},
      {27, kProduct, "Robot::SetBreakpointMode", kPlan, [](Services& s) { s.robot.SetBreakpointMode(false); }},
      {28, kProduct, "Robot::StepBreakpoint", kPlan, [](Services& s) { s.robot.StepBreakpoint(); }},
      // Tools, devices and work coordinates.
      {30, kProduct, "Tool::Add", kIdle, [](Services& s) { s.tool.Add("Added", Payload()); }},
      {31, kProduct, "Tool::Update", kIdle, [](Services& s) { s.tool.Update("Probe", Payload()); }},
      {32, kProduct, "Tool::Remove", kIdle, [](Services& s) { s.tool.Remove("Spare"); }},
      {33, kProduct, "Tool::Switch", kIdle, [](Services& s) { s.tool.Switch("Flange"); }},
      {34, kProduct, "Tool::name", kIdle, [](Services& s) { s.tool.name(); }},
      {34, kProduct, "Model::Reload", kIdle, [](Services& s) { s.model.Reload(); }},
      {35, kProduct, "Tool::params(name)", kIdle, [](Services& s) { s.tool.params("Flange"); }},
      {36, kProduct, "Tool::list", kIdle, [](Services& s) { s.tool.list(); }},
      {37, kProduct, "Tool::CalibratePayloadParams", kIdle,
       [](Services& s) {
         // The calibration blocks until its plan ends, so it runs on another thread while this one
         // drives the controller.
         auto run = std::async(std::launch::async, [&s] { return s.tool.CalibratePayloadParams(true); });
         // The plan runs; the calibration sees it run (it looks every 10 ms)
         // well before the controller ends it.
         WaitUntil([&s] { return s.robot.busy(); });
         // This waits at most 1 s and returns early only if the calibration has already ended,
         // which gives it time to see the plan running.
         run.wait_for(std::chrono::seconds(1));
         // This call is what ends the plan on the simulated controller.
         talvor::sim::FinishToolCalibration(*s.station.sim);
         // get rethrows any exception from the calibration, and the test's catch then records it
         // as a failed call.
         run.get();
       }},
      {40, kProduct, "Device::Device", kIdle, [](Services& s) { const talvor::zmt::Device another(s.robot); }},
      {41, kProduct, "Device::Enable", kIdle, [](Services& s) { s.device.Enable("Gripper-Sim"); }},
      {41, kProduct, "Device::Disable", kIdle, [](Services& s) { s.device.Disable("Gripper-Sim"); }},
      {42, kProduct, "Device::Command", kIdle,
       [](Services& s) {
         s.device.Enable("Gripper-Sim");  // the controller takes commands for an enabled device
         s.device.Command("Gripper-Sim", {{"isInit", true}});
       }},
      {43, kProduct, "Device::params", kIdle, [](Services& s) { s.device.params("Gripper-Sim"); }},
      {44, kProduct, "Device::params", kIdle, [](Services& s) { s.device.params("Gripper-Sim"); }},
      {45, kProduct, "Device::enabled", kIdle, [](Services& s) { s.device.enabled("Gripper-Sim"); }},
      {50, kProduct, "WorkCoord::Add", kIdle, [](Services& s) { s.coords.Add("Added", {0, 0, 0.1, 1, 0, 0, 0}); }},
      {51, kProduct, "WorkCoord::Update", kIdle, [](Services& s) { s.coords.Update("Probe", {0, 0, 0.2, 1, 0, 0, 0}); }},
      {52, kProduct, "WorkCoord::Remove", kIdle, [](Services& s) { s.coords.Remove("Spare"); }},
      {53, kProduct, "WorkCoord::pose", kIdle, [](Services& s) { s.coords.pose("WorldOrigin"); }},
      {54, kProduct, "WorkCoord::list", kIdle, [](Services& s) { s.coords.list(); }},
      // Files, motion settings, safety and maintenance.
      {60, kProduct, "FileIO::traj_files_list", kIdle, [](Services& s) { s.files.traj_files_list(); }},
      {61, kProduct, "FileIO::UploadTrajFile", kIdle,
       [](Services& s) { s.files.UploadTrajFile(s.local.string(), "sent.traj"); }},
      {62, kProduct, "FileIO::DownloadTrajFile", kIdle, [](Services& s) { s.files.DownloadTrajFile("stored.traj"); }},
      {63, kProduct, "FileIO::projects_list", kIdle, [](Services& s) { s.files.projects_list(); }},
      {64, kProduct, "FileIO::UploadProject", kIdle, [](Services& s) { s.files.UploadProject((s.local / "Sent").string()); }},
      {65, kProduct, "FileIO::DownloadProject", kIdle,
       [](Services& s) { s.files.DownloadProject("Stored", (s.local / "projects").string()); }},
      {66, kProduct, "FileIO::DownloadCollisionMesh", kIdle,
       [](Services& s) { s.files.DownloadCollisionMesh((s.local / "meshes-b").string()); }},
      {70, kProduct, "Robot::SetCartesianImpedance", kCartesian,
       [](Services& s) { s.robot.SetCartesianImpedance(kArm, {0, 0, 0, 0, 0, 0}); }},
      {71, kProduct, "Robot::SetJointImpedance", kJoint,
       [](Services& s) { s.robot.SetJointImpedance(kArm, std::vector<double>(kDoF, 0.0)); }},
      {72, kProduct, "Robot::SetMaxContactWrench", kCartesian,
       [](Services& s) { s.robot.SetMaxContactWrench(kArm, {1, 1, 1, 1, 1, 1}); }},
      {73, kProduct, "Robot::SetNullSpacePosture", kCartesian,
       [](Services& s) { s.robot.SetNullSpacePosture(kArm, s.robot.info().q_min); }},
      {74, kProduct, "Robot::SetNullSpaceObjectives", kCartesian,
       [](Services& s) { s.robot.SetNullSpaceObjectives(kArm, 0.5, 0.5, 0.5); }},
      {75, kProduct, "Robot::SetJointInertiaScale", kJoint,
       [](Services& s) { s.robot.SetJointInertiaScale(kArm, std::vector<double>(kDoF, 1.0)); }},
      {76, kProduct, "Robot::SetMaxContactTorque", kJoint,
       [](Services& s) { s.robot.SetMaxContactTorque(kArm, std::vector<double>(kDoF, 0.0)); }},
      {80, kProduct, "Robot::SetForceControlAxis", kCartesian,
       [](Services& s) { s.robot.SetForceControlAxis(kArm, {true, false, false, false, false, false}); }},
      {81, kProduct, "Robot::SetForceControlFrame", kCartesian,
       [](Services& s) { s.robot.SetForceControlFrame(kArm, CoordType::WORLD); }},
      {82, kProduct, "Robot::SetPassiveForceControl", kIdle, [](Services& s) { s.robot.SetPassiveForceControl(kArm, false); }},
      {100, kProduct, "Safety::SetJointPositionLimits", kIdle,
       [](Services& s) {
         // The defaults are sent back unchanged, so the limits pass any range check and leave the
         // controller as it was.
         const auto limits = s.safety.default_limits();
         s.safety.SetJointPositionLimits(limits.q_min, limits.q_max);
       }},
      {101, kProduct, "Safety::SetJointVelocityNormalLimits", kIdle,
       [](Services& s) { s.safety.SetJointVelocityNormalLimits(s.safety.default_limits().dq_max_normal); }},
      {102, kProduct, "Safety::SetJointVelocityReducedLimits", kIdle,
       [](Services& s) { s.safety.SetJointVelocityReducedLimits(s.safety.default_limits().dq_max_reduced); }},
      {103, kProduct, "Safety::SetJointOutputTorqueRegulator", kIdle,
       [](Services& s) { s.safety.SetJointOutputTorqueRegulator(1.3, 50); }},
      {110, kProduct, "Maintenance::CalibrateJointTorqueSensors", kIdle,
       [](Services& s) { s.maintenance.CalibrateJointTorqueSensors(kArm); }},
      // The data service: a number space of its own.
      {2, kData, "Robot::primitive_states", kIdle, [](Services& s) { s.robot.primitive_states(); }},
      {3, kData, "Robot::plan_info", kPlan, [](Services& s) { s.robot.plan_info(); }},
      {8, kData, "Model::configuration_score", kIdle, [](Services& s) { s.model.configuration_score(); }},
  };
  // Every caller receives the same static vector by reference.
  return cases;
}

// A single Services object lives from SetUpTestSuite to TearDownTestSuite, so all cases share one
// controller, one robot and one set of services.
class ProcedureNumbers : public ::testing::Test {
 protected:
  // The variable is overwritten if present (the last argument is 1) and is in place before
  // Services builds the safety service.
  static void SetUpTestSuite() {
    ::setenv(kPasswordVariable, kPassword.c_str(), 1);
    services_ = new Services();
  }
  static void TearDownTestSuite() { delete services_; }

  static Services* services_;
};

Services* ProcedureNumbers::services_ = nullptr;

// The numbers that the controller received on `channel` since its records were cleared.
std::vector<int> Received(const talvor::sim::SimController& sim, Channel channel) {
  // Product requests are reduced to procedure numbers by ProceduresOf, while data requests carry
  // their number in request_id.
  if (channel == Channel::kProduct) return ProceduresOf(sim.Requests());
  std::vector<int> numbers;
  for (const auto& r : sim.DataRequests()) numbers.push_back(r.request_id);
  return numbers;
}

// It joins the numbers with single spaces inside brackets: {5, 34} gives "[5 34]" and an empty
// list gives "[]".
std::string Listed(const std::vector<int>& numbers) {
  std::string text;
  for (const int n : numbers) text += (text.empty() ? "" : " ") + std::to_string(n);
  return "[" + text + "]";
}

TEST_F(ProcedureNumbers, EachMethodSendsItsProcedureAsTheCatalogueNumbersIt) {
  Services& s = *services_;
  for (const NumberCase& c : Cases()) {
    // Method and number appear on every failure, so rows that share a number stay distinguishable.
    SCOPED_TRACE(std::string(c.method) + ": procedure " + std::to_string(c.number));
    // Because the records are cleared here, received holds only what this row's call sent.
    s.station.SetMode(c.mode);  // also clears the records
    try {
      c.call(s);
    } catch (const std::exception& e) {
      // A failed call counts as a failure without stopping the loop, and its number is still
      // looked for, since the request may have reached the controller before the failure.
      ADD_FAILURE() << "the call failed: " << e.what();
    }
    const std::vector<int> received = Received(*s.station.sim, c.channel);
    // Only presence is checked: the call may also send other procedures, such as the mode switches
    // of SetMode.
    EXPECT_NE(std::find(received.begin(), received.end(), c.number), received.end())
        << "the controller received " << Listed(received);
  }
}

}  // namespace
