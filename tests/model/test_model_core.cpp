// The loaded model's behaviour: loading and its refusals, the tool body, the
// queries' shapes and texts, and the state they leave.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "model/model_core.hpp"
#include "model/rbd/description_error.hpp"
#include "tests/model/arm_support.hpp"
#ifdef TALVORZMT_HAVE_MALLOC_COUNTER
#include "tests/support/malloc_counter.hpp"
#endif

namespace {

using Eigen::MatrixXd;
using Eigen::Vector3d;
using Eigen::VectorXd;
using model_test::ToStd;
using talvor::zmt_impl::ModelCore;
using talvor::zmt_impl::ModelSource;

// The order link_names reports for the bare arm. A tool body, when attached, comes last as "tool".
const std::vector<std::string> kArmLinks = {"base_link", "link1", "link2", "link3", "link4",
                                            "link5",     "link6", "link7", "flange"};

// The default tool name "Flange" attaches no tool body (see the tool-name test). Gravity here
// points down −z.
ModelSource ArmSource(const std::string& tool_name = "Flange") {
  ModelSource s;
  s.urdf = model_test::Arm7Urdf();
  s.dof = 7;
  s.tool_name = tool_name;
  s.gravity_vector = Vector3d(0, 0, -9.81);
  return s;
}

// A tool turned against the flange, its mass off every axis.
talvor::zmt::ToolParams OffsetTool() {
  talvor::zmt::ToolParams t;
  t.mass = 1.7;
  t.CoM = {0.012, -0.021, 0.064};
  t.inertia = {0.0031, 0.0027, 0.0019, 0.0002, -0.0004, 0.0003};
  const Eigen::Quaterniond turn =
      Eigen::AngleAxisd(0.6, Vector3d(0.3, -0.5, 0.8).normalized()) * Eigen::AngleAxisd(0.2, Vector3d::UnitX());
  // tcp_location is position then quaternion in the order w, x, y, z, the order the TCP test reads
  // it back in.
  t.tcp_location = {0.03, 0.015, 0.145, turn.w(), turn.x(), turn.y(), turn.z()};
  return t;
}

// Returns what() of any std::exception thrown, or "" when f returns normally.
template <typename F>
std::string ErrorText(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

class LoadedArm : public ::testing::Test {
 protected:
  // Each LoadedArm test starts from a freshly loaded bare arm.
  void SetUp() override { model_.Load(ArmSource()); }
  ModelCore model_;
  model_test::States states_{11};
};

TEST(ModelLoad, RefusalsCarryTheirTexts) {
  struct Case {
    const char* name;
    ModelSource source;
    std::string text;
  };
  ModelSource wrong_dof = ArmSource();
  wrong_dof.dof = 8;
  ModelSource ball = ArmSource();
  ball.urdf = R"(<robot name="r"><link name="a"/><link name="b"/><link name="c"/>
    <joint name="j1" type="ball"><parent link="a"/><child link="b"/></joint>
    <joint name="j2" type="revolute"><parent link="b"/><child link="c"/></joint></robot>)";
  // Four coordinates (three for the ball, one for the revolute joint), so the refusal is not the
  // dof one but the mapping one.
  ball.dof = 4;
  // Any tool other than "Flange" adds a joint whose parent is the link flange, which this URDF
  // lacks.
  ModelSource no_flange = ArmSource("Gripper");
  no_flange.urdf = R"(<robot name="r"><link name="a"/><link name="b"/>
    <joint name="j" type="revolute"><parent link="a"/><child link="b"/></joint></robot>)";
  no_flange.dof = 1;
  ModelSource bad_urdf = ArmSource();
  bad_urdf.urdf = "<robot name=\"r\"/>";
  const Case cases[] = {
      {"wrong dof", wrong_dof,
       "[talvor::zmt::Model] Incorrect robot degrees of freedom parsed from URDF: [7], expecting [8]"},
      {"ball joint", ball,
       "[talvor::zmt::Model] Failed to find mapping from generalized coordinates to dynamics engine's joint indices"},
      {"no flange for the tool", no_flange, "Joint [tool_joint] refers to unknown link [flange]"},
      {"malformed", bad_urdf, "URDF has no <link> element"},
  };
  for (const Case& c : cases) {
    ModelCore model;
    // A fresh ModelCore per case, so loaded() reports the state left by that case's failure alone.
    EXPECT_EQ(ErrorText([&] { model.Load(c.source); }), c.text) << c.name;
    EXPECT_FALSE(model.loaded()) << c.name;
  }
  ModelCore model;
  EXPECT_THROW(model.Load(wrong_dof), std::logic_error);
  EXPECT_THROW(model.Load(bad_urdf), talvor::zmt_impl::rbd::DescriptionError);
  // After only failed loads nothing is loaded, so queries refuse.
  EXPECT_EQ(ErrorText([&] { model.M(); }), "[talvor::zmt::Model] No model loaded");
}

