// The engine's results against oracles that do not share its algorithms:
// finite differences of poses and Jacobians, the kinetic and potential
// energy, the skew property of the Coriolis matrix and a second algorithm
// for the bias torques. Run on the arm and on a branched tree with sliding
// joints and fixed links.

#include <array>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>

#include "model/rbd/algorithms.hpp"
#include "model/rbd/urdf_parser.hpp"
#include "tests/model/arm_support.hpp"

namespace {

using namespace talvor::zmt_impl::rbd;
using Eigen::MatrixXd;
using Eigen::Vector3d;
using Eigen::VectorXd;
using model_test::States;

// Members are initialised in declaration order (mb, cfg, ws), and cfg and ws are built from mb, so
// mb must stay declared first. The gravity vector is the one Potential dots with each centre of
// mass, and the gradient test compares that sum with GravityTorques, so both read this same +z
// vector.
struct Engine {
  explicit Engine(const std::string& urdf) : mb(ParseUrdf(urdf).mb), cfg(mb), ws(mb) {
    cfg.gravity = Vector3d(0.0, 0.0, 9.81);
  }
  // Runs both passes after every change of q or dq, so each query below sees poses and velocities
  // of the state just set. Every query depends on the last Set, and the finite-difference loops
  // rely on that by calling Set again between evaluations.
  void Set(const VectorXd& q, const VectorXd& dq) {
    cfg.q = q;
    cfg.dq = dq;
    ForwardKinematics(mb, cfg);
    ForwardVelocity(mb, cfg);
  }
  // Returns a 6×dof matrix: rows 0–2 map dq to the linear velocity of `point` (given in the body's
  // frame) and rows 3–5 to the body's angular velocity. Kinetic and the finite-difference test
  // both read it in that order.
  MatrixXd J(int body, const Vector3d& point) {
    MatrixXd out(6, mb.dof);
    Jacobian(mb, cfg, body, point, out);
    return out;
  }
  MatrixXd Jdot(int body, const Vector3d& point) {
    MatrixXd out(6, mb.dof);
    JacobianDot(mb, cfg, body, point, out);
    return out;
  }
  MatrixXd M() {
    MatrixXd out(mb.dof, mb.dof);
    MassMatrix(mb, cfg, ws, out);
    return out;
  }
  MatrixXd C() {
    MatrixXd out(mb.dof, mb.dof);
    CoriolisMatrix(mb, cfg, ws, out);
    return out;
  }
  VectorXd c() {
    VectorXd out(mb.dof);
    BiasTorques(mb, cfg, ws, out);
    return out;
  }
  VectorXd g() {
    VectorXd out(mb.dof);
    GravityTorques(mb, cfg, ws, out);
    return out;
  }
  // Potential energy whose gradient the gravity torques are.
  double Potential() {
    double v = 0.0;
    for (std::size_t b = 0; b < mb.bodies.size(); ++b) {
      // cfg.com holds the per-state centres of mass refreshed by Set. Kinetic instead passes the
      // body-frame mb.bodies[b].com to J.
      v += mb.bodies[b].mass * cfg.gravity.dot(cfg.com[b]);
    }
    return v;
  }
  // Kinetic energy from body velocities (Jacobians at each centre of mass).
  double Kinetic() {
    double t = 0.0;
    for (std::size_t b = 1; b < mb.bodies.size(); ++b) {
      // T = ½ m|v|² + ½ ωᵀ I ω, with v and ω from the Jacobian at the centre of mass.
      // cfg.inertia[b] must therefore be about the centre and in the same axes as ω for this to
      // equal ½ dqᵀ M dq.
      const VectorXd twist = J(static_cast<int>(b), mb.bodies[b].com) * cfg.dq;
      const Vector3d v = twist.head<3>();
      const Vector3d w = twist.tail<3>();
      t += 0.5 * mb.bodies[b].mass * v.squaredNorm() + 0.5 * w.dot(cfg.inertia[b] * w);
    }
    return t;
  }

