/*
 * Defines the shared precondition checks. The constructor builds the bracketed prefix once, Text
 * prepends it to a message, and every failing check goes through Fail, which throws the chosen
 * exception with that prefixed text. Each check returns silently when its condition holds, so a
 * method can call several in a row and the first failure ends it. Comparisons are written as
 * negated tests so that a NaN input counts as a failure.
 */
#include "api/method_checks.hpp"

#include <limits>

namespace talvor::zmt_impl {

MethodChecks::MethodChecks(std::string_view class_name, std::string_view method) {
  // Only a capacity hint; append still grows the string if the estimate falls short.
  prefix_.reserve(16 + class_name.size() + method.size());
  prefix_.append("[talvor::zmt::").append(class_name);
  if (!method.empty()) prefix_.append("::").append(method);
  prefix_.append("] ");
}

std::string MethodChecks::Text(std::string_view what) const {
  std::string text = prefix_;
  text.append(what);
  return text;
}

void MethodChecks::Connected(bool connected) const {
  if (!connected) Fail<std::logic_error>("Robot is not connected");
}

void MethodChecks::ApplicableMode(zmt::Mode current, std::initializer_list<zmt::Mode> applicable) const {
  for (const zmt::Mode m : applicable) {
    // An empty `applicable` list matches nothing, so the check then always throws.
    if (m == current) return;
  }
  Fail<std::logic_error>("Robot is not in an applicable control mode");
}

void MethodChecks::NotLite(bool lite) const {
  if (lite) Fail<std::logic_error>(kNotInLite);
}

void MethodChecks::SizeMatchesDoF(std::size_t size, std::size_t dof, std::string_view name) const {
  if (size != dof) {
    Fail<std::invalid_argument>("Size of input vector [" + std::string(name) + "] does not match robot DoF");
  }
}

void MethodChecks::InRange(double value, double lo, double hi, std::string_view name) const {
  // For NaN both comparisons are false, so it fails; with [0, 100], 100 passes and 100.5 fails.
  if (!(value >= lo && value <= hi)) {
    Fail<std::invalid_argument>("Input parameter [" + std::string(name) + "] is outside the valid range");
  }
}

void MethodChecks::Finite(const std::vector<double>& values, std::string_view name) const {
  for (const double v : values) {
    if (!std::isfinite(v)) {
      Fail<std::invalid_argument>("Input vector [" + std::string(name) + "] contains a value that is not finite");
    }
  }
}

void MethodChecks::Delivered(const TalState& state, std::string_view what) const {
  // Same test as Replied; the two differ only in the message they throw.
  if (state.code != OK) Fail<std::runtime_error>(what);
}

void MethodChecks::Replied(const TalState& state) const {
  if (state.code != OK) Fail<std::runtime_error>("No reply from the robot");
}

bool MethodChecks::IsOperational(zmt::OperationalStatus status) {
  return status == zmt::OperationalStatus::READY || status == zmt::OperationalStatus::IN_REDUCED_STATE;
}

std::string MethodChecks::StatusText(zmt::OperationalStatus status) {
  const auto it = zmt::kOpStatusNames.find(status);
  // A status without its own entry falls back to the UNKNOWN entry's text.
  return it != zmt::kOpStatusNames.end() ? it->second : zmt::kOpStatusNames.at(zmt::OperationalStatus::UNKNOWN);
}

bool MethodChecks::FitsFloat(double value) {
  // NaN compares false and infinity exceeds the float maximum (about 3.4e38), so both fail; 3e38
  // passes, 1e39 fails.
  return std::abs(value) <= static_cast<double>(std::numeric_limits<float>::max());
}

void MethodChecks::FailOutsideRange(std::string_view name) const {
  Fail<std::invalid_argument>("Input parameter [" + std::string(name) + "] contains value outside the valid range");
}

void MethodChecks::Idle(zmt::Mode current) const {
  if (current != zmt::Mode::IDLE) Fail<std::logic_error>("Robot is not in IDLE mode");
}

}  // namespace talvor::zmt_impl
