// Model made from a Robot connected to the in-process simulated controller:
// what it asks the robot for, every refusal with its text, reloads that fail
// keeping the previous model, the queries answered by the robot, and template
// synchronisation with the robot's URDF. One controller and one robot serve
// the whole program; each case scripts the controller and undoes it.

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "client/procedure_id.hpp"
#include "model/model_core.hpp"
#include "sim/arm_description.hpp"
#include "tests/api/sim_robot.hpp"
#include "zmt/model.hpp"
#include "zmt/robot.hpp"

namespace {

namespace fs = std::filesystem;
namespace id = talvor::zmt_impl;
using talvor::sim::ControllerModel;
using talvor::sim::DataAction;
using talvor::sim::ProductAction;
using talvor::sim::SimController;
using talvor::test_support::EditStreamAndWait;
using talvor::test_support::ProceduresOf;
using talvor::zmt::JointGroup;
using talvor::zmt::Model;
using talvor::zmt::Robot;
using Stream = talvor_qbx_msgs::msg::AllBasicStreamData;

// The controller serves the URDF under this serial plus ".urdf".
const std::string kSerial = "Arvel4-731";
const Eigen::Vector3d kEarth(0, 0, -9.81);
const std::vector<std::string> kArmLinks = {"base_link", "link1", "link2", "link3", "link4",
                                            "link5",     "link6", "link7", "flange"};

// The bytes the simulated controller serves, as text, for building reference models.
std::string ArmUrdf() {
  const std::vector<std::uint8_t> bytes = talvor::sim::ArmDescription();
  return {bytes.begin(), bytes.end()};
}

std::vector<std::string> WithTool(std::vector<std::string> links) {
  links.push_back("tool");
  return links;
}

// What `call` throws: its type and text ("" when it returns).
struct Thrown {
  std::string type;
  std::string text;
};
// Catch clauses run in order, so std::invalid_argument is tried before its base std::logic_error.
// Other exceptions report typeid's implementation-defined name.
Thrown Catch(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::invalid_argument& e) {
    return {"invalid_argument", e.what()};
  } catch (const std::logic_error& e) {
    return {"logic_error", e.what()};
  } catch (const std::runtime_error& e) {
    return {"runtime_error", e.what()};
  } catch (const std::exception& e) {
    return {typeid(e).name(), e.what()};
  }
  return {};
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Opening without append truncates, so each write replaces the whole file.
void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class ModelOnRobot : public ::testing::Test {
 protected:
  // One simulated controller and one robot are shared by every test in the suite. They are
  // released from their owners into raw statics and deleted in TearDownTestSuite, robot first.
  static void SetUpTestSuite() {
    sim_ = talvor::test_support::StartSim(kSerial).release();
    robot_ = talvor::test_support::ConnectRobot(kSerial).release();
    // Keeps the stream as first served, so contact tests can start from it and restore it.
    sim_->EditStream([](Stream& s) { healthy_ = s; });
  }
  static void TearDownTestSuite() {
    delete robot_;
    delete sim_;
  }
  void SetUp() override {
    sim_->ClearScripts();
    sim_->ClearRecords();
    // The process id keeps the directories of concurrent runs apart.
    dir_ = fs::temp_directory_path() / ("model_on_robot_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    sim_->ClearScripts();
    // Undoes what tests change on the controller: the active tool and the served URDF file.
    sim_->WithModel([](ControllerModel& m) {
      m.current_tool = "Flange";
      m.urdf_files[kSerial + ".urdf"] = talvor::sim::ArmDescription();
    });
    // The error_code overload of remove_all reports failure through `ignored` instead of throwing
    // from TearDown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  static void ServeUrdf(const std::string& text) {
    sim_->WithModel([&](ControllerModel& m) { m.urdf_files[kSerial + ".urdf"] = {text.begin(), text.end()}; });
  }
  static void Refuse(std::uint16_t procedure) {
    ProductAction refuse;
    refuse.success = false;
    sim_->Script(procedure, refuse, 0);
  }

  static SimController* sim_;
  static Robot* robot_;
  static Stream healthy_;
  fs::path dir_;
};

SimController* ModelOnRobot::sim_ = nullptr;
Robot* ModelOnRobot::robot_ = nullptr;
Stream ModelOnRobot::healthy_;

// ---- Construction and reload

TEST_F(ModelOnRobot, AsksForTheActiveToolThenTheUrdfNamedAfterTheSerialNumber) {
  Model model(*robot_, kEarth);
  // Exactly two requests, tool parameters first and then the URDF, and nothing else.
  EXPECT_EQ(ProceduresOf(sim_->Requests()), (std::vector<int>{id::GET_CURRENT_TOOL_PARAMS, id::DOWNLOAD_URDF}));
  const auto tool = sim_->Requests(id::GET_CURRENT_TOOL_PARAMS);
  ASSERT_EQ(tool.size(), 1U);
  EXPECT_EQ(tool[0].request.tool_params.name, "");
  const auto urdf = sim_->Requests(id::DOWNLOAD_URDF);
  ASSERT_EQ(urdf.size(), 1U);
  EXPECT_EQ(urdf[0].request.string_args, std::vector<std::string>{kSerial + ".urdf"});

  EXPECT_EQ(model.link_names(), kArmLinks);  // active tool "Flange": no tool body
  EXPECT_EQ(model.joint_names(),
            (std::vector<std::string>{"joint1", "joint2", "joint3", "joint4", "joint5", "joint6", "joint7"}));
}

TEST_F(ModelOnRobot, AnswersAsTheServedDescriptionWithTheGivenGravity) {
  Model model(*robot_, kEarth);
  talvor::zmt_impl::ModelCore reference;
  // Fields in order: URDF text, dof, tool name, tool (empty braces) and gravity. The reference
  // loads the same bytes directly.
  reference.Load({ArmUrdf(), 7, "Flange", {}, kEarth});
  // Right after loading: the zero configuration.
  EXPECT_TRUE(model.T("flange").isApprox(reference.T("flange"), 0.0));
  EXPECT_GT(model.g().norm(), 1.0);

  const std::vector<double> q = {0.3, -0.7, 0.2, -1.4, 0.5, 0.9, -0.1};
  const std::vector<double> dq = {0.4, 0.1, -0.3, 0.2, -0.6, 0.5, 0.7};
  model.Update(q, dq);
  reference.Update(q, dq);
  EXPECT_EQ(model.J("link7"), reference.J("link7"));
  EXPECT_EQ(model.dJ("link5"), reference.dJ("link5"));
  EXPECT_EQ(model.M(), reference.M());
  EXPECT_EQ(model.C(), reference.C());
  EXPECT_EQ(model.g(), reference.g());
  EXPECT_EQ(model.c(), reference.c());
  EXPECT_TRUE(model.T("flange").isApprox(reference.T("flange"), 0.0));

  // A second model on the same robot, with zero gravity, loads its own copy.
  Model weightless(*robot_, Eigen::Vector3d::Zero());
  weightless.Update(q, dq);
  EXPECT_EQ(weightless.g(), Eigen::VectorXd::Zero(7));
}

TEST_F(ModelOnRobot, TheRobotsActiveToolIsAttachedAtItsTcpAndTakenInByReload) {
  Model model(*robot_, kEarth);
  model.Update(std::vector<double>(7, 0.2), std::vector<double>(7, 0.0));
  const Eigen::MatrixXd bare_mass = model.M();

  zmt_msgs::msg::ToolParams gripper;
  gripper.name = "Gripper";
  gripper.mass = 1.5F;
  gripper.CoM = {0.01F, 0.0F, 0.06F};
  gripper.inertia = {0.002F, 0.002F, 0.001F, 0, 0, 0};
  // Quaternion w, x, y, z with w = z ≈ √½, so a 90° turn about z.
  gripper.tcp_location = {0.0F, 0.0F, 0.12F, 0.70710678F, 0.0F, 0.0F, 0.70710678F};  // 90 deg about z
  sim_->WithModel([&](ControllerModel& m) {
    m.tools["Gripper"] = gripper;
    m.current_tool = "Gripper";
  });
  model.Reload();
  EXPECT_EQ(model.link_names(), WithTool(kArmLinks));
  EXPECT_EQ(model.joint_names().size(), 7U);
  // Zero state again after the reload; the tool frame is the flange's composed with the TCP.
  const Eigen::Isometry3d flange = model.T("flange");
  const Eigen::Isometry3d tool = model.T("tool");
  Eigen::Isometry3d tcp = Eigen::Isometry3d::Identity();
  tcp.translation() = Eigen::Vector3d(0, 0, 0.12);
  // The floats are only close to unit length, so the reference is normalised, and the comparison
  // allows 1e-6.
  tcp.linear() = Eigen::Quaterniond(0.70710678F, 0, 0, 0.70710678F).normalized().toRotationMatrix();
  EXPECT_TRUE(tool.isApprox(flange * tcp, 1e-6));
  model.Update(std::vector<double>(7, 0.2), std::vector<double>(7, 0.0));
  EXPECT_GT((model.M() - bare_mass).norm(), 1e-3);

  // A tool named "flange" (other case) is still a tool; "Flange" is none.
  sim_->WithModel([&](ControllerModel& m) {
    // Only the lower-case name differs from "Flange", and it still counts as a tool.
    gripper.name = "flange";
    m.tools["flange"] = gripper;
    m.current_tool = "flange";
  });
  model.Reload();
  EXPECT_EQ(model.link_names(), WithTool(kArmLinks));
  sim_->WithModel([](ControllerModel& m) { m.current_tool = "Flange"; });
  model.Reload();
  EXPECT_EQ(model.link_names(), kArmLinks);
}

struct LoadFailure {
  const char* name;
  std::function<void()> arrange;  // breaks one step of the load on the controller
  const char* type;
  std::string text;
};

TEST_F(ModelOnRobot, FailedLoadsRefuseConstructionAndReloadKeepsThePreviousModel) {
  const std::string two_joints =
      "<robot name='short'><link name='a'/><link name='b'/><link name='c'/>"
      "<joint name='j1' type='revolute'><parent link='a'/><child link='b'/><axis xyz='0 0 1'/></joint>"
      "<joint name='j2' type='prismatic'><parent link='b'/><child link='c'/><axis xyz='1 0 0'/></joint></robot>";
  const std::vector<LoadFailure> cases = {
      {"tool refused", [] { Refuse(id::GET_CURRENT_TOOL_PARAMS); }, "runtime_error",
       "[talvor::zmt::Model] Failed to sync tool model data from server"},
      {"URDF refused", [] { Refuse(id::DOWNLOAD_URDF); }, "runtime_error",
       "[talvor::zmt::Model] Failed to sync robot model data from server"},
      {"URDF missing", [] { sim_->WithModel([](ControllerModel& m) { m.urdf_files.erase(kSerial + ".urdf"); }); },
       "runtime_error", "[talvor::zmt::Model] Failed to sync robot model data from server"},
      {"URDF with 2 joints", [&] { ServeUrdf(two_joints); }, "logic_error",
       "[talvor::zmt::Model] Incorrect robot degrees of freedom parsed from URDF: [2], expecting [7]"},
      {"tool on an arm without flange",
       [] {
         std::string urdf = ArmUrdf();
         // Replaces every quoted "flange" (8 characters with the quotes) by "hand". Each search
         // restarts from the front, which terminates because each replacement removes one
         // occurrence.
         for (auto at = urdf.find("\"flange\""); at != std::string::npos; at = urdf.find("\"flange\"")) {
           urdf.replace(at, 8, "\"hand\"");
         }
         ServeUrdf(urdf);
         sim_->WithModel([](ControllerModel& m) {
           zmt_msgs::msg::ToolParams probe;
           probe.name = "Probe";
           // Identity TCP: the probe only has to force a tool joint onto the now-missing flange.
           probe.tcp_location = {0, 0, 0, 1, 0, 0, 0};
           m.tools["Probe"] = probe;
           m.current_tool = "Probe";
         });
       },
       "invalid_argument", "Joint [tool_joint] refers to unknown link [flange]"},
      {"malformed URDF", [] { ServeUrdf("<robot name='x'><link/></robot>"); }, "invalid_argument",
       "URDF has a <link> without a name"},
  };
  const std::vector<double> q = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
  for (const LoadFailure& c : cases) {
    SCOPED_TRACE(c.name);
    Model model(*robot_, kEarth);
    // A non-zero state, so a reload that reset or changed it would show in the pose or the bias.
    model.Update(q, std::vector<double>(7, 0.5));
    const Eigen::Isometry3d before = model.T("link7");
    const Eigen::VectorXd bias = model.c();

    // Breaks the controller only after the healthy model is built, so the construction below and
    // the reload meet the same failure.
    c.arrange();
    const Thrown constructed = Catch([] { Model refused(*robot_, kEarth); });
    EXPECT_EQ(constructed.type, c.type);
    EXPECT_EQ(constructed.text, c.text);
    const Thrown reloaded = Catch([&] { model.Reload(); });
    EXPECT_EQ(reloaded.type, c.type);
    EXPECT_EQ(reloaded.text, c.text);
    // The previous model and its state stay whole.
    EXPECT_EQ(model.link_names(), kArmLinks);
    EXPECT_TRUE(model.T("link7").isApprox(before, 0.0));
    EXPECT_EQ(model.c(), bias);
    // Every case runs inside one test, so the controller and the directory are reset by hand
    // before the next case.
    TearDown();
    SetUp();
  }
}

// ---- Queries answered by the robot

TEST_F(ModelOnRobot, ReachabilityCarriesFlagPoseAndSeedAndReturnsTheReply) {
  Model model(*robot_, kEarth);
  // Construction made requests of its own; clearing them leaves only the reachability call.
  sim_->ClearRecords();
  const std::array<double, 7> pose = {0.4, -0.1, 0.5, 0.0, 1.0, 0.0, 0.0};
  const std::vector<double> seed = {0.5, -0.25, 0.125, -1.5, 0.75, 1.0, -0.5};

  const auto reached = model.reachable(pose, seed, true);
  EXPECT_TRUE(reached.first);
  EXPECT_EQ(reached.second, seed);  // the sim answers with the seed
  const auto sent = sim_->Requests(id::GET_REACHABILITY);
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].request.int_args, std::vector<std::int32_t>{1});
  // Pose first (seven values), then the seed, all sent as floats. The flag goes separately as the
  // integer 1 or 0.
  EXPECT_EQ(sent[0].request.float_args,
            (std::vector<float>{0.4F, -0.1F, 0.5F, 0, 1, 0, 0, 0.5F, -0.25F, 0.125F, -1.5F, 0.75F, 1, -0.5F}));

