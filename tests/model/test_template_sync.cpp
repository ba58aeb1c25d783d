// Synchronising a user's URDF and kinematics YAML templates with the
// robot's joint origins: edits, kept content, refusals and failed writes.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <locale>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/template_sync.hpp"
#include "tests/model/arm_support.hpp"

namespace {

namespace fs = std::filesystem;
using talvor::zmt_impl::SyncKinematicsYamlTemplate;
using talvor::zmt_impl::SyncUrdfTemplate;
using talvor::zmt_impl::UrdfFetcher;

// The robot's origins test verbatim copying: double spaces, 3e-1 and -0 in joint1. joint3 has no
// rpy and joint6 has no attributes. joint7 holds text that is not fully numeric. The unnamed fixed
// joint has nothing to match by name.
const char kRobotUrdf[] = R"(<robot name="arm">
  <joint name="joint1" type="revolute"><origin xyz="0.1  0.2 3e-1" rpy="-0 1.5708 0"/></joint>
  <joint name="joint2" type="revolute"><origin xyz="0.01 0.02 0.03" rpy="0.4 0.5 0.6"/></joint>
  <joint name="joint3" type="revolute"><origin xyz="1.5 2.5 3.5"/></joint>
  <joint name="joint4" type="revolute"><origin xyz="4 4 4" rpy="4 4 4"/></joint>
  <joint name="joint5" type="revolute"><origin xyz="0.5 0.25 0.125" rpy="0 0 1"/></joint>
  <joint name="joint6" type="revolute"><origin/></joint>
  <joint name="joint7" type="revolute"><origin xyz="1 abc" rpy=" 2"/></joint>
  <joint type="fixed"><origin xyz="8 8 8" rpy="8 8 8"/></joint>
</robot>)";

class TemplateSync : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and tests from sharing a directory.
    dir_ = fs::temp_directory_path() / ("model_template_sync_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers from an earlier crashed run are cleared so the directory counts in the tests start
    // from zero.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    // Binary mode writes the text byte for byte, so later file comparisons are exact.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // Serves `urdf` (nullopt: a failed download) and counts the downloads.
  UrdfFetcher Serve(std::optional<std::string> urdf) {
    // The fetcher copies urdf but reaches downloads_ through this, so the fixture must outlive
    // every call to it.
    return [this, urdf] {
      ++downloads_;
      return urdf;
    };
  }
  template <typename F>
  static std::string ErrorText(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  fs::path dir_;
  int downloads_ = 0;
};

// What files may grow to while it is alive: writes beyond it fail (as on a
// full disk) instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // SIGXFSZ is ignored first so that exceeding the limit makes writes fail instead of killing
    // the test process.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Only the soft limit changes; the hard limit is kept from previous_, so the destructor can
    // raise the soft limit back.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores in reverse order: the limit first, then the handler, so no write can raise SIGXFSZ
  // while it is still fatal.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit previous_{};
  void (*previous_handler_)(int) = nullptr;
};

// The template covers each case: a duplicate joint1, joint2 without an origin, joint3 whose robot
// origin lacks rpy, a joint absent from the robot, an unnamed joint, and joint5 with xyz only.
const char kUrdfTemplate[] = R"(<?xml version="1.0"?>
<robot name="mine">
    <link name="base_link"/>
    <joint name="joint1" type="revolute">
        <origin xyz="0 0 0" rpy="0 0 0" extra="kept"/>
    </joint>
    <joint name="joint2" type="revolute"/>
    <joint name="joint3" type="revolute">
        <origin xyz="1 1 1" rpy="1 1 1"/>
    </joint>
    <joint name="joint1" type="revolute">
        <origin xyz="9 9 9" rpy="9 9 9"/>
    </joint>
    <joint name="template_only" type="fixed">
        <origin xyz="5 5 5" rpy="5 5 5"/>
    </joint>
    <joint type="fixed">
        <origin xyz="7 7 7" rpy="7 7 7"/>
    </joint>
    <joint name="joint5" type="revolute">
        <origin xyz="1 1 1"/>
    </joint>
</robot>
)";

TEST_F(TemplateSync, UrdfJointsTakeTheRobotsOriginTextsVerbatim) {
  const std::string path = Write("mine.urdf", kUrdfTemplate);
  // One download serves the whole rewrite.
  SyncUrdfTemplate(path, Serve(kRobotUrdf));
  std::string expected = kUrdfTemplate;
  auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  // First joint1 only; joint2 has no origin; the robot's joint3 lacks rpy;
  // joint5 gains the rpy attribute after its own.
  replace(R"(<origin xyz="0 0 0" rpy="0 0 0" extra="kept"/>)",
          R"(<origin xyz="0.1  0.2 3e-1" rpy="-0 1.5708 0" extra="kept"/>)");
  // This pattern first matches joint5, because joint3's origin also carries rpy. joint3, the
  // second joint1, template_only and the unnamed joint stay as written.
  replace(R"(<origin xyz="1 1 1"/>)", R"(<origin xyz="0.5 0.25 0.125" rpy="0 0 1"/>)");
  EXPECT_EQ(model_test::ReadFile(path), expected);
  EXPECT_EQ(downloads_, 1);
}

