/*
 * Formats doubles through one classic-locale string stream per thread.
 */
#include "zmt/internal/number_text.hpp"

#include <locale>
#include <sstream>

namespace talvor::zmt_impl {

std::string FormatDouble(double value, std::ios_base::fmtflags flags, std::streamsize precision) {
  // One scratch stream per thread, fixed to the classic locale.
  thread_local std::ostringstream out = [] {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    return s;
  }();
  // Clears the text, error state, flags, precision and width left by this thread's previous call,
  // so a result never depends on call order.
  out.str(std::string());
  out.clear();
  out.flags(flags);
  out.precision(precision);
  out.width(0);
  out << value;
  return out.str();
}

std::string FormatFixed(double value, int decimals) {
  return FormatDouble(value, std::ios_base::fixed, decimals);
}

}  // namespace talvor::zmt_impl