  ProductAction unreachable;
  // Edits the reply so its integer reads 0, which the model reports as unreachable while still
  // returning the seed.
  unreachable.edit = [](zmt_msgs::msg::RPCReply& r) { r.int_container = {0}; };
  sim_->Script(id::GET_REACHABILITY, unreachable);
  const auto refused = model.reachable(pose, seed, false);
  EXPECT_FALSE(refused.first);
  EXPECT_EQ(refused.second, seed);
  EXPECT_EQ(sim_->Requests(id::GET_REACHABILITY).back().request.int_args, std::vector<std::int32_t>{0});
}

TEST_F(ModelOnRobot, ReachabilityRefusals) {
  Model model(*robot_, kEarth);
  const std::array<double, 7> pose = {0.4, 0, 0.5, 1, 0, 0, 0};
  const std::vector<double> seed(7, 0.1);
  const std::string no_reply = "[talvor::zmt::Model::reachable] No reply from the robot";
  struct Case {
    const char* name;
    std::vector<double> seed;
    std::function<void()> arrange;
    const char* type;
    std::string text;
    std::size_t sent;
  };
  ProductAction short_reply;
  short_reply.edit = [](zmt_msgs::msg::RPCReply& r) { r.float_container.pop_back(); };
  ProductAction two_ints;
  two_ints.edit = [](zmt_msgs::msg::RPCReply& r) { r.int_container = {1, 1}; };
  // A seed of the wrong size is refused before any request (0 sent). A refusal, one float missing
  // or two integers in the reply all give the same "No reply" text after one request.
  const std::vector<Case> cases = {
      {"seed of DoF-1", std::vector<double>(6, 0.1), [] {}, "invalid_argument",
       "[talvor::zmt::Model::reachable] Size of input vector [seed_positions] does not match robot DoF", 0},
      {"seed of DoF+1", std::vector<double>(8, 0.1), [] {}, "invalid_argument",
       "[talvor::zmt::Model::reachable] Size of input vector [seed_positions] does not match robot DoF", 0},
      {"refused", seed, [] { Refuse(id::GET_REACHABILITY); }, "runtime_error", no_reply, 1},
      {"one float short", seed, [&] { sim_->Script(id::GET_REACHABILITY, short_reply); }, "runtime_error", no_reply, 1},
      {"two integers", seed, [&] { sim_->Script(id::GET_REACHABILITY, two_ints); }, "runtime_error", no_reply, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->ClearScripts();
    sim_->ClearRecords();
    c.arrange();
    const Thrown thrown = Catch([&] { model.reachable(pose, c.seed, true); });
    EXPECT_EQ(thrown.type, c.type);
    EXPECT_EQ(thrown.text, c.text);
    EXPECT_EQ(sim_->Requests(id::GET_REACHABILITY).size(), c.sent);
  }
}

TEST_F(ModelOnRobot, ConfigurationScoreMapsTheThirdValueOfEachManipulabilityTriple) {
  Model model(*robot_, kEarth);
  struct Case {
    std::array<float, 8> reply;
    double first, second;
  };
  const float nan = std::nanf("");
  const std::vector<Case> cases = {
      {{9, 9, 9, 9, 0.15F, 9, 9, 0.5F}, ((0.15F - 0.15) / 0.07) * 60 + 40, ((0.5F - 0.3) / 0.45) * 60 + 40},
      {{0, 0, 0, 0, 1.0F, 0, 0, 2.0F}, 100, 100},
      {{0, 0, 0, 0, -0.01F, 0, 0, 0.0F}, 0, 0},
      {{0, 0, 0, 0, nan, 0, 0, nan}, 0, 0},
  };
  for (const Case& c : cases) {
    sim_->WithModel([&](ControllerModel& m) { m.manipulability = c.reply; });
    sim_->ClearRecords();
    const auto scores = model.configuration_score();
    EXPECT_EQ(scores.first, c.first);
    EXPECT_EQ(scores.second, c.second);
    // One data request per call, for manipulability only.
    ASSERT_EQ(sim_->DataRequests().size(), 1U);
    EXPECT_EQ(sim_->DataRequests()[0].request_id, id::GET_MANIPULABILITY);
  }

  DataAction refuse;
  refuse.success = false;
  sim_->ScriptData(id::GET_MANIPULABILITY, refuse);
  const Thrown thrown = Catch([&] { model.configuration_score(); });
  EXPECT_EQ(thrown.type, "runtime_error");
  EXPECT_EQ(thrown.text, "[talvor::zmt::Model::configuration_score] No reply from the robot");
}

TEST_F(ModelOnRobot, ContactListsBecomeThreeVectorsPerGroupInGroupOrder) {
  Model model(*robot_, kEarth);
  // Publishes one joint group per list entry, taking the other fields from the healthy stream.
  // EditStreamAndWait returns once the robot has seen the edit.
  const auto publish = [](std::vector<std::uint16_t> groups, std::vector<std::vector<float>> forces,
                          std::vector<std::vector<float>> positions) {
    ASSERT_TRUE(EditStreamAndWait(*sim_, *robot_, [&](Stream& s) {
      s = healthy_;
      s.joint_groups = groups;
      s.joint_data.resize(groups.size(), healthy_.joint_data[0]);
      s.cartesian_data.resize(groups.size(), healthy_.cartesian_data[0]);
      for (std::size_t i = 0; i < groups.size(); ++i) {
        s.joint_data[i].link_contact_force = forces[i];
        s.joint_data[i].link_contact_pos = positions[i];
      }
    }));
  };
  using V = std::vector<Eigen::Vector3d>;
  // Groups 4 and 3 come in that order, but the map orders its keys, so ARM_1 (group 3) gets the
  // second lists. Flat lists of 3k floats become k vectors; an empty list gives none.
  publish({4, 3}, {{1, 2, 3, 4, 5, 6}, {}}, {{0.5F, 0.25F, 0.125F}, {7, 8, 9}});
  EXPECT_EQ(model.multi_contact_forces(),
            (std::map<JointGroup, V>{{JointGroup::ARM_1, V{}}, {JointGroup::ARM_2, V{{1, 2, 3}, {4, 5, 6}}}}));
  EXPECT_EQ(model.multi_contact_positions(),
            (std::map<JointGroup, V>{{JointGroup::ARM_1, V{{7, 8, 9}}}, {JointGroup::ARM_2, V{{0.5, 0.25, 0.125}}}}));

  // Four floats and two floats are not multiples of three, so both queries refuse.
  publish({3}, {{1, 2, 3, 4}}, {{1, 2}});
  for (const auto& query : {std::function<void()>([&] { model.multi_contact_forces(); }),
                            std::function<void()>([&] { model.multi_contact_positions(); })}) {
    const Thrown thrown = Catch(query);
    EXPECT_EQ(thrown.type, "invalid_argument");
    EXPECT_EQ(thrown.text, "_StdVec1dTo2d: Input size must be a multiple of 3.");
  }
  publish({3}, {{}}, {{}});
  EXPECT_EQ(model.multi_contact_forces(), (std::map<JointGroup, V>{{JointGroup::ARM_1, V{}}}));
  // Restores the healthy stream for the tests that follow.
  ASSERT_TRUE(EditStreamAndWait(*sim_, *robot_, [](Stream& s) { s = healthy_; }));
}

// ---- Template synchronisation with the robot's URDF

TEST_F(ModelOnRobot, UrdfTemplateTakesTheRobotsJointOrigins) {
  Model model(*robot_, kEarth);
  const fs::path path = dir_ / "mine.urdf";
  WriteFile(path,
            "<?xml version=\"1.0\"?>\n<robot name=\"mine\">\n"
            "  <joint name=\"joint1\" type=\"revolute\"><origin xyz=\"1 1 1\" rpy=\"2 2 2\" keep=\"yes\"/></joint>\n"
            "  <joint name=\"joint9\" type=\"revolute\"><origin xyz=\"3 3 3\" rpy=\"4 4 4\"/></joint>\n"
            "</robot>\n");
  sim_->ClearRecords();
  // Joint1 exists on the robot and takes its origin while keeping the extra keep attribute. Joint9
  // does not, so it is left as written.
  model.SyncURDF(path.string());
  const auto downloads = sim_->Requests(id::DOWNLOAD_URDF);
  ASSERT_EQ(downloads.size(), 1U);
  EXPECT_EQ(downloads[0].request.string_args, std::vector<std::string>{kSerial + ".urdf"});
  const std::string synced = ReadFile(path);
  EXPECT_NE(synced.find("<origin xyz=\"0.0 0.0 0.155\" rpy=\"0 0 0\" keep=\"yes\"/>"), std::string::npos) << synced;
  EXPECT_NE(synced.find("<origin xyz=\"3 3 3\" rpy=\"4 4 4\"/>"), std::string::npos) << synced;
}

TEST_F(ModelOnRobot, YamlTemplateTakesTheListedJointsAsNumbers) {
  Model model(*robot_, kEarth);
  const fs::path path = dir_ / "kinematics.yaml";
  WriteFile(path, "kinematics:\n  joint1:\n    x: 5\n    note: kept\nother: 1\n");
  // Returns how many joints were written: one, since only joint1 is listed. Keys other than the
  // six numbers are kept.
  EXPECT_EQ(model.SyncKinematicsYAML(path.string()), 1U);
  const std::string synced = ReadFile(path);
  for (const char* expected : {"x: 0", "y: 0", "z: 0.155", "roll: 0", "pitch: 0", "yaw: 0", "note: kept", "other: 1"}) {
    EXPECT_NE(synced.find(expected), std::string::npos) << expected << "\n" << synced;
  }
  // Joints missing from the template are not added.
  EXPECT_EQ(synced.find("joint2"), std::string::npos);
}

TEST_F(ModelOnRobot, TemplateSyncRefusalsLeaveTheTemplateAsItWas) {
  Model model(*robot_, kEarth);
  const fs::path urdf = dir_ / "mine.urdf";
  const fs::path yaml = dir_ / "kinematics.yaml";
  const std::string urdf_text =
      "<robot name=\"mine\"><joint name=\"joint1\"><origin xyz=\"1 1 1\" rpy=\"2 2 2\"/>"
      "</joint></robot>\n";
  const std::string yaml_text = "kinematics:\n  joint1:\n    x: 5\n";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool yaml;
    const char* type;
    std::string text;
    std::size_t downloads;
  };
  const std::string missing = (dir_ / "absent.file").string();
  const std::vector<Case> cases = {
      {"URDF download refused", [] { Refuse(id::DOWNLOAD_URDF); }, false, "runtime_error",
       "[talvor::zmt::Model::SyncURDF] Failed to obtain URDF from server", 1},
      {"YAML download refused", [] { Refuse(id::DOWNLOAD_URDF); }, true, "runtime_error",
       "[talvor::zmt::Model::SyncKinematicsYAML] Failed to obtain URDF from server", 1},
      {"URDF served not XML", [] { ServeUrdf("<robot"); }, false, "runtime_error",
       "[talvor::zmt::Model::SyncURDF] Failed to parse the URDF obtained from server", 1},
      {"URDF served without robot", [] { ServeUrdf("<machine/>"); }, true, "runtime_error",
       "[talvor::zmt::Model::SyncKinematicsYAML] Failed to find <robot> element in URDF", 1},
      {"URDF served without robot", [] { ServeUrdf("<machine/>"); }, false, "runtime_error",
       "[talvor::zmt::Model::SyncURDF] Failed to find <robot> element in URDF", 1},
  };
  // Each case rewrites both templates and clears the records, so the byte-for-byte checks and the
  // download count belong to that case alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(urdf, urdf_text);
    WriteFile(yaml, yaml_text);
    sim_->ClearRecords();
    c.arrange();
    const Thrown thrown = Catch([&] {
      if (c.yaml) {
        model.SyncKinematicsYAML(yaml.string());
      } else {
        model.SyncURDF(urdf.string());
      }
    });
    EXPECT_EQ(thrown.type, c.type);
    EXPECT_EQ(thrown.text, c.text);
    EXPECT_EQ(sim_->Requests(id::DOWNLOAD_URDF).size(), c.downloads);
    EXPECT_EQ(ReadFile(urdf), urdf_text);
    EXPECT_EQ(ReadFile(yaml), yaml_text);
    TearDown();
    SetUp();
  }

  // A template that cannot be read costs no download.
  sim_->ClearRecords();
  // The template is read before the URDF download, so an unreadable template costs no request.
  EXPECT_EQ(Catch([&] { model.SyncURDF(missing); }).text,
            "[talvor::zmt::Model::SyncURDF] Failed to load template URDF at [" + missing + "]");
  EXPECT_EQ(Catch([&] { model.SyncKinematicsYAML(missing); }).text,
            "[talvor::zmt::Model::SyncKinematicsYAML] Failed to load template YAML at [" + missing + "]");
  EXPECT_TRUE(sim_->Requests(id::DOWNLOAD_URDF).empty());
}

