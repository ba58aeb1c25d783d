// The model against Orocos KDL's solvers on the same arm, KDL's chain read
// from the URDF by the test itself.

#include <gtest/gtest.h>

#include <kdl/chaindynparam.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainjnttojacdotsolver.hpp>
#include <kdl/chainjnttojacsolver.hpp>

#include "model/model_core.hpp"
#include "tests/model/arm_support.hpp"
#include "tests/model/kdl_chain.hpp"

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

class AgainstKdl : public ::testing::Test {
 protected:
  // The same arm and gravity as the KDL side below, and no tool body, so both describe the same
  // bodies.
  void SetUp() override {
    talvor::zmt_impl::ModelSource source;
    source.urdf = model_test::Arm7Urdf();
    source.dof = 7;
    source.tool_name = "Flange";
    source.gravity_vector = Eigen::Vector3d(0, 0, -9.81);
    model_.Load(source);
  }
  // Mirrors the state into KDL's arrays, so both sides are evaluated at identical q and dq.
  void Set(const VectorXd& q, const VectorXd& dq) {
    q_.data = q;
    dq_.data = dq;
    model_.Update(model_test::ToStd(q), model_test::ToStd(dq));
  }

  talvor::zmt_impl::ModelCore model_;
  // KDL's chain is read straight from the URDF text by the test's own reader, independent of the
  // model's parser.
  model_test::KdlArm arm_ = model_test::KdlChainFromUrdf(model_test::Arm7Urdf(), "flange");
  KDL::JntArray q_{7}, dq_{7};
  model_test::States states_{3};
  static constexpr int kStates = 10;
};

TEST_F(AgainstKdl, PosesAndJacobiansOfEveryLink) {
  KDL::ChainFkSolverPos_recursive fk(arm_.chain);
  KDL::ChainJntToJacSolver jac_solver(arm_.chain);
  KDL::ChainJntToJacDotSolver jac_dot_solver(arm_.chain);
  ASSERT_EQ(arm_.chain.getNrOfJoints(), 7u);
  for (int s = 0; s < kStates; ++s) {
    Set(states_.Positions(7), states_.Velocities(7));
    for (const auto& [link, segments] : arm_.segments_to) {
      KDL::Frame frame;
      // The segment count limits the solver to the chain up to that link. KDL reports failure with
      // a negative return, hence ASSERT_GE 0.
      ASSERT_GE(fk.JntToCart(q_, frame, static_cast<int>(segments)), 0);
      Eigen::Matrix4d expected = Eigen::Matrix4d::Identity();
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
          expected(r, c) = frame.M(r, c);
        }
        expected(r, 3) = frame.p(r);
      }
      EXPECT_LT((model_.T(link).matrix() - expected).cwiseAbs().maxCoeff(), 1e-14) << link;

      KDL::Jacobian jac(7), jac_dot(7);
      ASSERT_GE(jac_solver.JntToJac(q_, jac, static_cast<int>(segments)), 0);
      EXPECT_LT((model_.J(link) - jac.data).cwiseAbs().maxCoeff(), 1e-14) << link;
      // KDL's JntArrayVel carries q and dq together, the same state the model's dJ uses.
      ASSERT_GE(jac_dot_solver.JntToJacDot(KDL::JntArrayVel(q_, dq_), jac_dot, static_cast<int>(segments)), 0);
      EXPECT_LT((model_.dJ(link) - jac_dot.data).cwiseAbs().maxCoeff(), 1e-13) << link;
    }
  }
}

TEST_F(AgainstKdl, MassGravityAndCoriolisTorques) {
  // KDL takes the gravity vector as given, −z like the model's source, so the gravity torques
  // compare directly.
  KDL::ChainDynParam dyn(arm_.chain, KDL::Vector(0, 0, -9.81));
  KDL::JntSpaceInertiaMatrix mass(7);
  KDL::JntArray gravity(7), coriolis(7);
  for (int s = 0; s < kStates; ++s) {
    Set(states_.Positions(7), states_.Velocities(7));
    ASSERT_GE(dyn.JntToMass(q_, mass), 0);
    ASSERT_GE(dyn.JntToGravity(q_, gravity), 0);
    ASSERT_GE(dyn.JntToCoriolis(q_, dq_, coriolis), 0);
    EXPECT_LT((model_.M() - mass.data).cwiseAbs().maxCoeff(), 1e-13) << model_.M() << "\n\n" << mass.data;
    EXPECT_LT((model_.g() - gravity.data).cwiseAbs().maxCoeff(), 1e-12) << model_.g().transpose() << "\n"
                                                                        << gravity.data.transpose();
    EXPECT_LT((model_.c() - coriolis.data).cwiseAbs().maxCoeff(), 1e-12);
    // JntToCoriolis returns the product C·dq, so it is compared both with c and with the model's C
    // times dq.
    EXPECT_LT((model_.C() * dq_.data - coriolis.data).cwiseAbs().maxCoeff(), 1e-12);
  }
}

}  // namespace