  MultiBody mb;
  Config cfg;
  Workspace ws;
};

struct TreeCase {
  const char* name;
  // A factory rather than a string, so each test builds its URDF when the fixture is made.
  std::string (*urdf)();
};
// gtest prints a parameter through PrintTo; without it, failure messages would show the struct's
// raw bytes instead of the tree's name.
void PrintTo(const TreeCase& tree, std::ostream* os) { *os << tree.name; }

class EngineOracles : public ::testing::TestWithParam<TreeCase> {
 protected:
  // A fresh Engine is built for every test from the instantiated tree. states_ supplies the
  // positions and velocities each test draws in turn.
  Engine engine_{GetParam().urdf()};
  States states_{7};
  static constexpr int kStates = 5;
  // Step for central differences, (f(q+h) − f(q−h)) / 2h. The truncation error grows with h² and
  // rounding with 1/h, so the tolerances sit at 1e-7 to 1e-8 rather than at machine precision.
  static constexpr double kStep = 1e-6;
};

TEST_P(EngineOracles, JacobianIsTheDerivativeOfPointPositionAndOrientation) {
  Engine& e = engine_;
  const int n = e.mb.dof;
  for (int s = 0; s < kStates; ++s) {
    const VectorXd q = states_.Positions(n);
    for (std::size_t b = 0; b < e.mb.bodies.size(); ++b) {
      // At the body origin (what the model reports) and at the centre of mass.
      for (const Vector3d& point : {Vector3d(Vector3d::Zero()), Vector3d(e.mb.bodies[b].com)}) {
        // Resets to q with zero velocity before taking J, because the column loop below leaves cfg
        // at q − step.
        e.Set(q, VectorXd::Zero(n));
        const MatrixXd jac = e.J(static_cast<int>(b), point);
        MatrixXd numeric(6, n);
        for (int i = 0; i < n; ++i) {
          const VectorXd step = VectorXd::Unit(n, i) * kStep;
          e.Set(q + step, VectorXd::Zero(n));
          // The point's world position is the body origin plus the rotated body-frame offset. The
          // angular column comes from RotationBetween of the two orientations over 2h.
          const Vector3d x_plus = e.cfg.position[b] + e.cfg.rotation[b] * point;
          const Eigen::Matrix3d r_plus = e.cfg.rotation[b];
          e.Set(q - step, VectorXd::Zero(n));
          const Vector3d x_minus = e.cfg.position[b] + e.cfg.rotation[b] * point;
          // Fills the column as linear part then angular part, matching J's row layout.
          numeric.col(i) << (x_plus - x_minus) / (2 * kStep),
              model_test::RotationBetween(e.cfg.rotation[b], r_plus) / (2 * kStep);
        }
        EXPECT_LT((jac - numeric).cwiseAbs().maxCoeff(), 1e-8) << e.mb.bodies[b].name << "\n" << jac << "\n" << numeric;
      }
    }
  }
}

// Along the motion, J̇ is the directional derivative of J in the direction dq. Evaluating J at q ±
// h·dq and dividing by 2h approximates it for that velocity. The velocity passed to Set there does
// not enter J.
TEST_P(EngineOracles, JacobianDotIsTheDerivativeOfTheJacobianAlongTheMotion) {
  Engine& e = engine_;
  const int n = e.mb.dof;
  for (int s = 0; s < kStates; ++s) {
    const VectorXd q = states_.Positions(n);
    const VectorXd dq = states_.Velocities(n);
    for (std::size_t b = 0; b < e.mb.bodies.size(); ++b) {
      const Vector3d point = e.mb.bodies[b].com;
      // Jdot needs the velocities as well as the poses, so the state is set with dq first.
      e.Set(q, dq);
      const MatrixXd jdot = e.Jdot(static_cast<int>(b), point);
      e.Set(q + kStep * dq, dq);
      const MatrixXd plus = e.J(static_cast<int>(b), point);
      e.Set(q - kStep * dq, dq);
      const MatrixXd minus = e.J(static_cast<int>(b), point);
      const MatrixXd numeric = (plus - minus) / (2 * kStep);
      EXPECT_LT((jdot - numeric).cwiseAbs().maxCoeff(), 1e-7) << e.mb.bodies[b].name;
    }
  }
}

TEST_P(EngineOracles, MassMatrixIsSymmetricPositiveDefiniteAndGivesTheKineticEnergy) {
  Engine& e = engine_;
  const int n = e.mb.dof;
  for (int s = 0; s < kStates; ++s) {
    e.Set(states_.Positions(n), states_.Velocities(n));
    const MatrixXd m = e.M();
    // Exact equality: symmetry must hold bit for bit, not merely to rounding.
    EXPECT_EQ(m, m.transpose());
    // Positive definite with margin: the smallest eigenvalue must exceed 1e-6.
    EXPECT_GT(Eigen::SelfAdjointEigenSolver<MatrixXd>(m).eigenvalues().minCoeff(), 1e-6);
    // The tolerance is relative, 1e-12·(1 + T), so large kinetic energies are not held to an
    // absolute bound.
    EXPECT_NEAR(0.5 * e.cfg.dq.dot(m * e.cfg.dq), e.Kinetic(), 1e-12 * (1 + e.Kinetic()));
  }
}

// Checks Ṁ = C + Cᵀ, which is the skew symmetry of Ṁ − 2C. Ṁ along the motion is approximated by M
// at q ± h·dq over 2h.
TEST_P(EngineOracles, MassMatrixChangesAlongTheMotionByCPlusCTransposed) {
  Engine& e = engine_;
  const int n = e.mb.dof;
  for (int s = 0; s < kStates; ++s) {
    const VectorXd q = states_.Positions(n);
    const VectorXd dq = states_.Velocities(n);
    e.Set(q, dq);
    const MatrixXd c = e.C();
    e.Set(q + kStep * dq, dq);
    const MatrixXd plus = e.M();
    e.Set(q - kStep * dq, dq);
    const MatrixXd minus = e.M();
    const MatrixXd m_dot = (plus - minus) / (2 * kStep);
    EXPECT_LT((m_dot - (c + c.transpose())).cwiseAbs().maxCoeff(), 1e-7) << m_dot << "\n\n" << c + c.transpose();
  }
}

TEST_P(EngineOracles, CoriolisMatrixTimesVelocityIsTheNewtonEulerBias) {
  Engine& e = engine_;
  const int n = e.mb.dof;
  for (int s = 0; s < kStates; ++s) {
    e.Set(states_.Positions(n), states_.Velocities(n));
    const VectorXd bias = e.c();
    // C·dq must reproduce the bias that BiasTorques computes separately, to 1e-10 relative to the
    // bias's size.
    EXPECT_LT((e.C() * e.cfg.dq - bias).cwiseAbs().maxCoeff(), 1e-10 * (1 + bias.norm()));
  }
}

TEST_P(EngineOracles, CoriolisMatrixIsTheSumOfItsBodyTerms) {
  Engine& e = engine_;
  const int n = e.mb.dof;
  for (int s = 0; s < kStates; ++s) {
    e.Set(states_.Positions(n), states_.Velocities(n));
    // Body by body: m Jvᵀ J̇v + Jωᵀ (I J̇ω + [ω]× I Jω), with each Jacobian taken at the body's
    // centre of mass. The sum runs over every body, index 0 included.
    MatrixXd sum = MatrixXd::Zero(n, n);
    for (std::size_t b = 0; b < e.mb.bodies.size(); ++b) {
      const MatrixXd jac = e.J(static_cast<int>(b), e.mb.bodies[b].com);
      const MatrixXd jdot = e.Jdot(static_cast<int>(b), e.mb.bodies[b].com);
      const Eigen::Matrix3d& inertia = e.cfg.inertia[b];
      Eigen::Matrix3d w_cross;
      const Vector3d& w = e.cfg.omega[b];
      // The skew matrix of ω, so w_cross * x equals ω × x.
      w_cross << 0, -w.z(), w.y(), w.z(), 0, -w.x(), -w.y(), w.x(), 0;
      sum += e.mb.bodies[b].mass * jac.topRows(3).transpose() * jdot.topRows(3) +
             jac.bottomRows(3).transpose() * (inertia * jdot.bottomRows(3) + w_cross * inertia * jac.bottomRows(3));
    }
    // 1e-12 absolute: agreement to rounding, not to finite-difference accuracy.
    EXPECT_LT((e.C() - sum).cwiseAbs().maxCoeff(), 1e-12);
  }
}

TEST_P(EngineOracles, GravityTorquesAreTheGradientOfThePotential) {
  Engine& e = engine_;
  const int n = e.mb.dof;
  for (int s = 0; s < kStates; ++s) {
    const VectorXd q = states_.Positions(n);
    // Gravity torques depend on q only, so the velocities set here do not matter. The potential
    // steps below use zero velocities.
    e.Set(q, states_.Velocities(n));
    const VectorXd g = e.g();
    VectorXd numeric(n);
    for (int i = 0; i < n; ++i) {
      const VectorXd step = VectorXd::Unit(n, i) * kStep;
      e.Set(q + step, VectorXd::Zero(n));
      const double plus = e.Potential();
      e.Set(q - step, VectorXd::Zero(n));
      numeric[i] = (plus - e.Potential()) / (2 * kStep);
    }
    EXPECT_LT((g - numeric).cwiseAbs().maxCoeff(), 1e-7) << g.transpose() << "\n" << numeric.transpose();
  }
}

TEST_P(EngineOracles, AtRestThereIsNoBiasAndNoJacobianChange) {
  Engine& e = engine_;
  const int n = e.mb.dof;
  e.Set(states_.Positions(n), VectorXd::Zero(n));
  // isZero(0.0) demands exact zeros. Any rounding residue at dq = 0 would fail these checks.
  EXPECT_TRUE(e.c().isZero(0.0));
  EXPECT_TRUE(e.C().isZero(0.0));
  for (std::size_t b = 0; b < e.mb.bodies.size(); ++b) {
    EXPECT_TRUE(e.Jdot(static_cast<int>(b), Vector3d::Zero()).isZero(0.0)) << e.mb.bodies[b].name;
  }
}

// The name generator turns each parameter into its test-name suffix, for example
// EngineOracles.<test>/Arm7.
INSTANTIATE_TEST_SUITE_P(Trees, EngineOracles,
                         ::testing::Values(TreeCase{"Arm7", &model_test::Arm7Urdf},
                                           TreeCase{"Branched", &model_test::BranchedUrdf}),
                         [](const auto& tree) { return std::string(tree.param.name); });

// Moment of inertia about the link's z axis of an inertia tensor given in
// inertial axes turned by `rpy` (fixed axes x, y, z) against the link: the
// link's z axis expressed in the inertial axes is n = R' e_z, the moment n' I n.
double AboutLinkZ(const Vector3d& rpy, const std::array<double, 6>& i) {
  const Eigen::Matrix3d r = (Eigen::AngleAxisd(rpy.z(), Vector3d::UnitZ()) *
                             Eigen::AngleAxisd(rpy.y(), Vector3d::UnitY()) *
                             Eigen::AngleAxisd(rpy.x(), Vector3d::UnitX()))
                                .toRotationMatrix();
  Eigen::Matrix3d tensor;
  // The symmetric tensor from the six values: ixy sits at (0,1) and (1,0), ixz at (0,2) and (2,0),
  // iyz at (1,2) and (2,1).
  tensor << i[0], i[3], i[4], i[3], i[1], i[5], i[4], i[5], i[2];
  const Vector3d n = r.transpose() * Vector3d::UnitZ();
  return n.dot(tensor * n);
}

// One link turning about z: its mass matrix entry is the inertia about the
// joint axis, which tells whether the inertial's rotation was applied, and
// in which direction: with three angles and products of inertia, turning
// the tensor the wrong way gives another moment.
TEST(InertialRotation, InertiaIsTurnedIntoTheLinkAxes) {
  struct Case {
    Vector3d rpy;
    std::array<double, 6> inertia;  // ixx, iyy, izz, ixy, ixz, iyz in the inertial's axes
    double expected_izz;            // about the link's z through the centre of mass
  };
  const std::array<double, 6> diagonal = {0.01, 0.02, 0.03, 0, 0, 0};
  const std::array<double, 6> full = {0.011, 0.023, 0.031, 0.002, -0.003, 0.004};
  const Vector3d turned(0.3, -0.5, 0.7);
  const Case cases[] = {
      {{0, 0, 0}, diagonal, 0.03},
      {{0, 1.5707963267948966, 0}, diagonal, 0.01},  // inertial z along link x
      {{1.5707963267948966, 0, 0}, diagonal, 0.02},  // inertial y along link z
      {{0, 0, 0.7}, diagonal, 0.03},                 // turning about z keeps izz
      {turned, full, AboutLinkZ(turned, full)},
  };
  for (const Case& c : cases) {
    std::ostringstream rpy, inertia;
    // 17 significant digits, so each double survives the trip through the URDF text unchanged.
    rpy.precision(17);
    inertia.precision(17);
    rpy << c.rpy.x() << ' ' << c.rpy.y() << ' ' << c.rpy.z();
    const char* names[] = {"ixx", "iyy", "izz", "ixy", "ixz", "iyz"};
    for (std::size_t k = 0; k < 6; ++k) inertia << names[k] << "=\"" << c.inertia[k] << "\" ";
    // The joint has no origin, so the turning axis is the link's z through the link origin. The
    // inertial origin is offset by (0.1, 0.2, 0.3).
    const std::string urdf = R"(<robot name="r"><link name="a"/><link name="b"><inertial>
      <origin xyz="0.1 0.2 0.3" rpy=")" + rpy.str() + R"("/><mass value="2"/>
      <inertia )" + inertia.str() + R"(/></inertial></link>
      <joint name="j" type="revolute"><parent link="a"/><child link="b"/><axis xyz="0 0 1"/></joint></robot>)";
    Engine e(urdf);
    e.Set(VectorXd::Zero(1), VectorXd::Zero(1));
    // Parallel-axis rule: the moment about the joint axis is izz at the centre plus m(x² + y²);
    // the z offset 0.3 does not count. Example, first case: 0.03 + 2·(0.01 + 0.04) = 0.13.
    EXPECT_NEAR(e.M()(0, 0), c.expected_izz + 2.0 * (0.1 * 0.1 + 0.2 * 0.2), 1e-15) << rpy.str();
  }
}

}  // namespace

