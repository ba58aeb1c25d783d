#pragma once
// Reading a URDF description into a body graph and its tree.
//
// Every link becomes a body (a link without <inertial> has zero mass); the
// inertial's rotation turns its inertia into the link's axes. Joint types:
// revolute and continuous rotate, prismatic slides, fixed, planar and any
// unknown type are fixed; floating is a free joint (a spherical one when its
// name ends in "_spherical") and ball is spherical; those two are kept only
// to be counted. Numbers are read the same in every locale.

#include <string>

#include "model/rbd/multibody.hpp"

namespace talvor::zmt_impl::rbd {

/// A parsed description: the graph (for adding bodies later) and its tree.
struct UrdfModel {
  BodyGraph graph;
  MultiBody mb;
};

/// Parses URDF text. Throws DescriptionError (a std::invalid_argument) on
/// any malformed input; never anything else but std::bad_alloc.
UrdfModel ParseUrdf(const std::string& text);

}  // namespace talvor::zmt_impl::rbd