TEST_F(TemplateSync, UrdfRewriteKeepsModeAndSymbolicLinks) {
  const std::string path = Write("mine.urdf", kUrdfTemplate);
  // Mode 0640 is set so that a rewrite creating a fresh file with default permissions would be
  // caught.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const fs::path link = dir_ / "link.urdf";
  fs::create_symlink(path, link);
  // The path handed over is the link, so the change must land in the target while the link stays a
  // link.
  SyncUrdfTemplate(link.string(), Serve(kRobotUrdf));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(model_test::ReadFile(path).find("1.5708"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Only mine.urdf and link.urdf may remain, so any temporary file must have been renamed or
  // removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "no temporary left";
}

TEST_F(TemplateSync, UrdfRefusalsLeaveTheTemplateAsItWas) {
  const std::string good = Write("mine.urdf", kUrdfTemplate);
  const std::string not_xml = Write("bad.urdf", "<robot><joint></robot>");
  const std::string no_robot = Write("norobot.urdf", "<model/>");
  const std::string p = "[talvor::zmt::Model::SyncURDF] ";
  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> served;
    std::string text;
    int downloads;
  };
  // missing is never created, so its case also skips the unchanged-content check.
  const std::string missing = (dir_ / "missing.urdf").string();
  const Case cases[] = {
      {"missing template", missing, kRobotUrdf, p + "Failed to load template URDF at [" + missing + "]", 0},
      {"template not XML", not_xml, kRobotUrdf, p + "Failed to load template URDF at [" + not_xml + "]", 0},
      {"download failed", good, std::nullopt, p + "Failed to obtain URDF from server", 1},
      {"robot URDF not XML", good, std::string("<robot"), p + "Failed to parse the URDF obtained from server", 1},
      {"robot URDF without robot", good, std::string("<model/>"), p + "Failed to find <robot> element in URDF", 1},
      {"template without robot", no_robot, kRobotUrdf, p + "Failed to find <robot> element in URDF", 1},
  };
  for (const Case& c : cases) {
    downloads_ = 0;
    // The snapshot is taken before each call so any partial write is detected afterwards.
    const std::string before = fs::exists(c.path) ? model_test::ReadFile(c.path) : "";
    EXPECT_EQ(ErrorText([&] { SyncUrdfTemplate(c.path, Serve(c.served)); }), c.text) << c.name;
    EXPECT_EQ(downloads_, c.downloads) << c.name;
    if (fs::exists(c.path)) {
      EXPECT_EQ(model_test::ReadFile(c.path), before) << c.name;
    }
  }
  // The exception types differ by cause: a missing template gives invalid_argument, a failed
  // download gives runtime_error.
  EXPECT_THROW(SyncUrdfTemplate(missing, Serve(kRobotUrdf)), std::invalid_argument);
  EXPECT_THROW(SyncUrdfTemplate(good, Serve(std::nullopt)), std::runtime_error);
}

TEST_F(TemplateSync, AFailedWriteIsReportedAndLeavesTheTemplateWhole) {
  const std::string urdf = Write("mine.urdf", kUrdfTemplate);
  const std::string yaml = Write("mine.yaml", "kinematics:\n  joint2:\n    x: 1\n");
  {
    // A 16-byte limit is below either file's size, so both saves fail. The block ends the limit
    // before the reads below.
    FileSizeLimit full_disk(16);
    EXPECT_EQ(ErrorText([&] { SyncUrdfTemplate(urdf, Serve(kRobotUrdf)); }),
              "[talvor::zmt::Model::SyncURDF] Failed to save updated URDF to [" + urdf + "]");
    EXPECT_EQ(ErrorText([&] { SyncKinematicsYamlTemplate(yaml, Serve(kRobotUrdf)); }),
              "[talvor::zmt::Model::SyncKinematicsYAML] Failed to save updated YAML to [" + yaml + "]");
  }
  // Both files keep their old bytes exactly, and the directory count shows no temporary survived.
  EXPECT_EQ(model_test::ReadFile(urdf), kUrdfTemplate);
  EXPECT_EQ(model_test::ReadFile(yaml), "kinematics:\n  joint2:\n    x: 1\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "no temporary left";
}

TEST_F(TemplateSync, YamlEntriesListedByTheTemplateAreWrittenAsNumbers) {
  const std::string path = Write("mine.yaml", R"(# calibration
name: my_arm
kinematics:
  joint2:
    x: 7
    note: keep me
  joint3: {}
  joint6: {a: 1}
  joint7: {}
  not_in_robot:
    x: 3
other: [1, 2]
)");
  // The expected 4 matches the four listed joints the robot URDF also names, though joint6 ends
  // unchanged. not_in_robot is left alone.
  EXPECT_EQ(SyncKinematicsYamlTemplate(path, Serve(kRobotUrdf)), 4u);
  // The comment line and the final newline are not kept. Existing keys keep their place and new
  // ones follow. Flow maps stay flow. joint3 gets only xyz because its robot origin has no rpy. "1
  // abc" becomes 1, 0, 0 and " 2" becomes roll 2. Doubles are written with 17 significant digits,
  // so 0.03 reads 0.029999999999999999.
  EXPECT_EQ(model_test::ReadFile(path), R"(name: my_arm
kinematics:
  joint2:
    x: 0.01
    note: keep me
    y: 0.02
    z: 0.029999999999999999
    roll: 0.40000000000000002
    pitch: 0.5
    yaw: 0.59999999999999998
  joint3: {x: 1.5, y: 2.5, z: 3.5}
  joint6: {a: 1}
  joint7: {x: 1, y: 0, z: 0, roll: 2, pitch: 0, yaw: 0}
  not_in_robot:
    x: 3
other: [1, 2])");
}

// A locale that writes and reads numbers with a decimal comma.
struct DecimalComma : std::numpunct<char> {
  // Only the decimal point changes; grouping and digits follow the classic locale.
  char do_decimal_point() const override { return ','; }
};

TEST_F(TemplateSync, YamlNumbersAreTheSameUnderAnyGlobalLocale) {
  const std::string path = Write("mine.yaml", "kinematics:\n  joint2: {}\n");
  // The previous global locale is saved and restored straight after the call, so later tests see
  // the usual formatting.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
  SyncKinematicsYamlTemplate(path, Serve(kRobotUrdf));
  std::locale::global(previous);
  // Dots in the output show number formatting ignores the global decimal comma.
  EXPECT_EQ(model_test::ReadFile(path),
            "kinematics:\n  joint2: {x: 0.01, y: 0.02, z: 0.029999999999999999, roll: 0.40000000000000002, pitch: "
            "0.5, yaw: 0.59999999999999998}");
}

TEST_F(TemplateSync, YamlRefusalsLeaveTheTemplateAsItWas) {
  const std::string good = Write("mine.yaml", "kinematics:\n  joint2: {}\n");
  // A template whose root lacks kinematics, and one whose root is a scalar, are both refused with
  // the same text.
  const std::string no_kinematics = Write("nokin.yaml", "joints:\n  joint2: {}\n");
  const std::string scalar = Write("scalar.yaml", "just text\n");
  const std::string broken = Write("broken.yaml", "kinematics: [1, 2\n");
  const std::string missing = (dir_ / "missing.yaml").string();
  const std::string p = "[talvor::zmt::Model::SyncKinematicsYAML] ";
  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> served;
    std::string text;
    int downloads;
  };
  const Case cases[] = {
      {"missing template", missing, kRobotUrdf, p + "Failed to load template YAML at [" + missing + "]", 0},
      {"malformed template", broken, kRobotUrdf, p + "Failed to load template YAML at [" + broken + "]", 0},
      {"no kinematics", no_kinematics, kRobotUrdf, p + "Missing <kinematics> root node in the template YAML", 0},
      {"scalar template", scalar, kRobotUrdf, p + "Missing <kinematics> root node in the template YAML", 0},
      {"download failed", good, std::nullopt, p + "Failed to obtain URDF from server", 1},
      {"robot URDF not XML", good, std::string("<robot"), p + "Failed to parse the URDF obtained from server", 1},
      {"robot URDF without robot", good, std::string("<model/>"), p + "Failed to find <robot> element in URDF", 1},
  };
  for (const Case& c : cases) {
    downloads_ = 0;
    const std::string before = fs::exists(c.path) ? model_test::ReadFile(c.path) : "";
    EXPECT_EQ(ErrorText([&] { SyncKinematicsYamlTemplate(c.path, Serve(c.served)); }), c.text) << c.name;
    EXPECT_EQ(downloads_, c.downloads) << c.name;
    if (fs::exists(c.path)) {
      EXPECT_EQ(model_test::ReadFile(c.path), before) << c.name;
    }
  }
}

}  // namespace