TEST(ModelLoad, AFailingLoadKeepsThePreviousModelAndState) {
  ModelSource with_tool = ArmSource("Gripper");
  with_tool.tool = OffsetTool();
  ModelCore model;
  model.Load(with_tool);
  model.Update(std::vector<double>(7, 0.3), std::vector<double>(7, 0.5));
  const MatrixXd pose = model.T("tool").matrix();
  const MatrixXd coriolis = model.C();
  ModelSource wrong_dof = ArmSource();
  wrong_dof.dof = 6;
  ModelSource broken = ArmSource();
  // Truncated halfway, so the XML itself fails rather than the model checks.
  broken.urdf.resize(broken.urdf.size() / 2);
  for (const ModelSource& s : {wrong_dof, broken}) {
    EXPECT_ANY_THROW(model.Load(s));
    EXPECT_EQ(model.link_names().back(), "tool");
    // Exact equality: a failed load must leave the tool, the poses and the velocities exactly as
    // they were.
    EXPECT_EQ(model.T("tool").matrix(), pose);
    EXPECT_EQ(model.C(), coriolis);
  }
}

TEST(ModelLoad, ReloadingWithAnotherToolStartsAfreshWithThatTool) {
  ModelCore model;
  model.Load(ArmSource());
  model.Update(std::vector<double>(7, 0.2), std::vector<double>(7, 0.1));
  ModelCore reference;
  reference.Load(ArmSource());
  // A bare arm never updated sits at q = 0 and dq = 0, the state a reload returns to.
  const MatrixXd bare_mass = reference.M();  // at q = 0
  ModelSource with_tool = ArmSource("Gripper");
  with_tool.tool = OffsetTool();
  model.Load(with_tool);
  EXPECT_EQ(model.link_names().back(), "tool");
  EXPECT_TRUE(model.c().isZero(0.0)) << "velocities are zero again";
  EXPECT_GT((model.M() - bare_mass).cwiseAbs().maxCoeff(), 1e-3) << "the tool's mass is in";
  model.Load(ArmSource());
  EXPECT_EQ(model.link_names(), kArmLinks);
  // Bit-identical to a fresh load, so nothing of the tool or of the earlier Update remains.
  EXPECT_EQ(model.M(), bare_mass);
}

TEST(ModelLoad, ToolBodyIsAddedUnlessTheToolIsNamedExactlyFlange) {
  struct Case {
    const char* tool_name;
    bool attached;
  };
  // Only the exact text "Flange" means no tool: case and a trailing space both count.
  for (const Case& c : {Case{"Flange", false}, Case{"flange", true}, Case{"Flange ", true}, Case{"Gripper", true}}) {
    ModelCore model;
    model.Load(ArmSource(c.tool_name));  // a tool with zero mass at the flange origin
    std::vector<std::string> expected = kArmLinks;
    if (c.attached) {
      expected.push_back("tool");
    }
    EXPECT_EQ(model.link_names(), expected) << c.tool_name;
    EXPECT_EQ(model.joint_names(),
              (std::vector<std::string>{"joint1", "joint2", "joint3", "joint4", "joint5", "joint6", "joint7"}));
  }
}

TEST(ModelLoad, PosesAreComputedRightAfterLoading) {
  ModelCore model;
  model.Load(ArmSource());
  const MatrixXd before_update = model.T("flange").matrix();
  // Poses exist right after Load without any Update; at the zero configuration the flange is more
  // than 0.9 above the base.
  EXPECT_GT(before_update(2, 3), 0.9) << "the flange stands above the base";
  model.Update(std::vector<double>(7, 0.0), std::vector<double>(7, 0.0));
  EXPECT_EQ(model.T("flange").matrix(), before_update);
}

