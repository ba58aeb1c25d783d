/*
 * Parses white-space separated decimal numbers with std::from_chars, which ignores the locale.
 * ReadOne handles the sign, leading spaces and out-of-range results. The two public readers loop
 * over ReadOne.
 */
#include "model/number_reading.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace talvor::zmt_impl {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads one number at `*cursor`, skipping leading white space; advances the
// cursor past it on success.
bool ReadOne(const char** cursor, double* value) {
  const char* p = *cursor;
  while (IsSpace(*p)) {
    ++p;
  }
  // from_chars needs an end pointer, so the rest of the NUL-terminated text bounds the parse.
  const char* end = p + std::strlen(p);
  bool negative = false;
  // The sign is stripped by hand because from_chars rejects a leading '+'. The parsed magnitude is
  // negated afterwards.
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (*p == '+' || *p == '-') {
    return false;  // from_chars would take a second sign after a '+'
  }
  double parsed = 0.0;
  const std::from_chars_result r = std::from_chars(p, end, parsed, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) {
    return false;
  }
  if (r.ec == std::errc::result_out_of_range) {
    // Like strtod: overflow gives infinity, underflow zero.
    double magnitude = 0.0;
    const char* exponent = p;
    while (exponent < r.ptr && *exponent != 'e' && *exponent != 'E') {
      ++exponent;
    }
    // A '-' right after the exponent marker means the value is too small: "1e-400" gives 0 and
    // "1e400" gives HUGE_VAL, and the sign applies after that.
    magnitude = (exponent < r.ptr && exponent[1] == '-') ? 0.0 : HUGE_VAL;
    parsed = magnitude;
  }
  *value = negative ? -parsed : parsed;
  *cursor = r.ptr;
  return true;
}

}  // namespace

std::size_t ReadNumbers(const char* text, double* values, std::size_t count) {
  const char* cursor = text;
  std::size_t read = 0;
  // ReadOne writes only on success.
  while (read < count && ReadOne(&cursor, &values[read])) {
    ++read;
  }
  return read;
}

bool ReadFiniteNumbers(const char* text, double* values, std::size_t count) {
  const char* cursor = text;
  for (std::size_t i = 0; i < count; ++i) {
    double v = 0.0;
    // After the first number, each number must begin with white space, so "1,2" and "1-2" fail.
    if ((i > 0 && !IsSpace(*cursor)) || !ReadOne(&cursor, &v) || !std::isfinite(v)) {
      return false;
    }
    values[i] = v;
  }
  while (IsSpace(*cursor)) {
    ++cursor;
  }
  // Only trailing white space may follow: "1 2 " with count 2 is true, while "1 2 3" is false.
  return *cursor == '\0';
}

}  // namespace talvor::zmt_impl
