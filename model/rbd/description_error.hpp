#pragma once
// The one error type of a malformed robot description.

#include <stdexcept>
#include <string>

namespace talvor::zmt_impl::rbd {

/// What is wrong with a description.
enum class DescriptionErrc {
  kNotXml,          ///< "URDF is not well-formed XML: <detail>"
  kNoRobot,         ///< "URDF has no <robot> element"
  kNoLinks,         ///< "URDF has no <link> element"
  kUnnamedLink,     ///< "URDF has a <link> without a name"
  kUnnamedJoint,    ///< "URDF has a <joint> without a name"
  kDuplicateLink,   ///< "URDF has two links named [x]"
  kDuplicateJoint,  ///< "URDF has two joints named [x]"
  kMissingParent,   ///< "Joint [x] has no parent link"
  kMissingChild,    ///< "Joint [x] has no child link"
  kUnknownLink,     ///< "Joint [x] refers to unknown link [y]"
  kBadVector,       ///< "Bad vector [text] in <elem attr> of <link|joint> [x]"
  kBadNumber,       ///< "Bad number [text] in <elem attr> of link [x]"
  kMissingMass,     ///< "Inertial of link [x] has no mass"
  kMissingInertia,  ///< "Inertial of link [x] has no inertia"
  kZeroAxis,        ///< "Joint [x] has a zero axis"
  kTwoParents,      ///< "Link [x] is the child of more than one joint"
  kCycle,           ///< "URDF joints form a cycle through link [x]" / "URDF has no root link: its joints form a cycle"
  kSeveralRoots,    ///< "URDF has more than one root link: [a] and [b]"
};

/// A malformed description: std::invalid_argument with a code.
class DescriptionError : public std::invalid_argument {
 public:
  DescriptionError(DescriptionErrc code, const std::string& what) : std::invalid_argument(what), code_(code) {}
  DescriptionErrc code() const noexcept { return code_; }

 private:
  DescriptionErrc code_;
};

}  // namespace talvor::zmt_impl::rbd
