#pragma once
// Status values returned by every internal initialisation and request step.
// A value carries only a code; its texts come from the category it points to.

#include <cstdint>

/// General status codes; the library itself produces only OK and FAULT.
enum TalGeneralState : std::int32_t {
  OK = 100000,
  WARNING = 200000,
  FAULT = 300000,
  CRITICAL_FAULT = 400000,
};

/// A family of status codes and their texts.
class TalStateCategory {
 public:
  virtual ~TalStateCategory() = default;
  /// Name of the category.
  virtual const char* name() const = 0;
  /// Text describing one code of this category.
  virtual const char* message(int code) const = 0;
};

/// A status code and the category that gives it its texts (not owned).
struct TalState {
  std::int32_t code;
  const TalStateCategory* category;
};

/// The one general category, named "General".
const TalStateCategory& TalGeneralStateCategory();

/// The status value of the given code in the general category.
TalState _MakeTalState(TalGeneralState code);
