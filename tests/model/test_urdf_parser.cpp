// What the description parser makes of well-formed and malformed URDFs.

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "model/rbd/description_error.hpp"
#include "model/rbd/urdf_parser.hpp"
#include "tests/model/arm_support.hpp"

namespace {

using namespace talvor::zmt_impl::rbd;

// A robot element around `body`.
std::string Robot(const std::string& body) { return "<robot name=\"r\">" + body + "</robot>"; }

// Two links without a joint, so each is a root (the TwoRoots case); most cases add one joint from
// a to b.
const char* const kTwoLinks = R"(<link name="a"/><link name="b"/>)";
// The attributes replace both name and type, so passing only type="fixed" yields a joint without a
// name.
std::string Joint(const std::string& inner, const std::string& attributes = R"(name="j" type="revolute")") {
  return "<joint " + attributes + ">" + inner + "</joint>";
}
const char* const kAToB = R"(<parent link="a"/><child link="b"/>)";

// One malformed input, with the error code and the exact what() text the parser must produce for
// it.
struct ErrorCase {
  const char* name;
  std::string urdf;
  DescriptionErrc code;
  std::string text;
};

// Lets gtest print a parameter by its case name, so a failing case is reported as, for example,
// Cases/MalformedDescription.IsRefusedWithItsOwnText/NoMass-like output rather than raw struct
// bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class MalformedDescription : public ::testing::TestWithParam<ErrorCase> {};

// Returning normally fails the test; an exception of another type escapes the catch and fails it
// too.
TEST_P(MalformedDescription, IsRefusedWithItsOwnText) {
  const ErrorCase& c = GetParam();
  try {
    ParseUrdf(c.urdf);
    FAIL() << "accepted";
  } catch (const DescriptionError& e) {
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(std::string(e.what()), c.text);
  }
}

// Link a stays bare and link b carries the inertial, so these errors name link [b].
std::string Inertial(const std::string& inner) {
  return R"(<link name="a"/><link name="b"><inertial>)" + inner + "</inertial></link>";
}
// All six inertia values, so each case lacks exactly the part it names.
const char* const kInertia = R"(<inertia ixx="1" iyy="1" izz="1" ixy="0" ixz="0" iyz="0"/>)";

// The texts are compared whole, so rewording a message breaks its case. Some inputs share a code:
// an empty name counts as no name, a valueless mass as no mass, and a negative mass is a bad
// number. Two cycle messages differ: when every link is some joint's child (Cycle) there is no
// root, while a cycle beside root a, or a self loop, is reported through link [b].
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedDescription,
    ::testing::Values(
        ErrorCase{"NotXml", "<robot name=\"r\"><link name=\"a\"></robot>", DescriptionErrc::kNotXml,
                  "URDF is not well-formed XML: Error=XML_ERROR_MISMATCHED_ELEMENT ErrorID=14 (0xe) Line number=1: "
                  "XMLElement name=link"},
        ErrorCase{"Empty", "", DescriptionErrc::kNotXml,
                  "URDF is not well-formed XML: Error=XML_ERROR_EMPTY_DOCUMENT ErrorID=13 (0xd) Line number=0"},
        ErrorCase{"NoRobot", "<model><link name=\"a\"/></model>", DescriptionErrc::kNoRobot,
                  "URDF has no <robot> element"},
        ErrorCase{"NoLinks", Robot(""), DescriptionErrc::kNoLinks, "URDF has no <link> element"},
        ErrorCase{"UnnamedLink", Robot("<link/>"), DescriptionErrc::kUnnamedLink, "URDF has a <link> without a name"},
        ErrorCase{"EmptyLinkName", Robot("<link name=\"\"/>"), DescriptionErrc::kUnnamedLink,
                  "URDF has a <link> without a name"},
        ErrorCase{"UnnamedJoint", Robot(kTwoLinks + Joint(kAToB, "type=\"fixed\"")), DescriptionErrc::kUnnamedJoint,
                  "URDF has a <joint> without a name"},
        ErrorCase{"DuplicateLink", Robot(R"(<link name="a"/><link name="a"/>)"), DescriptionErrc::kDuplicateLink,
                  "URDF has two links named [a]"},
        ErrorCase{"DuplicateJoint", Robot(kTwoLinks + Joint(kAToB) + Joint(kAToB)), DescriptionErrc::kDuplicateJoint,
                  "URDF has two joints named [j]"},
        ErrorCase{"NoParent", Robot(kTwoLinks + Joint(R"(<child link="b"/>)")), DescriptionErrc::kMissingParent,
                  "Joint [j] has no parent link"},
        ErrorCase{"NoChild", Robot(kTwoLinks + Joint(R"(<parent link="a"/>)")), DescriptionErrc::kMissingChild,
                  "Joint [j] has no child link"},
        ErrorCase{"UnknownLink", Robot(kTwoLinks + Joint(R"(<parent link="a"/><child link="c"/>)")),
                  DescriptionErrc::kUnknownLink, "Joint [j] refers to unknown link [c]"},
        ErrorCase{"BadOrigin", Robot(kTwoLinks + Joint(std::string(kAToB) + R"(<origin xyz="0 0,5 1"/>)")),
                  DescriptionErrc::kBadVector, "Bad vector [0 0,5 1] in <origin xyz> of joint [j]"},
        ErrorCase{"ShortRpy", Robot(kTwoLinks + Joint(std::string(kAToB) + R"(<origin rpy="0 1"/>)")),
                  DescriptionErrc::kBadVector, "Bad vector [0 1] in <origin rpy> of joint [j]"},
        ErrorCase{"LongAxis", Robot(kTwoLinks + Joint(std::string(kAToB) + R"(<axis xyz="0 0 1 0"/>)")),
                  DescriptionErrc::kBadVector, "Bad vector [0 0 1 0] in <axis xyz> of joint [j]"},
        ErrorCase{"InfiniteAxis", Robot(kTwoLinks + Joint(std::string(kAToB) + R"(<axis xyz="0 0 inf"/>)")),
                  DescriptionErrc::kBadVector, "Bad vector [0 0 inf] in <axis xyz> of joint [j]"},
        ErrorCase{"ZeroAxis", Robot(kTwoLinks + Joint(std::string(kAToB) + R"(<axis xyz="0 0 0"/>)")),
                  DescriptionErrc::kZeroAxis, "Joint [j] has a zero axis"},
        ErrorCase{"BadInertialOrigin", Robot(Inertial(R"(<origin xyz="a b c"/><mass value="1"/>)") + kInertia),
                  DescriptionErrc::kBadVector, "Bad vector [a b c] in <origin xyz> of link [b]"},
        ErrorCase{"NoMass", Robot(Inertial(kInertia)), DescriptionErrc::kMissingMass,
                  "Inertial of link [b] has no mass"},
        ErrorCase{"MassWithoutValue", Robot(Inertial(std::string("<mass/>") + kInertia)), DescriptionErrc::kMissingMass,
                  "Inertial of link [b] has no mass"},
        ErrorCase{"BadMass", Robot(Inertial(std::string("<mass value=\"1kg\"/>") + kInertia)),
                  DescriptionErrc::kBadNumber, "Bad number [1kg] in <mass value> of link [b]"},
        ErrorCase{"NegativeMass", Robot(Inertial(std::string("<mass value=\"-2\"/>") + kInertia)),
                  DescriptionErrc::kBadNumber, "Bad number [-2] in <mass value> of link [b]"},
        ErrorCase{"NoInertia", Robot(Inertial("<mass value=\"1\"/>")), DescriptionErrc::kMissingInertia,
                  "Inertial of link [b] has no inertia"},
        ErrorCase{"InertiaWithoutIyz",
                  Robot(Inertial(R"(<mass value="1"/><inertia ixx="1" iyy="1" izz="1" ixy="0" ixz="0"/>)")),
                  DescriptionErrc::kMissingInertia, "Inertial of link [b] has no inertia value [iyz]"},
        ErrorCase{"BadInertia",
                  Robot(Inertial(R"(<mass value="1"/><inertia ixx="1" iyy="nan" izz="1" ixy="0" ixz="0" iyz="0"/>)")),
                  DescriptionErrc::kBadNumber, "Bad number [nan] in <inertia iyy> of link [b]"},
        ErrorCase{"TwoParents",
                  Robot(R"(<link name="a"/><link name="b"/><link name="c"/>)" +
                        Joint(R"(<parent link="a"/><child link="c"/>)", R"(name="j1" type="fixed")") +
                        Joint(R"(<parent link="b"/><child link="c"/>)", R"(name="j2" type="fixed")")),
                  DescriptionErrc::kTwoParents, "Link [c] is the child of more than one joint"},
        ErrorCase{"Cycle",
                  Robot(kTwoLinks + Joint(kAToB, R"(name="j1" type="fixed")") +
                        Joint(R"(<parent link="b"/><child link="a"/>)", R"(name="j2" type="fixed")")),
                  DescriptionErrc::kCycle, "URDF has no root link: its joints form a cycle"},
        ErrorCase{"CycleBesideARoot",
                  Robot(R"(<link name="a"/><link name="b"/><link name="c"/>)" +
                        Joint(R"(<parent link="b"/><child link="c"/>)", R"(name="j1" type="fixed")") +
                        Joint(R"(<parent link="c"/><child link="b"/>)", R"(name="j2" type="fixed")")),
                  DescriptionErrc::kCycle, "URDF joints form a cycle through link [b]"},
        ErrorCase{"SelfLoop", Robot(kTwoLinks + Joint(R"(<parent link="b"/><child link="b"/>)")),
                  DescriptionErrc::kCycle, "URDF joints form a cycle through link [b]"},
        ErrorCase{"TwoRoots", Robot(kTwoLinks), DescriptionErrc::kSeveralRoots,
                  "URDF has more than one root link: [a] and [b]"}));

