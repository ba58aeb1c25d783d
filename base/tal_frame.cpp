/*
 * Implements TalFrame, a rigid transform stored as a rotation matrix and a translation, plus a
 * cache of ZYX Euler angles in degrees. Composition, inverse, point mapping and differences use
 * only the matrix and the translation, and the homogeneous matrix, quaternion and 7-element pose
 * (position, then a w-first quaternion) are derived from the matrix on each call. The quaternion
 * setters and both Euler setters refresh the cache; operator* and inverse leave it zero, and
 * setAxisAngleRotation and orthonormalizeRotationMatrix leave it as it was. getUserEulerAngleZYX
 * recomputes the cache only when its norm is below 1e-9.
 */
#include "base/tal_frame.hpp"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include <Eigen/QR>

#include "base/numeric.hpp"
#include "base/quaternion.hpp"

namespace talvor {
namespace base {

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = 0.017453292519943295;
// Cached angles with a smaller norm count as not set.
constexpr double kUnsetNorm = 1e-9;

// Eigen returns the first angle in [0, pi] and the other two in [-pi, pi], so these angles can
// differ from the ones a caller set.
Eigen::Vector3d EulerZYX(const Eigen::Matrix3d& rotation) { return rotation.eulerAngles(2, 1, 0); }

// Rz(a) Ry(b) Rx(c) through the product of the three elementary quaternions.
Eigen::Matrix3d RotationZYX(double a, double b, double c) {
  // The product applies the x rotation first, then y, then z to a vector.
  const Eigen::Quaterniond q = Eigen::AngleAxisd(a, Eigen::Vector3d::UnitZ()) *
                               Eigen::AngleAxisd(b, Eigen::Vector3d::UnitY()) *
                               Eigen::AngleAxisd(c, Eigen::Vector3d::UnitX());
  return q.toRotationMatrix();
}

// Angle times axis of a rotation matrix, the angle in [0, pi].
Eigen::Vector3d RotationVector(const Eigen::Matrix3d& rotation) {
  const Eigen::AngleAxisd angle_axis(rotation);
  return angle_axis.angle() * angle_axis.axis();
}

}  // namespace

TalFrame::TalFrame()
    : rotation_(Eigen::Matrix3d::Identity()),
      translation_(Eigen::Vector3d::Zero()),
      user_euler_deg_(Eigen::Vector3d::Zero()) {}

TalFrame::TalFrame(const Eigen::Vector3d& position, const Eigen::Matrix3d& rotation)
    : rotation_(rotation), translation_(position), user_euler_deg_(EulerZYX(rotation) * kRadToDeg) {}

void TalFrame::clear() { *this = TalFrame(); }

bool TalFrame::operator==(const TalFrame& other) const {
  // Exact comparison that includes the cached angles, so the same pose built by operator* (zero
  // cache) and by the constructor can compare unequal.
  return translation_ == other.translation_ && rotation_ == other.rotation_ &&
         user_euler_deg_ == other.user_euler_deg_;
}

bool TalFrame::isEqual(const TalFrame& other, double pos_tolerance, double rot_tolerance) const {
  if ((translation_ - other.translation_).norm() > pos_tolerance) return false;
  // The rotation tolerance uses the quaternion distance, so q and -q from the matrix count as
  // equal.
  return _ComputeQuatDistanceVec(getQuatVec(), other.getQuatVec()) <= rot_tolerance;
}

Eigen::Vector3d TalFrame::operator*(const Eigen::Vector3d& p) const { return rotation_ * p + translation_; }

TalFrame TalFrame::operator*(const TalFrame& other) const {
  TalFrame result;
  result.rotation_ = rotation_ * other.rotation_;
  // this * other: R = R1 R2 and t = R1 t2 + t1.
  result.translation_ = rotation_ * other.translation_ + translation_;
  return result;
}

TalFrame TalFrame::inverse() const {
  TalFrame result;
  result.rotation_ = rotation_.transpose();
  // The transpose is the inverse only for an orthonormal rotation.
  result.translation_ = -(result.rotation_ * translation_);
  return result;
}

Eigen::Matrix<double, 6, 1> TalFrame::operator-(const TalFrame& other) const {
  Eigen::Matrix<double, 6, 1> diff;
  diff.head<3>() = translation_ - other.translation_;
  // The relative rotation, expressed in other's frame, is turned into a rotation vector and then
  // rotated into the outer frame. Example: other at identity and this at 90 degrees about z gives
  // a tail of (0, 0, pi/2).
  diff.tail<3>() = other.rotation_ * RotationVector(other.rotation_.transpose() * rotation_);
  return diff;
}

Eigen::Matrix4d TalFrame::getHomo() const {
  Eigen::Matrix4d homo = Eigen::Matrix4d::Identity();
  homo.topLeftCorner<3, 3>() = rotation_;
  homo.topRightCorner<3, 1>() = translation_;
  return homo;
}

Eigen::Vector3d TalFrame::getEulerAngleZYX() const { return EulerZYX(rotation_); }

Eigen::Quaterniond TalFrame::getQuat() const { return Eigen::Quaterniond(rotation_); }

Eigen::Vector4d TalFrame::getQuatVec() const {
  const Eigen::Quaterniond q = getQuat();
  return Eigen::Vector4d(q.w(), q.x(), q.y(), q.z());
}

Eigen::Matrix<double, 7, 1> TalFrame::getPoseVec() const {
  Eigen::Matrix<double, 7, 1> pose;
  pose << translation_, getQuatVec();
  return pose;
}

void TalFrame::setPoseVec(const Eigen::Matrix<double, 7, 1>& pose) {
  translation_ = pose.head<3>();
  // Read w first; toRotationMatrix expects a unit quaternion and does not normalise it.
  rotation_ = Eigen::Quaterniond(pose[3], pose[4], pose[5], pose[6]).toRotationMatrix();
  updateUserEulerAngle();
}

void TalFrame::setRotVec(const Eigen::Vector4d& quat) {
  rotation_ = Eigen::Quaterniond(quat[0], quat[1], quat[2], quat[3]).toRotationMatrix();
  updateUserEulerAngle();
}

void TalFrame::setEulerAngleZYX(double a, double b, double c) {
  rotation_ = RotationZYX(a, b, c);
  // Takes radians and caches the caller's own angles converted to degrees, not Eigen's normalised
  // ones.
  user_euler_deg_ = Eigen::Vector3d(a, b, c) * kRadToDeg;
}

void TalFrame::setUserEulerAngleZYX(double a, double b, double c) {
  user_euler_deg_ = Eigen::Vector3d(a, b, c);
  rotation_ = RotationZYX(a * kDegToRad, b * kDegToRad, c * kDegToRad);
}

void TalFrame::setAxisAngleRotation(const Eigen::Vector3d& rotation_vector) {
  rotation_ = Eigen::AngleAxisd(rotation_vector.norm(), rotation_vector.normalized()).toRotationMatrix();
}

void TalFrame::orthonormalizeRotationMatrix() {
  const Eigen::HouseholderQR<Eigen::Matrix3d> qr(rotation_);
  Eigen::Matrix3d q = qr.householderQ();
  for (Eigen::Index j = 0; j < 3; ++j) {
    // Householder Q can have flipped columns, so each column is turned back to point the same way
    // as the original column.
    if (q.col(j).dot(rotation_.col(j)) < 0.0) q.col(j) = -q.col(j);
  }
  rotation_ = q;
}

Eigen::Vector3d TalFrame::getUserEulerAngleZYX() {
  // Zero cached angles, as after operator* or inverse, are recomputed from the matrix here;
  // non-zero cached values are returned without being compared with the matrix.
  if (user_euler_deg_.norm() < kUnsetNorm) updateUserEulerAngle();
  return user_euler_deg_;
}

void TalFrame::updateUserEulerAngle() { user_euler_deg_ = EulerZYX(rotation_) * kRadToDeg; }

double TalFrame::computePosDistance(const TalFrame& other) const {
  return (other.translation_ - translation_).norm();
}

Eigen::Vector3d TalFrame::computeEulerAngleDistance(const TalFrame& other) const {
  const Eigen::Vector3d diff = EulerZYX(other.rotation_) - EulerZYX(rotation_);
  // Each difference is wrapped into [-pi, pi]: 3pi/2 is above pi, and one period down gives -pi/2.
  return Eigen::Vector3d(_Wrap(diff[0], -kPi, kPi), _Wrap(diff[1], -kPi, kPi), _Wrap(diff[2], -kPi, kPi));
}

Eigen::Matrix<double, 6, 1> TalFrame::computeRelativeVelocity(const TalFrame& other, double dt) const {
  // Guards the divisions below against zero, NaN or infinite dt.
  if (dt == 0.0 || !std::isfinite(dt)) {
    throw std::invalid_argument("Input param <dt> must be finite and non-zero");
  }
  const Eigen::Matrix3d rotation_inv = rotation_.inverse();
  Eigen::Matrix<double, 6, 1> velocity;
  // Both parts are expressed in this frame: the position difference (this minus other) is rotated
  // back, and the angular part is the negated rotation vector from this to other, each divided by
  // dt.
  velocity.head<3>() = rotation_inv * (translation_ - other.translation_) / dt;
  velocity.tail<3>() = -RotationVector(rotation_inv * other.rotation_) / dt;
  return velocity;
}

std::string TalFrame::str() const {
  const Eigen::Vector3d euler = EulerZYX(rotation_);
  std::ostringstream out;
  // The angles printed come from the matrix, in radians and then in degrees, not from the cache.
  out << "\ntranslation = " << translation_ << "\nrotation = \n"
      << rotation_ << "\nEulerAngleFromRot (rad) = \n"
      << euler << "\nUserEulerAngle (deg) = \n"
      << euler * kRadToDeg;
  return out.str();
}

}  // namespace base
}  // namespace talvor
