/*
 * Checks that _MakeTalState ties a code to the single general category, that this category names
 * only the exact codes 100000, 200000, 300000 and 400000 and calls every other int unrecognized,
 * and how the two caller readings sort each produced value.
 */
#include <gtest/gtest.h>

#include <climits>

#include "base/tal_state.hpp"

namespace {

// How the two kinds of caller read a status: a single call succeeds only on
// OK; the start-up chain fails only from FAULT upwards.
bool SingleCallSucceeded(const TalState& s) { return s.code == OK; }
// This reading relies on the codes rising as OK (100000) < WARNING (200000) < FAULT (300000) <
// CRITICAL_FAULT (400000), so a WARNING still lets start-up go on.
bool StartupStepSucceeded(const TalState& s) { return s.code < FAULT; }

TEST(TalState, MadeValuesPointAtTheOneGeneralCategory) {
  const TalState s = _MakeTalState(FAULT);
  EXPECT_EQ(s.code, 300000);
  EXPECT_EQ(s.category, &TalGeneralStateCategory());
  // Two calls give the same address, so comparing category pointers, as the line above does, is
  // meaningful.
  EXPECT_EQ(&TalGeneralStateCategory(), &TalGeneralStateCategory());
  EXPECT_STREQ(TalGeneralStateCategory().name(), "General");
}

TEST(TalState, MessagesMatchOnlyTheFourCodes) {
  const struct { int code; const char* text; } cases[] = {
      {100000, "OK"},          {200000, "Warning"},
      {300000, "Fault"},       {400000, "Critical fault"},
      {0, "(unrecognized)"},   {-1, "(unrecognized)"},
      {100001, "(unrecognized)"}, {250000, "(unrecognized)"},
      {400001, "(unrecognized)"}, {INT_MAX, "(unrecognized)"},
      {INT_MIN, "(unrecognized)"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(TalGeneralStateCategory().message(c.code), c.text) << c.code;
  }
}

TEST(TalState, SingleCallAndStartupReadingsAgreeOnProducedValues) {
  const struct { TalGeneralState code; bool single; bool startup; } cases[] = {
      {OK, true, true},
      {WARNING, false, true},
      {FAULT, false, false},
      {CRITICAL_FAULT, false, false},
  };
  for (const auto& c : cases) {
    const TalState s = _MakeTalState(c.code);
    EXPECT_EQ(SingleCallSucceeded(s), c.single) << c.code;
    EXPECT_EQ(StartupStepSucceeded(s), c.startup) << c.code;
  }
}

}  // namespace
