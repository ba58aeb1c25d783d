#pragma once
// A rigid-body pose: rotation matrix and translation, with a cached copy of
// the rotation's Z-Y-X Euler angles in degrees (the user Euler angles).
//
// Conventions: a pose vector is [x, y, z, qw, qx, qy, qz] and a quaternion
// 4-vector is [qw, qx, qy, qz]; Z-Y-X Euler angles [a, b, c] mean the rotation
// Rz(a) * Ry(b) * Rx(c). Extracted angles lie in [0, pi] x [-pi, pi] x [-pi, pi],
// so a rotation may come back with other numbers than were set.

#include <string>

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace talvor {
namespace base {

/// Rigid-body pose frame with a user Euler angle cache (all zero = not set).
class TalFrame {
 public:
  /// Identity rotation, zero translation, user Euler angles not set.
  TalFrame();
  /// Frame at `position` with `rotation`; the user Euler angles are extracted from it.
  TalFrame(const Eigen::Vector3d& position, const Eigen::Matrix3d& rotation);
  TalFrame(const TalFrame& other) = default;
  TalFrame& operator=(const TalFrame& other) = default;
  virtual ~TalFrame() = default;

  /// Back to identity rotation, zero translation, user Euler angles not set.
  void clear();

  /// True only when all 15 numbers (translation, rotation, user Euler angles) are exactly equal.
  bool operator==(const TalFrame& other) const;
  /// True when the positions are within pos_tolerance (inclusive) and the
  /// quaternion distance of the rotations is within rot_tolerance (inclusive).
  bool isEqual(const TalFrame& other, double pos_tolerance, double rot_tolerance) const;

  /// The point p of this frame expressed in the parent frame: R p + t.
  Eigen::Vector3d operator*(const Eigen::Vector3d& p) const;
  /// Composition (R Ro, R to + t); the result's user Euler angles are not set.
  TalFrame operator*(const TalFrame& other) const;
  /// Inverse frame (R^T, -R^T t); the result's user Euler angles are not set.
  TalFrame inverse() const;
  /// Translation difference followed by the rotation vector leading from
  /// other's orientation to this one, in parent axes.
  Eigen::Matrix<double, 6, 1> operator-(const TalFrame& other) const;

  /// The 4x4 homogeneous matrix [R t; 0 0 0 1].
  Eigen::Matrix4d getHomo() const;
  /// Z-Y-X Euler angles [a, b, c] of the rotation, in radians.
  Eigen::Vector3d getEulerAngleZYX() const;
  /// The rotation as a quaternion (sign not normalised).
  Eigen::Quaterniond getQuat() const;
  /// [qw, qx, qy, qz] of `getQuat()`.
  Eigen::Vector4d getQuatVec() const;
  /// [x, y, z, qw, qx, qy, qz].
  Eigen::Matrix<double, 7, 1> getPoseVec() const;

  /// Sets translation and rotation from [x, y, z, qw, qx, qy, qz] (quaternion
  /// used as given, not normalised) and refreshes the user Euler angles.
  void setPoseVec(const Eigen::Matrix<double, 7, 1>& pose);
  /// Sets the rotation from [qw, qx, qy, qz] (not normalised) and refreshes the user Euler angles.
  void setRotVec(const Eigen::Vector4d& quat);
  /// Sets the rotation Rz(a) Ry(b) Rx(c) from radians; user Euler angles = [a, b, c] in degrees.
  void setEulerAngleZYX(double a, double b, double c);
  /// Sets the user Euler angles to [a, b, c] degrees as given and the rotation from them.
  void setUserEulerAngleZYX(double a, double b, double c);
  /// Sets the rotation from a rotation vector (axis times angle in radians);
  /// the user Euler angles are left as they were.
  void setAxisAngleRotation(const Eigen::Vector3d& rotation_vector);
  /// Replaces the rotation by the Gram-Schmidt orthonormalisation of its
  /// columns (x, y, z order); the user Euler angles are left as they were.
  void orthonormalizeRotationMatrix();

  /// The user Euler angles in degrees, extracted from the rotation first when not set.
  Eigen::Vector3d getUserEulerAngleZYX();
  /// Re-extracts the user Euler angles from the rotation.
  void updateUserEulerAngle();

  /// Distance between the two origins.
  double computePosDistance(const TalFrame& other) const;
  /// Other's Z-Y-X Euler angles minus this one's, each wrapped into [-pi, pi].
  /// Throws std::invalid_argument when a rotation holds non-finite numbers.
  Eigen::Vector3d computeEulerAngleDistance(const TalFrame& other) const;
  /// Velocity that carries `other` into this frame within dt, in this frame's
  /// axes: linear part R^-1 (t - to) / dt, angular part minus the rotation
  /// vector of R^-1 Ro over dt (the turn from other's orientation to this one).
  /// R^-1 is the general inverse. Throws std::invalid_argument when dt is 0 or
  /// not finite.
  Eigen::Matrix<double, 6, 1> computeRelativeVelocity(const TalFrame& other, double dt) const;

  /// Multi-line text: translation, rotation, extracted Euler angles in radians
  /// and in degrees, in Eigen's default matrix format.
  std::string str() const;

 private:
  Eigen::Matrix3d rotation_;
  Eigen::Vector3d translation_;
  Eigen::Vector3d user_euler_deg_;
};

}  // namespace base
}  // namespace talvor