// Arm7Urdf has nine links in one chain, seven of them moving.
TEST(UrdfParser, TheArmIsADepthFirstTreeWithEveryLinkABody) {
  const UrdfModel parsed = ParseUrdf(model_test::Arm7Urdf());
  const MultiBody& mb = parsed.mb;
  std::vector<std::string> names;
  for (const Body& b : mb.bodies) {
    names.push_back(b.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"base_link", "link1", "link2", "link3", "link4", "link5", "link6", "link7",
                                             "flange"}));
  EXPECT_EQ(mb.dof, 7);
  EXPECT_EQ(mb.params, 7);
  // Each body's first coordinate index, or -1 where its joint has none: the root and the fixed
  // flange get -1, and link1 to link7 take 0 to 6, which gives dof 7.
  EXPECT_EQ(mb.coord, (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, -1}));
  // Parent body index, -1 for the root; in a chain, body i hangs from body i-1.
  EXPECT_EQ(mb.parent, (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_DOUBLE_EQ(mb.bodies[8].mass, 0.21);
  // Joints are indexed like bodies, so joints[8] is the joint that attaches body 8, the flange.
  EXPECT_EQ(mb.joints[8].name, "flange_joint");
  EXPECT_EQ(mb.joints[8].type, JointType::kFixed);
  EXPECT_NEAR(mb.joints[5].axis.norm(), 1.0, 1e-15) << "axes are normalised";
}

// Bodies come out root first, then depth first with the children of a link in their joints'
// declaration order, whatever order the links are declared in.
TEST(UrdfParser, ChildrenFollowTheirJointsDeclarationOrderDepthFirst) {
  // Joints declared out of tree order; the root is declared last.
  const UrdfModel parsed = ParseUrdf(Robot(
      R"(<link name="x2"/><link name="x1"/><link name="y"/><link name="x1a"/><link name="root"/>
         <joint name="jx1a" type="fixed"><parent link="x1"/><child link="x1a"/></joint>
         <joint name="jy" type="planar"><parent link="root"/><child link="y"/></joint>
         <joint name="jx2" type="prismatic"><parent link="y"/><child link="x2"/></joint>
         <joint name="jx1" type="continuous"><parent link="y"/><child link="x1"/></joint>)"));
  std::vector<std::string> names;
  for (const Body& b : parsed.mb.bodies) {
    names.push_back(b.name);
  }
  // y's joints are jx2 then jx1, so x2 precedes x1, and x1a follows its parent x1.
  EXPECT_EQ(names, (std::vector<std::string>{"root", "y", "x2", "x1", "x1a"}));
  // joints[1] attaches body 1, y, through the planar jy.
  EXPECT_EQ(parsed.mb.joints[1].type, JointType::kFixed) << "planar joints are fixed";
  // root and y (planar, read as fixed) have no coordinate, prismatic x2 takes 0, continuous x1
  // takes 1, and fixed x1a has none.
  EXPECT_EQ(parsed.mb.coord, (std::vector<int>{-1, -1, 0, 1, -1}));
}

// dof and params are the model's two coordinate counts. An unknown type such as hinge reads as
// fixed, and a floating joint named j_spherical becomes spherical instead of free.
TEST(UrdfParser, JointTypesAndTheirCoordinateCounts) {
  struct Case {
    const char* type;
    const char* joint_name;
    JointType expected;
    int dof;
    int params;
  };
  const Case cases[] = {
      {"revolute", "j", JointType::kRevolute, 1, 1},   {"continuous", "j", JointType::kRevolute, 1, 1},
      {"prismatic", "j", JointType::kPrismatic, 1, 1}, {"fixed", "j", JointType::kFixed, 0, 0},
      {"planar", "j", JointType::kFixed, 0, 0},        {"hinge", "j", JointType::kFixed, 0, 0},
      {"floating", "j", JointType::kFree, 6, 7},       {"floating", "j_spherical", JointType::kSpherical, 3, 4},
      {"ball", "j", JointType::kSpherical, 3, 4},
  };
  // Each case builds a fresh two-link robot whose only joint is joints[1], the one that attaches
  // body b.
  for (const Case& c : cases) {
    const UrdfModel parsed = ParseUrdf(
        Robot(kTwoLinks + Joint(kAToB, std::string("name=\"") + c.joint_name + "\" type=\"" + c.type + "\"")));
    EXPECT_EQ(parsed.mb.joints[1].type, c.expected) << c.type;
    EXPECT_EQ(parsed.mb.dof, c.dof) << c.type;
    EXPECT_EQ(parsed.mb.params, c.params) << c.type;
    // In these cases Supported() holds exactly when the two counts agree, so free and spherical
    // joints are not supported.
    EXPECT_EQ(parsed.mb.Supported(), c.dof == c.params) << c.type;
  }
}

// A locale that writes and reads numbers with a decimal comma.
struct DecimalComma : std::numpunct<char> {
  // Under this facet a locale-aware stream writes and reads 3.95 as 3,95.
  char do_decimal_point() const override { return ','; }
};

TEST(UrdfParser, NumbersReadTheSameUnderAnyGlobalLocale) {
  // The locale takes ownership of the facet; global() returns the locale it replaces.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
  const UrdfModel parsed = ParseUrdf(model_test::Arm7Urdf());
  // Restored straight after parsing, before the checks, so that later tests run under the previous
  // global locale.
  std::locale::global(previous);
  // Both values come from the arm description; reading only up to a point would give 3 and 0
  // instead.
  EXPECT_DOUBLE_EQ(parsed.mb.bodies[1].mass, 3.95);
  EXPECT_DOUBLE_EQ(parsed.mb.joints[1].origin_position.z(), 0.155);
}

// A chain of 20000 fixed joints, each link l_i the child of l_(i-1); a walk that recursed once per
// link would go 20000 calls deep.
TEST(UrdfParser, DeepChainsAreWalkedWithoutRecursion) {
  std::string body = "<link name=\"l0\"/>";
  const int n = 20000;
  for (int i = 1; i <= n; ++i) {
    body += "<link name=\"l" + std::to_string(i) + "\"/><joint name=\"j" + std::to_string(i) +
            "\" type=\"fixed\"><parent link=\"l" + std::to_string(i - 1) + "\"/><child link=\"l" + std::to_string(i) +
            "\"/></joint>";
  }
  // n joints hang n links from l0, giving n+1 bodies.
  EXPECT_EQ(ParseUrdf(Robot(body)).mb.bodies.size(), static_cast<std::size_t>(n + 1));
}

}  // namespace
