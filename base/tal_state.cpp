/*
 * Provides the one general status category, named "General", which gives texts for the four
 * general codes and "(unrecognized)" for any other code, and builds status values that point to
 * it.
 */
#include "base/tal_state.hpp"

namespace {

class TalGeneralStateCategoryImpl : public TalStateCategory {
 public:
  ~TalGeneralStateCategoryImpl() override {}
  const char* name() const override { return "General"; }
  const char* message(int code) const override {
    switch (code) {
      case OK: return "OK";
      case WARNING: return "Warning";
      case FAULT: return "Fault";
      case CRITICAL_FAULT: return "Critical fault";
      default: return "(unrecognized)";
    }
  }
};

}  // namespace

const TalStateCategory& TalGeneralStateCategory() {
  // Built once on the first call, thread-safe since C++11, so every TalState made here points at
  // this same object.
  static const TalGeneralStateCategoryImpl category;
  return category;
}

TalState _MakeTalState(TalGeneralState code) {
  return TalState{code, &TalGeneralStateCategory()};
}
