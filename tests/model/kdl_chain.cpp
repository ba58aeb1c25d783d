/*
 * Turns URDF text into a KDL chain running from the root to a named tip link. It first collects
 * the joints on the tip's path, going upward, then adds them root-first. Each joint becomes a
 * fixed segment holding its origin frame, followed by a segment with the moving joint at identity
 * that carries the child link's inertia. segments_to records, for each child link, how many
 * segments reach it.
 */
#include "tests/model/kdl_chain.hpp"

#include <sstream>
#include <stdexcept>
#include <vector>

#include <kdl/frames.hpp>
#include <kdl/rigidbodyinertia.hpp>
#include <kdl/rotationalinertia.hpp>
#include <kdl/segment.hpp>
#include <tinyxml2.h>

namespace model_test {

namespace {

using tinyxml2::XMLElement;

// Returns the fallback when the element or the attribute is absent. Missing components stay 0, so
// "1 2" gives (1, 2, 0). The classic locale keeps "0.5" parsing the same under any global locale.
KDL::Vector Vec(const XMLElement* e, const char* attribute, KDL::Vector fallback) {
  const char* text = e == nullptr ? nullptr : e->Attribute(attribute);
  if (text == nullptr) {
    return fallback;
  }
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double x = 0, y = 0, z = 0;
  in >> x >> y >> z;
  return KDL::Vector(x, y, z);
}

// An absent origin gives the identity frame. URDF's fixed-axis roll-pitch-yaw matches KDL's RPY
// convention.
KDL::Frame Origin(const XMLElement* parent) {
  const XMLElement* o = parent->FirstChildElement("origin");
  const KDL::Vector rpy = Vec(o, "rpy", KDL::Vector::Zero());
  return KDL::Frame(KDL::Rotation::RPY(rpy.x(), rpy.y(), rpy.z()), Vec(o, "xyz", KDL::Vector::Zero()));
}

double Attr(const XMLElement* e, const char* name) {
  std::istringstream in(e->Attribute(name));
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
  return v;
}

// A link without an inertial element, such as the branched tree's marker, adds no mass to the
// chain.
KDL::RigidBodyInertia Inertia(const XMLElement* link) {
  const XMLElement* inertial = link->FirstChildElement("inertial");
  if (inertial == nullptr) {
    return KDL::RigidBodyInertia::Zero();
  }
  const KDL::Frame origin = Origin(inertial);
  const XMLElement* i = inertial->FirstChildElement("inertia");
  const KDL::RotationalInertia at_com(Attr(i, "ixx"), Attr(i, "iyy"), Attr(i, "izz"), Attr(i, "ixy"), Attr(i, "ixz"),
                                      Attr(i, "iyz"));
  // KDL wants the inertia at the centre of mass in the link's axes.
  const KDL::RigidBodyInertia in_inertial_axes(Attr(inertial->FirstChildElement("mass"), "value"), KDL::Vector::Zero(),
                                               at_com);
  // Moves the inertia from the centre of mass, in the inertial frame's axes, into the link frame.
  return origin * in_inertial_axes;
}

}  // namespace

KdlArm KdlChainFromUrdf(const std::string& urdf, const std::string& tip) {
  tinyxml2::XMLDocument doc;
  if (doc.Parse(urdf.c_str()) != tinyxml2::XML_SUCCESS || doc.FirstChildElement("robot") == nullptr) {
    throw std::runtime_error("not a URDF");
  }
  const XMLElement* robot = doc.FirstChildElement("robot");
  // joint_to is keyed by child link, because in a tree each link has at most one parent joint.
  std::map<std::string, const XMLElement*> links, joint_to;
  for (const XMLElement* l = robot->FirstChildElement("link"); l; l = l->NextSiblingElement("link")) {
    links[l->Attribute("name")] = l;
  }
  for (const XMLElement* j = robot->FirstChildElement("joint"); j; j = j->NextSiblingElement("joint")) {
    joint_to[j->FirstChildElement("child")->Attribute("link")] = j;
  }
  std::vector<const XMLElement*> path;  // joints from the tip back to the root
  // The walk stops at the root, the first link that is no joint's child. A tip that no joint names
  // yields an empty chain.
  for (std::string link = tip; joint_to.count(link) != 0;
       link = joint_to[link]->FirstChildElement("parent")->Attribute("link")) {
    path.push_back(joint_to[link]);
  }
  KdlArm arm;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const XMLElement* j = *it;
    const std::string child = j->FirstChildElement("child")->Attribute("link");
    const std::string type = j->Attribute("type");
    arm.chain.addSegment(
        KDL::Segment(std::string(j->Attribute("name")) + "_origin", KDL::Joint(KDL::Joint::None), Origin(j)));
    KDL::Joint joint(KDL::Joint::None);
    // Fixed joints, and any other type, keep Joint::None and only place the child.
    if (type == "revolute" || type == "continuous" || type == "prismatic") {
      // URDF's default axis is x. The axis is normalised because files may give non-unit axes,
      // such as "1 0.5 0.2".
      KDL::Vector axis = Vec(j->FirstChildElement("axis"), "xyz", KDL::Vector(1, 0, 0));
      axis.Normalize();
      joint = KDL::Joint(j->Attribute("name"), KDL::Vector::Zero(), axis,
                         type == "prismatic" ? KDL::Joint::TransAxis : KDL::Joint::RotAxis);
    }
    arm.chain.addSegment(KDL::Segment(child, joint, KDL::Frame::Identity(), Inertia(links.at(child))));
    // Each joint adds two segments, so the child of the n-th joint from the root maps to 2n.
    arm.segments_to[child] = arm.chain.getNrOfSegments();
  }
  return arm;
}

}  // namespace model_test