TEST_F(LoadedArm, UpdateRefusesWrongSizesPositionsFirstAndKeepsTheState) {
  model_.Update(ToStd(states_.Positions(7)), ToStd(states_.Velocities(7)));
  const MatrixXd pose = model_.T("link7").matrix();
  const VectorXd bias = model_.c();
  const std::string positions =
      "[talvor::zmt::Model::Update] Size of input vector [positions] does not match robot DoF";
  const std::string velocities =
      "[talvor::zmt::Model::Update] Size of input vector [velocities] does not match robot DoF";
  struct Case {
    std::size_t positions, velocities;
    std::string text;
  };
  // Positions are checked before velocities: {6, 7} and {6, 6} both report positions, and only a
  // correct position size reaches the velocity check.
  for (const Case& c : {Case{6, 6, positions}, Case{6, 7, positions}, Case{8, 7, positions}, Case{7, 8, velocities},
                        Case{7, 0, velocities}}) {
    EXPECT_EQ(ErrorText([&] {
                model_.Update(std::vector<double>(c.positions, 1.0), std::vector<double>(c.velocities, 1.0));
              }),
              c.text);
    EXPECT_EQ(model_.T("link7").matrix(), pose);
    EXPECT_EQ(model_.c(), bias);
  }
}

TEST_F(LoadedArm, UnknownLinksAreRefusedByEachQuery) {
  // Names are matched exactly: case matters, a trailing space matters, "tool" is absent while the
  // tool is "Flange", and the empty name is refused too. The text embeds the name verbatim.
  for (const std::string& name : {std::string("Link7"), std::string("tool"), std::string(""), std::string("link7 ")}) {
    EXPECT_EQ(ErrorText([&] { model_.J(name); }),
              "[talvor::zmt::Model::J] The specified link [" + name + "] does not exist");
    EXPECT_EQ(ErrorText([&] { model_.dJ(name); }),
              "[talvor::zmt::Model::dJ] The specified link [" + name + "] does not exist");
    EXPECT_EQ(ErrorText([&] { model_.T(name); }),
              "[talvor::zmt::Model::T] The specified link [" + name + "] does not exist");
  }
}

TEST_F(LoadedArm, ShapesAndZeroPatterns) {
  model_.Update(ToStd(states_.Positions(7)), ToStd(states_.Velocities(7)));
  EXPECT_EQ(model_.J("base_link"), MatrixXd::Zero(6, 7));
  EXPECT_EQ(model_.dJ("base_link"), MatrixXd::Zero(6, 7));
  const MatrixXd j7 = model_.J("link7");
  for (int i = 0; i < 7; ++i) {
    EXPECT_GT(j7.col(i).norm(), 0.1) << i;
  }
  // Column i belongs to joint i+1: joints 4–7 lie beyond link3, so their columns are exactly zero
  // for it.
  EXPECT_TRUE(model_.J("link3").rightCols(4).isZero(0.0));
  EXPECT_EQ(model_.M().rows(), 7);
  EXPECT_EQ(model_.C().cols(), 7);
  EXPECT_EQ(model_.g().size(), 7);
  EXPECT_EQ(model_.c().size(), 7);
}

TEST_F(LoadedArm, QueriesLeaveTheStateAsTheyFoundIt) {
  model_.Update(ToStd(states_.Positions(7)), ToStd(states_.Velocities(7)));
  const MatrixXd jdot = model_.dJ("flange");
  const VectorXd bias = model_.c();
  const VectorXd gravity = model_.g();
  EXPECT_EQ(model_.g(), gravity);
  EXPECT_EQ(model_.dJ("flange"), jdot);
  EXPECT_EQ(model_.c(), bias);
  // A non-zero bias, so the equality checks above do not compare zero with zero.
  EXPECT_GT(bias.norm(), 0.0);
}

TEST(ModelGravity, ZeroGravityGivesZeroTorquesAndTheVectorScalesThem) {
  ModelSource s = ArmSource();
  ModelCore model;
  s.gravity_vector = Vector3d::Zero();
  model.Load(s);
  model.Update(std::vector<double>(7, 0.4), std::vector<double>(7, 0.0));
  EXPECT_TRUE(model.g().isZero(0.0));
  ModelCore earth, heavy;
  earth.Load(ArmSource());
  s.gravity_vector = Vector3d(0, 0, -2 * 9.81);
  heavy.Load(s);
  for (ModelCore* m : {&earth, &heavy}) {
    m->Update(std::vector<double>(7, 0.4), std::vector<double>(7, 0.0));
  }
  // Gravity torques scale linearly with the vector: doubling it doubles them, to 1e-14 relative.
  EXPECT_TRUE(heavy.g().isApprox(2 * earth.g(), 1e-14));
  // Holding torques: the shoulder holds the outstretched arm up against -z.
  EXPECT_GT(earth.g().norm(), 1.0);
}

class ArmWithTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelSource s = ArmSource("Gripper");
    s.tool = OffsetTool();
    tool_.Load(s);
    bare_.Load(ArmSource());
  }
  // Keeps the two models in the same state, so their differences come from the tool alone.
  void Update(const VectorXd& q, const VectorXd& dq) {
    for (ModelCore* m : {&tool_, &bare_}) {
      m->Update(ToStd(q), ToStd(dq));
    }
  }
  ModelCore tool_, bare_;
  model_test::States states_{5};
};

TEST_F(ArmWithTool, ToolFrameIsTheFlangeComposedWithTheTcp) {
  const auto& p = OffsetTool().tcp_location;
  Eigen::Isometry3d tcp = Eigen::Isometry3d::Identity();
  tcp.linear() = Eigen::Quaterniond(p[3], p[4], p[5], p[6]).toRotationMatrix();
  tcp.translation() = Vector3d(p[0], p[1], p[2]);
  for (int s = 0; s < 3; ++s) {
    Update(states_.Positions(7), states_.Velocities(7));
    // The tool frame must be the flange's pose composed on the right with the TCP transform.
    EXPECT_TRUE(tool_.T("tool").matrix().isApprox((tool_.T("flange") * tcp).matrix(), 1e-14));
  }
}

TEST_F(ArmWithTool, ToolMassAndInertiaAddToGravityAndMass) {
  const talvor::zmt::ToolParams t = OffsetTool();
  const Vector3d com_in_flange(t.CoM.data());
  Eigen::Matrix3d inertia;
  inertia << t.inertia[0], t.inertia[3], t.inertia[4], t.inertia[3], t.inertia[1], t.inertia[5], t.inertia[4],
      t.inertia[5], t.inertia[2];
  for (int s = 0; s < 3; ++s) {
    Update(states_.Positions(7), VectorXd::Zero(7));
    // The tool's mass sits at its CoM given in the flange frame; its inertia
    // is taken in the TCP axes as given.
    const Eigen::Isometry3d flange = bare_.T("flange");
    // The tool's centre of mass, offset from the flange origin and expressed in world axes.
    const Vector3d r = flange.linear() * com_in_flange;
    const MatrixXd j = bare_.J("flange");
    Eigen::Matrix3d r_cross;
    r_cross << 0, -r.z(), r.y(), r.z(), 0, -r.x(), -r.y(), r.x(), 0;
    // Velocity of that point: v + ω × r = Jv − [r]× Jω.
    const MatrixXd j_com = j.topRows(3) - r_cross * j.bottomRows(3);
    const Eigen::Matrix3d rotation = tool_.T("tool").linear();
    const MatrixXd expected_m =
        bare_.M() + t.mass * j_com.transpose() * j_com +
        j.bottomRows(3).transpose() * rotation * inertia * rotation.transpose() * j.bottomRows(3);
    EXPECT_TRUE(tool_.M().isApprox(expected_m, 1e-12)) << tool_.M() - expected_m;
    // The holding torque of the tool's weight, m Jcomᵀ (0, 0, 9.81), against gravity along −z.
    const VectorXd expected_g = bare_.g() + t.mass * j_com.transpose() * Vector3d(0, 0, 9.81);
    EXPECT_TRUE(tool_.g().isApprox(expected_g, 1e-12)) << (tool_.g() - expected_g).transpose();
  }
}

#ifdef TALVORZMT_HAVE_MALLOC_COUNTER
TEST_F(LoadedArm, QueriesAllocateOnlyTheirResult) {
  const std::vector<double> q = ToStd(states_.Positions(7));
  const std::vector<double> dq = ToStd(states_.Velocities(7));
  const std::string link = "link7";
  struct Case {
    const char* name;
    std::function<void()> query;
    std::size_t allocations;
  };
  const Case cases[] = {
      {"Update", [&] { model_.Update(q, dq); }, 0},
      {"J", [&] { model_.J(link); }, 1},
      {"dJ", [&] { model_.dJ(link); }, 1},
      {"M", [&] { model_.M(); }, 1},
      {"C", [&] { model_.C(); }, 1},
      {"g", [&] { model_.g(); }, 1},
      {"c", [&] { model_.c(); }, 1},
      {"T", [&] { model_.T(link); }, 0},
  };
  for (const Case& c : cases) {
    // Each query runs with a fresh counter. Update and T must allocate nothing, and each other
    // query only its returned matrix or vector.
    testing_support::MallocCounter counter;
    c.query();
    EXPECT_EQ(counter.calls(), c.allocations) << c.name;
  }
}
#endif

}  // namespace