// ---- Robots the model refuses or serves in part

TEST_F(ModelOnRobot, ALiteRobotServesTheModelButNotTheContactQueries) {
  // The second argument makes a lite connection: the model loads, but the contact queries refuse.
  const auto lite = talvor::test_support::ConnectRobot(kSerial, true);
  Model model(*lite, kEarth);
  EXPECT_EQ(model.link_names(), kArmLinks);
  const Thrown forces = Catch([&] { model.multi_contact_forces(); });
  EXPECT_EQ(forces.type, "logic_error");
  EXPECT_EQ(forces.text, "[talvor::zmt::Model::multi_contact_forces] Not available in lite instance");
  const Thrown positions = Catch([&] { model.multi_contact_positions(); });
  EXPECT_EQ(positions.text, "[talvor::zmt::Model::multi_contact_positions] Not available in lite instance");
}

TEST(ModelOnSkyloom, IsRefusedBeforeAnyRequest) {
  const std::string serial = "Skyloom-12";
  // A separate controller and robot for this test only. The robot is declared second, so it is
  // destroyed first.
  auto sim = talvor::test_support::StartSim(serial, 3);  // a three-joint family
  const auto robot = talvor::test_support::ConnectRobot(serial);
  sim->ClearRecords();
  const Thrown thrown = Catch([&] { Model model(*robot, kEarth); });
  EXPECT_EQ(thrown.type, "logic_error");
  EXPECT_EQ(thrown.text, "[talvor::zmt::Model] Skyloom is not supported");
  // Not a single request reaches the controller: the family is refused before the tool or the URDF
  // is asked for.
  EXPECT_TRUE(sim->Requests().empty());
}

}  // namespace