namespace {

// The arm with its flange's mass merged into link7: one rigid body instead
// of two.
MultiBody MergeFlangeIntoLink7(MultiBody mb) {
  // mb is taken by value, so the caller's model is left untouched.
  const std::size_t link7 = static_cast<std::size_t>(mb.BodyIndex("link7"));
  const std::size_t flange = static_cast<std::size_t>(mb.BodyIndex("flange"));
  const Joint& j = mb.joints[flange];
  const Body& a = mb.bodies[link7];
  const Body& b = mb.bodies[flange];
  const double m = a.mass + b.mass;
  // Maps the flange's centre of mass into link7's frame through the flange joint's origin.
  const Vector3d b_com = j.origin_position + j.origin_rotation * b.com;
  const Vector3d com = (a.mass * a.com + b.mass * b_com) / m;
  // Parallel-axis term m(|d|² I − d dᵀ), which moves an inertia from a body's centre to the merged
  // centre.
  auto shifted = [&com](double mass, const Vector3d& at) {
    const Vector3d d = at - com;
    return Eigen::Matrix3d(mass * (d.squaredNorm() * Eigen::Matrix3d::Identity() - d * d.transpose()));
  };
  Body merged = a;
  merged.mass = m;
  merged.com = com;
  // Both inertias are brought to the merged centre. The flange's is first turned into link7's axes
  // as R I Rᵀ, so each body's inertia is read as taken about its own centre of mass.
  merged.inertia = a.inertia + shifted(a.mass, a.com) + j.origin_rotation * b.inertia * j.origin_rotation.transpose() +
                   shifted(b.mass, b_com);
  mb.bodies[link7] = merged;
  // The flange stays a body with zero mass and inertia, so the body and joint counts, and with
  // them cfg and ws, still fit.
  mb.bodies[flange].mass = 0.0;
  mb.bodies[flange].inertia.setZero();
  return mb;
}

TEST(FixedJointBodies, MergingThemKeepsMassGravityAndBiasButNotTheCoriolisMatrix) {
  Engine split(model_test::Arm7Urdf());
  Engine merged(model_test::Arm7Urdf());
  // merged keeps the cfg and ws built for the unmerged arm. Only masses and inertias change, so
  // their sizes still match.
  merged.mb = MergeFlangeIntoLink7(split.mb);
  States states(21);
  for (int s = 0; s < 3; ++s) {
    const VectorXd q = states.Positions(7);
    const VectorXd dq = states.Velocities(7);
    split.Set(q, dq);
    merged.Set(q, dq);
    EXPECT_LT((split.M() - merged.M()).cwiseAbs().maxCoeff(), 1e-13);
    EXPECT_LT((split.g() - merged.g()).cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_LT((split.c() - merged.c()).cwiseAbs().maxCoeff(), 1e-12);
    // C is not unique: different body splits give different matrices with the same C·dq. That is
    // why only the product is compared here, while the next check expects the matrices themselves
    // to differ.
    EXPECT_LT((split.C() * dq - merged.C() * dq).cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_GT((split.C() - merged.C()).cwiseAbs().maxCoeff(), 1e-6) << "each body contributes on its own";
  }
}

}  // namespace
