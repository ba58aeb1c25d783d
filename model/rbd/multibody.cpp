/*
 * Turns a BodyGraph of named bodies and joint links into a MultiBody whose arrays are indexed in
 * depth-first order from the root, so every parent precedes its children. MakeMultiBody first
 * checks each link, requiring known endpoints and at most one parent per body. It then records
 * each body's outgoing links in declared order and lets Builder::Walk append the bodies, joints,
 * parents and coordinate indices. Any body the walk misses is reported as a cycle or as a second
 * root.
 */
#include "model/rbd/multibody.hpp"

#include <unordered_map>

#include "model/rbd/description_error.hpp"

namespace talvor::zmt_impl::rbd {

// Gives the number of velocity coordinates of a joint type; fixed joints, like any unlisted value,
// give 0.
int JointDof(JointType type) {
  switch (type) {
    case JointType::kRevolute:
    case JointType::kPrismatic:
      return 1;
    case JointType::kSpherical:
      return 3;
    case JointType::kFree:
      return 6;
    case JointType::kFixed:
      break;
  }
  return 0;
}

// Gives the number of position parameters: the same as JointDof except spherical (4 for 3 dof) and
// free (7 for 6).
int JointParams(JointType type) {
  switch (type) {
    case JointType::kSpherical:
      return 4;
    case JointType::kFree:
      return 7;
    default:
      return JointDof(type);
  }
}

// Linear search that returns the first body with that name, or -1 when there is none.
int MultiBody::BodyIndex(const std::string& name) const {
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (bodies[i].name == name) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Returns false as soon as any joint is spherical or free, the types the algorithms do not handle.
bool MultiBody::Supported() const {
  for (const Joint& j : joints) {
    if (j.type == JointType::kSpherical || j.type == JointType::kFree) {
      return false;
    }
  }
  return true;
}

namespace {

struct Builder {
  const BodyGraph& graph;
  std::unordered_map<std::string, std::size_t> body_of;  // name -> graph body
  std::vector<std::vector<std::size_t>> children;        // graph body -> links, declared order
  std::vector<bool> visited;
  MultiBody mb;

  // Depth-first from `root`, iterative so that a long chain cannot exhaust
  // the stack.
  void Walk(std::size_t root) {
    struct Item {
      std::size_t body;
      int parent;
      const Joint* joint;
    };
    // The root takes a value-initialized Joint. The pointer to this local stays valid because the
    // stack is emptied before Walk returns, and mb.joints stores a copy.
    const Joint root_joint{};
    std::vector<Item> stack{{root, -1, &root_joint}};
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      visited[item.body] = true;
      const int index = static_cast<int>(mb.bodies.size());
      mb.bodies.push_back(graph.bodies[item.body]);
      mb.joints.push_back(*item.joint);
      mb.parent.push_back(item.parent);
      const int dof = JointDof(item.joint->type);
      // Coordinates are numbered in visit order. Below a root without a coordinate, a chain of
      // revolute, fixed and prismatic joints gets coordinates 0, -1 and 1, and dof becomes 2.
      mb.coord.push_back(dof > 0 ? mb.dof : -1);
      mb.dof += dof;
      mb.params += JointParams(item.joint->type);
      const std::vector<std::size_t>& links = children[item.body];
      // Children are pushed in reverse, so the first declared child is popped, and numbered,
      // first.
      for (auto l = links.rbegin(); l != links.rend(); ++l) {
        stack.push_back({body_of.at(graph.links[*l].child), index, &graph.links[*l].joint});
      }
    }
  }
};

}  // namespace

MultiBody MakeMultiBody(const BodyGraph& graph) {
  Builder b{graph,
            {},
            std::vector<std::vector<std::size_t>>(graph.bodies.size()),
            std::vector<bool>(graph.bodies.size(), false),
            {}};
  for (std::size_t i = 0; i < graph.bodies.size(); ++i) {
    b.body_of.emplace(graph.bodies[i].name, i);
  }
  std::vector<bool> has_parent(graph.bodies.size(), false);
  for (std::size_t l = 0; l < graph.links.size(); ++l) {
    const BodyGraph::Link& link = graph.links[l];
    // Both ends must name a known body before the at() lookups below.
    for (const std::string* end : {&link.parent, &link.child}) {
      if (b.body_of.count(*end) == 0) {
        throw DescriptionError(DescriptionErrc::kUnknownLink,
                               "Joint [" + link.joint.name + "] refers to unknown link [" + *end + "]");
      }
    }
    const std::size_t child = b.body_of.at(link.child);
    // A second incoming joint for the same child is rejected, which is what lets the walk treat
    // the links as a tree.
    if (has_parent[child]) {
      throw DescriptionError(DescriptionErrc::kTwoParents,
                             "Link [" + link.child + "] is the child of more than one joint");
    }
    has_parent[child] = true;
    // Link indices are kept in declared order, and Walk relies on this order.
    b.children[b.body_of.at(link.parent)].push_back(l);
  }
  const auto root = b.body_of.find(graph.root);
  if (root == b.body_of.end()) {
    throw DescriptionError(DescriptionErrc::kUnknownLink, "Root link [" + graph.root + "] does not exist");
  }
  // The named root must have no incoming joint. Otherwise the error is reported as a cycle through
  // it.
  if (has_parent[root->second]) {
    throw DescriptionError(DescriptionErrc::kCycle, "URDF joints form a cycle through link [" + graph.root + "]");
  }
  b.Walk(root->second);
  for (std::size_t i = 0; i < graph.bodies.size(); ++i) {
    if (!b.visited[i]) {
      // Every body has at most one parent and only the root has none, so a
      // body that the root does not reach sits on a cycle.
      throw DescriptionError(
          has_parent[i] ? DescriptionErrc::kCycle : DescriptionErrc::kSeveralRoots,
          has_parent[i] ? "URDF joints form a cycle through link [" + graph.bodies[i].name + "]"
                        : "URDF has more than one root link: [" + graph.root + "] and [" + graph.bodies[i].name + "]");
    }
  }
  return std::move(b.mb);
}

}  // namespace talvor::zmt_impl::rbd
