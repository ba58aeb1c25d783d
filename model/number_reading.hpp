#pragma once
// Numbers read from description and template texts, independent of the
// program's locale (a decimal point is always '.').

#include <cstddef>

namespace talvor::zmt_impl {

/// Reads up to `count` numbers separated by white space from the start of
/// `text`, the way "%lf %lf ..." reads them in the classic locale; stops at
/// the first text that is no number. Returns how many were read; the values
/// not read are left as they were.
std::size_t ReadNumbers(const char* text, double* values, std::size_t count);

/// True when `text` holds exactly `count` finite numbers separated by white
/// space (white space around them allowed), stored in `values`.
bool ReadFiniteNumbers(const char* text, double* values, std::size_t count);

}  // namespace talvor::zmt_impl
