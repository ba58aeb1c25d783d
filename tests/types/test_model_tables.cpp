// Robot models, per-model tables, angle conversions and service texts.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zmt/data.hpp"
#include "zmt/internal/angles.hpp"
#include "zmt/internal/model_names.hpp"
#include "zmt/internal/model_tables.hpp"
#include "zmt/internal/service_constants.hpp"

namespace zmt = talvor::zmt;
using namespace talvor::zmt_impl;

namespace {

// Infinity is what the external axes get in front of a model's row in the expected K_q_nom.
constexpr double kInf = std::numeric_limits<double>::infinity();
using Vec = std::vector<double>;

// Expected joint stiffness rows, seven entries each except kJ3, which has three for model 8.
const Vec kJ1 = {6000, 6000, 4200, 4200, 1500, 1500, 1500};
const Vec kJ2 = {12000, 12000, 10000, 10000, 5000, 5000, 5000};
const Vec kJ3 = {6000, 6000, 6000};
const Vec kJ4 = {8500, 8500, 8500, 8500, 2000, 2000, 2000};
const Vec kJ5 = {22000, 22000, 22000, 22000, 4000, 4000, 4000};
// Expected Cartesian stiffness rows, six entries each, compared with RobotInfo::K_x_nom.
const Vec kC1 = {10000, 10000, 10000, 1500, 1500, 1500};
const Vec kC2 = {20000, 20000, 20000, 3000, 3000, 3000};
const Vec kC3 = {15000, 15000, 15000, 0, 0, 0};
const Vec kC4 = {15000, 15000, 15000, 2000, 2000, 2000};
const Vec kC5 = {30000, 30000, 30000, 4000, 4000, 4000};

// The text of the exception E that `call` throws; empty when it throws none.
template <class E, class Call>
std::string ErrorText(Call call) {
  // Only exceptions of type E are caught; any other type propagates and fails the test, and a call
  // that throws nothing gives empty text, which differs from every expected message.
  try {
    call();
  } catch (const E& e) {
    return e.what();
  }
  return {};
}

// a is taken by value and returned, so the caller's list stays unchanged.
Vec Concat(Vec a, const Vec& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(ModelNames, TableFromUnknownToQuessaMax) {
  using Entries = std::vector<std::pair<int, std::string>>;
  const Entries expected = {
      {0, "Unknown"},  {1, "Arvel4"},       {2, "Arvel4s"},    {3, "Arvel4R"},
      {4, "Arvel4sR"}, {5, "Arvel4M"},      {6, "Arvel10"},    {7, "Arvel10s"},
      {8, "Skyloom"},  {9, "BrisenL"},      {10, "BrisenH"},   {11, "Duovex"},
      {12, "QuessaLite"}, {13, "QuessaPro"}, {14, "QuessaMax"},
  };
  // Copying into a vector of pairs compares keys, texts and order together; the expected list runs
  // from 0 to 14 without gaps.
  const auto& names = ModelNames();
  EXPECT_EQ(Entries(names.begin(), names.end()), expected);
  EXPECT_EQ(ModelName(9), "BrisenL");
  // Ids outside 0 to 14 throw std::out_of_range rather than giving "Unknown".
  for (int missing : {-1, 15, 1000}) EXPECT_THROW(ModelName(missing), std::out_of_range) << missing;
}

TEST(ModelNames, FindModelIdMatchesExactNamesOnly) {
  // Only an exact, case-sensitive match gives a nonzero id; lower case, a trailing blank, the
  // empty string and a prefix all give 0, which is also what "Unknown" gives.
  const std::pair<const char*, int> cases[] = {
      {"Arvel4", 1},   {"Arvel4sR", 4}, {"Skyloom", 8}, {"QuessaMax", 14},
      {"Unknown", 0},  {"arvel4", 0},   {"Arvel4 ", 0}, {"", 0},
      {"Arvel", 0},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(FindModelId(name), id) << '"' << name << '"';
}

TEST(NominalStiffness, AxesGetInfinityThenTheModelRow) {
  // Model 5 with one external axis expects one infinity followed by the seven kJ1 entries, eight
  // in all, with the external axes first; cases with no axes get the row alone, and models 11 and
  // 14 share model 9's rows.
  const struct {
    int model;
    std::size_t external_axes;
    Vec K_q_nom;
    Vec K_x_nom;
  } cases[] = {
      {1, 0, kJ1, kC1},
      {5, 1, Concat({kInf}, kJ1), kC1},
      {6, 2, Concat({kInf, kInf}, kJ2), kC2},
      {7, 0, kJ2, kC2},
      {8, 0, kJ3, kC3},
      {9, 0, kJ4, kC4},
      {10, 2, Concat({kInf, kInf}, kJ5), kC5},
      {11, 0, kJ4, kC4},
      {14, 0, kJ4, kC4},
  };
  for (const auto& c : cases) {
    zmt::RobotInfo info;
    info.DoF_e = c.external_axes;
    info.K_q_nom = {1, 2, 3};  // replaced, not appended to
    FillNominalStiffness(c.model, info);
    EXPECT_EQ(info.K_q_nom, c.K_q_nom) << c.model;
    // K_x_nom is a fixed array, copied into a vector to compare with the expected row.
    EXPECT_EQ(Vec(info.K_x_nom.begin(), info.K_x_nom.end()), c.K_x_nom) << c.model;
  }
}

TEST(NominalStiffness, UnsupportedModelsFailAndLeaveTheInfoAlone) {
  // 0, 15 and -3 are all unsupported and give the same message.
  for (int model : {0, 15, -3}) {
    zmt::RobotInfo info;
    info.DoF_e = 2;
    info.K_q_nom = {1};
    info.K_x_nom[0] = 9;
    EXPECT_EQ(ErrorText<std::logic_error>([&] { FillNominalStiffness(model, info); }),
              "[talvor::zmt::Robot] Unsupported robot model")
        << model;
    // The throw must come before any field is written: K_q_nom and K_x_nom keep the values set
    // above.
    EXPECT_EQ(info.K_q_nom, Vec{1});
    EXPECT_EQ(info.K_x_nom[0], 9.0);
  }
}

TEST(AngleConversion, DividesFirstThenMultiplies) {
  // Last-bit values: multiplying first would give 5.061454830783555 for 290.
  const std::pair<double, double> deg_to_rad[] = {
      {262.5, 4.581489286485115},
      {290, 5.061454830783556},
      {160.4, 2.799508120198905},
      {0, 0},
  };
  // Doubles are compared exactly: the expected values are the last-bit results of dividing first,
  // so any change of formula or constant shows up.
  for (const auto& [deg, rad] : deg_to_rad) EXPECT_EQ(DegToRad(deg), rad) << deg;
  // For 290 the multiply-first formula gives a different double, so this input can tell the two
  // orders apart.
  EXPECT_NE(DegToRad(290), 290 * kPi / 180);
  EXPECT_EQ(RadToDeg(0.34777), 19.92575324126464);
}

TEST(DefaultSafetyLimits, ConvertedToRadiansForModelsOneToEight) {
  for (int model = 1; model <= 8; ++model) {
    const auto limits = DefaultSafetyLimitsInRadians(model);
    // Model 8 has three joints; models 1 to 7 have seven.
    const std::size_t joints = model == 8 ? 3 : 7;
    for (const auto* v : {&limits.q_min, &limits.q_max, &limits.dq_max_normal,
                          &limits.dq_max_reduced}) {
      EXPECT_EQ(v->size(), joints) << model;
    }
  }
  const auto arvel4r = DefaultSafetyLimitsInRadians(3);
  // These equal the DegToRad results pinned above: 4.581489286485115 for 262.5 degrees and
  // 5.061454830783556 for 290 degrees.
  EXPECT_EQ(arvel4r.q_max[5], 4.581489286485115);
  EXPECT_EQ(arvel4r.dq_max_normal[4], 5.061454830783556);
  EXPECT_EQ(arvel4r.q_min[3], DegToRad(-109.5));
  EXPECT_EQ(arvel4r.dq_max_reduced, Vec(7, DegToRad(75)));

  const auto arvel10 = DefaultSafetyLimitsInRadians(6);
  EXPECT_EQ(arvel10.q_min[1], DegToRad(-155.5));
  EXPECT_EQ(arvel10.dq_max_normal[0], DegToRad(110));

  const auto skyloom = DefaultSafetyLimitsInRadians(8);
  // 2.799508120198905 is DegToRad(160.4), the value pinned above, for each of the three joints.
  EXPECT_EQ(skyloom.dq_max_reduced, Vec(3, 2.799508120198905));
  EXPECT_EQ(skyloom.q_min, Vec(3, DegToRad(-55)));
  EXPECT_EQ(skyloom.q_max, Vec(3, DegToRad(68.5)));
  EXPECT_EQ(skyloom.dq_max_normal, Vec(3, DegToRad(200.5)));

}

TEST(DefaultSafetyLimits, NotFinalizedForOtherModels) {
  // Models 0 and 9 to 14 have names but no finalised limits, so they throw logic_error with the
  // model's name in the text.
  const std::pair<int, const char*> cases[] = {
      {9, "BrisenL"}, {10, "BrisenH"}, {11, "Duovex"}, {12, "QuessaLite"},
      {13, "QuessaPro"}, {14, "QuessaMax"}, {0, "Unknown"},
  };
  for (const auto& [model, name] : cases) {
    EXPECT_EQ(ErrorText<std::logic_error>([model = model] { DefaultSafetyLimitsInRadians(model); }),
              std::string("[talvor::zmt::Safety] Default safety limits of robot model [") + name +
                  "] is not finalized");
  }
  // 15 has no name, so it fails with out_of_range instead.
  EXPECT_THROW(DefaultSafetyLimitsInRadians(15), std::out_of_range);
}

TEST(DefaultCaliPosture, RowByModel) {
  const Vec p1 = {0, 0, 0, 0, 0, 0.34777, 0};
  for (int model = 1; model <= 14; ++model) {
    // Models 1 to 7 share one posture with 0.34777 at the sixth joint, model 8 gets three zeros,
    // and models 9 to 14 seven zeros.
    const Vec expected = model <= 7 ? p1 : model == 8 ? Vec(3, 0.0) : Vec(7, 0.0);
    EXPECT_EQ(DefaultCaliPosture(model), expected) << model;
  }
  EXPECT_EQ(ErrorText<std::logic_error>([] { DefaultCaliPosture(0); }),
            "[talvor::zmt::Maintenance] Default calibration posture of robot model [Unknown] is "
            "not specified");
  // Ids outside the name table throw out_of_range rather than the logic_error that model 0 gets.
  for (int model : {15, -1}) EXPECT_THROW(DefaultCaliPosture(model), std::out_of_range) << model;
}

TEST(ServiceConstants, ExactTexts) {
  // Gripper keys, the tool name and plan names are compared as exact texts, case included.
  const std::pair<const std::string&, const char*> texts[] = {
      {kGripperKeyInit, "isInit"},
      {kGripperKeyTargetWidth, "targetWidth"},
      {kGripperKeyTargetVel, "targetVel"},
      {kGripperKeyTargetForce, "targetForce"},
      {kFlangeToolName, "Flange"},
      {kToolCaliPlanWithTool, "PLAN-ToolDynCaliWithTool-ZMT"},
      {kToolCaliPlanNoTool, "PLAN-ToolDynCaliNoTool-ZMT"},
  };
  for (const auto& [actual, expected] : texts) EXPECT_EQ(actual, expected);
}
