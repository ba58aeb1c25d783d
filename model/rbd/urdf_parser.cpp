/*
 * Parses URDF text into a BodyGraph and then orders that graph into a MultiBody. ParseUrdf reads
 * the XML, turns each <link> into a Body through ReadLink and each <joint> into a graph link
 * through ReadJoint, and refuses empty or repeated names. It then picks as root the first declared
 * body that no joint names as its child, and hands the graph to MakeMultiBody. Malformed values
 * raise a DescriptionError whose text, built by Where, names the element, the attribute and the
 * owning link or joint.
 */
#include "model/rbd/urdf_parser.hpp"

#include <algorithm>
#include <unordered_set>

#include <Eigen/Geometry>
#include <tinyxml2.h>

#include "model/number_reading.hpp"
#include "model/rbd/description_error.hpp"

namespace talvor::zmt_impl::rbd {

namespace {

using tinyxml2::XMLElement;

// "<elem attr> of link [name]" for error texts.
std::string Where(const char* element, const char* attribute, const char* kind, const std::string& owner) {
  // Example: Where("origin", "xyz", "joint", "elbow") gives "<origin xyz> of joint [elbow]".
  return std::string("<") + element + " " + attribute + "> of " + kind + " [" + owner + "]";
}

// A missing element or attribute yields `fallback` rather than an error, so an absent <origin>
// means no offset. A present attribute must hold three finite numbers, or kBadVector is thrown;
// e->Name() is reached only when text is non-null, so e is never null there.
Eigen::Vector3d Vector(const XMLElement* e, const char* attribute, const Eigen::Vector3d& fallback, const char* kind,
                       const std::string& owner) {
  const char* text = e == nullptr ? nullptr : e->Attribute(attribute);
  if (text == nullptr) {
    return fallback;
  }
  Eigen::Vector3d v;
  if (!ReadFiniteNumbers(text, v.data(), 3)) {
    throw DescriptionError(DescriptionErrc::kBadVector,
                           "Bad vector [" + std::string(text) + "] in " + Where(e->Name(), attribute, kind, owner));
  }
  return v;
}

// Unlike Vector, a missing attribute is an error whose code and text the caller picks, so mass and
// each inertia entry report their own missing-data error. `e` must not be null, and `link` appears
// only in the bad-number text.
double Number(const XMLElement* e, const char* attribute, const std::string& link, DescriptionErrc missing,
              const std::string& missing_text) {
  const char* text = e->Attribute(attribute);
  if (text == nullptr) {
    throw DescriptionError(missing, missing_text);
  }
  double v = 0.0;
  if (!ReadFiniteNumbers(text, &v, 1)) {
    throw DescriptionError(DescriptionErrc::kBadNumber,
                           "Bad number [" + std::string(text) + "] in " + Where(e->Name(), attribute, "link", link));
  }
  return v;
}

// Rz(yaw) Ry(pitch) Rx(roll).
Eigen::Matrix3d Rpy(const Eigen::Vector3d& rpy) {
  // The product applied to a vector rotates about X first, then Y, then Z, all about fixed axes.
  return (Eigen::AngleAxisd(rpy.z(), Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(rpy.y(), Eigen::Vector3d::UnitY()) *
          Eigen::AngleAxisd(rpy.x(), Eigen::Vector3d::UnitX()))
      .toRotationMatrix();
}

void ReadOrigin(const XMLElement* parent, const char* kind, const std::string& owner, Eigen::Matrix3d* rotation,
                Eigen::Vector3d* position) {
  // When <origin> is absent, Vector returns both zero fallbacks, giving identity rotation and zero
  // position.
  const XMLElement* origin = parent->FirstChildElement("origin");
  *position = Vector(origin, "xyz", Eigen::Vector3d::Zero(), kind, owner);
  *rotation = Rpy(Vector(origin, "rpy", Eigen::Vector3d::Zero(), kind, owner));
}

Body ReadLink(const XMLElement* link, const std::string& name) {
  Body body;
  body.name = name;
  const XMLElement* inertial = link->FirstChildElement("inertial");
  // A link without <inertial> keeps the zero mass, centre of mass and inertia of a default Body.
  // Once <inertial> exists, its mass and all six inertia values are required.
  if (inertial == nullptr) {
    return body;
  }
  // The inertial origin's xyz becomes the centre of mass directly. Its rpy gives the orientation
  // of the inertia axes in the link frame and is used only to rotate the tensor below.
  Eigen::Matrix3d rotation;
  ReadOrigin(inertial, "link", name, &rotation, &body.com);
  const XMLElement* mass = inertial->FirstChildElement("mass");
  const std::string no_mass = "Inertial of link [" + name + "] has no mass";
  if (mass == nullptr) {
    throw DescriptionError(DescriptionErrc::kMissingMass, no_mass);
  }
  body.mass = Number(mass, "value", name, DescriptionErrc::kMissingMass, no_mass);
  // Zero mass is accepted and only negative mass is refused. The attribute text is non-null here
  // because Number has already read it.
  if (body.mass < 0.0) {
    throw DescriptionError(DescriptionErrc::kBadNumber, "Bad number [" + std::string(mass->Attribute("value")) +
                                                            "] in " + Where("mass", "value", "link", name));
  }
  const XMLElement* inertia = inertial->FirstChildElement("inertia");
  const std::string no_inertia = "Inertial of link [" + name + "] has no inertia";
  if (inertia == nullptr) {
    throw DescriptionError(DescriptionErrc::kMissingInertia, no_inertia);
  }
  double v[6];
  const char* names[6] = {"ixx", "iyy", "izz", "ixy", "ixz", "iyz"};
  for (int i = 0; i < 6; ++i) {
    v[i] = Number(inertia, names[i], name, DescriptionErrc::kMissingInertia, no_inertia + " value [" + names[i] + "]");
  }
  Eigen::Matrix3d in_inertial_axes;
  // The symmetric tensor has rows (ixx ixy ixz), (ixy iyy iyz) and (ixz iyz izz), following the
  // order of `names`.
  in_inertial_axes << v[0], v[3], v[4], v[3], v[1], v[5], v[4], v[5], v[2];
  // R I R^T re-expresses the tensor from the inertial axes in the link axes. With rpy absent, R is
  // the identity and the tensor is kept as read.
  body.inertia = rotation * in_inertial_axes * rotation.transpose();
  return body;
}

JointType TypeOf(const char* type, const std::string& name) {
  // A missing type attribute becomes the empty string and so falls through to kFixed.
  const std::string t = type == nullptr ? "" : type;
  // A continuous joint becomes the same kRevolute as a limited one.
  if (t == "revolute" || t == "continuous") {
    return JointType::kRevolute;
  }
  if (t == "prismatic") {
    return JointType::kPrismatic;
  }
  if (t == "ball") {
    return JointType::kSpherical;
  }
  if (t == "floating") {
    const std::string suffix = "_spherical";
    // The size check keeps compare from being called with an out-of-range position when the name
    // is shorter than the suffix. Example: "hip_spherical" gives kSpherical, while "base" gives
    // kFree.
    const bool spherical =
        name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    return spherical ? JointType::kSpherical : JointType::kFree;
  }
  return JointType::kFixed;  // fixed, planar and unknown types
}

std::string LinkOf(const XMLElement* joint, const char* element) {
  const XMLElement* e = joint->FirstChildElement(element);
  // An empty string, whether from a missing element or from a missing or empty link attribute,
  // becomes a missing-parent or missing-child error in ReadJoint.
  const char* link = e == nullptr ? nullptr : e->Attribute("link");
  return link == nullptr ? std::string() : std::string(link);
}

BodyGraph::Link ReadJoint(const XMLElement* e, const std::string& name) {
  BodyGraph::Link link;
  link.joint.name = name;
  link.joint.type = TypeOf(e->Attribute("type"), name);
  ReadOrigin(e, "joint", name, &link.joint.origin_rotation, &link.joint.origin_position);
  // The axis is read for every joint, so a malformed axis throws even on a fixed joint.
  const Eigen::Vector3d axis = Vector(e->FirstChildElement("axis"), "xyz", Eigen::Vector3d::UnitX(), "joint", name);
  // Only types with a positive JointDof check and store the axis; the others keep Joint's default
  // unit X.
  if (JointDof(link.joint.type) > 0) {
    if (axis.norm() == 0.0) {
      throw DescriptionError(DescriptionErrc::kZeroAxis, "Joint [" + name + "] has a zero axis");
    }
    // Example: "0 0 2" is stored as (0, 0, 1).
    link.joint.axis = axis.normalized();
  }
  link.parent = LinkOf(e, "parent");
  link.child = LinkOf(e, "child");
  if (link.parent.empty()) {
    throw DescriptionError(DescriptionErrc::kMissingParent, "Joint [" + name + "] has no parent link");
  }
  if (link.child.empty()) {
    throw DescriptionError(DescriptionErrc::kMissingChild, "Joint [" + name + "] has no child link");
  }
  return link;
}

}  // namespace

UrdfModel ParseUrdf(const std::string& text) {
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
    throw DescriptionError(DescriptionErrc::kNotXml, std::string("URDF is not well-formed XML: ") + doc.ErrorStr());
  }
  const XMLElement* robot = doc.FirstChildElement("robot");
  if (robot == nullptr) {
    throw DescriptionError(DescriptionErrc::kNoRobot, "URDF has no <robot> element");
  }
  UrdfModel model;
  BodyGraph& graph = model.graph;
  // This set holds link names in the first loop and is cleared for joint names in the second, so a
  // joint may share a link's name.
  std::unordered_set<std::string> names;
  for (const XMLElement* e = robot->FirstChildElement("link"); e != nullptr; e = e->NextSiblingElement("link")) {
    const char* name = e->Attribute("name");
    if (name == nullptr || *name == '\0') {
      throw DescriptionError(DescriptionErrc::kUnnamedLink, "URDF has a <link> without a name");
    }
    if (!names.insert(name).second) {
      throw DescriptionError(DescriptionErrc::kDuplicateLink, "URDF has two links named [" + std::string(name) + "]");
    }
    graph.bodies.push_back(ReadLink(e, name));
  }
  if (graph.bodies.empty()) {
    throw DescriptionError(DescriptionErrc::kNoLinks, "URDF has no <link> element");
  }
  names.clear();
  // The child name of every joint: a body named here has a parent and cannot be the root.
  std::unordered_set<std::string> children;
  for (const XMLElement* e = robot->FirstChildElement("joint"); e != nullptr; e = e->NextSiblingElement("joint")) {
    const char* name = e->Attribute("name");
    if (name == nullptr || *name == '\0') {
      throw DescriptionError(DescriptionErrc::kUnnamedJoint, "URDF has a <joint> without a name");
    }
    if (!names.insert(name).second) {
      throw DescriptionError(DescriptionErrc::kDuplicateJoint, "URDF has two joints named [" + std::string(name) + "]");
    }
    graph.links.push_back(ReadJoint(e, name));
    children.insert(graph.links.back().child);
  }
  // Example: links base and arm with a joint base->arm give children {arm}, so the root is base.
  // When several bodies have no parent, the first declared one is taken, and MakeMultiBody rejects
  // the bodies it cannot reach.
  const auto root = std::find_if(graph.bodies.begin(), graph.bodies.end(),
                                 [&](const Body& b) { return children.count(b.name) == 0; });
  // Every body is some joint's child, so no body can start the tree.
  if (root == graph.bodies.end()) {
    throw DescriptionError(DescriptionErrc::kCycle, "URDF has no root link: its joints form a cycle");
  }
  graph.root = root->name;
  // The graph stays in the model beside the tree so that bodies can be added later and the tree
  // rebuilt.
  model.mb = MakeMultiBody(graph);
  return model;
}

}  // namespace talvor::zmt_impl::rbd
