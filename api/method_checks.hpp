#pragma once
// The one place where the Robot and the service classes build their error
// texts and run the checks that many of their methods share.
//
// A method makes one MethodChecks with its class and method name and asks it
// for each precondition in turn; a failed check throws the exception that the
// method documents, its text prefixed "[talvor::zmt::<Class>::<Method>] "
// (or "[talvor::zmt::<Class>] " when the method name is empty, as in a
// constructor). Range checks are written so that NaN fails them.

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/tal_state.hpp"
#include "zmt/constants.hpp"

namespace talvor::zmt_impl {

class MethodChecks {
 public:
  /// Checks of method `method` of class `class_name` (e.g. "Robot", "Enable").
  MethodChecks(std::string_view class_name, std::string_view method);

  /// "[talvor::zmt::<Class>::<Method>] ".
  const std::string& prefix() const { return prefix_; }
  /// The prefix followed by `what`.
  std::string Text(std::string_view what) const;

  /// Throws E with the prefixed text.
  template <class E>
  [[noreturn]] void Fail(std::string_view what) const {
    throw E(Text(what));
  }

  /// std::logic_error "Robot is not connected" unless `connected`.
  void Connected(bool connected) const;

  /// E "Robot is not operational: <status text>" unless `status` is READY or
  /// IN_REDUCED_STATE. The commands differ in E (logic or runtime error).
  template <class E>
  void Operational(zmt::OperationalStatus status) const {
    if (!IsOperational(status)) Fail<E>("Robot is not operational: " + StatusText(status));
  }

  /// std::logic_error "Robot is not in an applicable control mode" unless
  /// `current` is one of `applicable`.
  void ApplicableMode(zmt::Mode current, std::initializer_list<zmt::Mode> applicable) const;

  /// The endpoint behind `endpoint` (a raw or smart pointer); a lite instance
  /// lacks some endpoints, and then this throws std::logic_error "Not
  /// available in lite instance" instead of touching a missing object.
  template <class Ptr>
  auto& Available(const Ptr& endpoint) const {
    if (endpoint == nullptr) Fail<std::logic_error>(kNotInLite);
    return *endpoint;
  }

  /// std::logic_error "Not available in lite instance" when `lite`.
  void NotLite(bool lite) const;

  /// std::invalid_argument "Size of input vector [<name>] does not match
  /// robot DoF" unless `size` equals `dof`.
  void SizeMatchesDoF(std::size_t size, std::size_t dof, std::string_view name) const;

  /// std::invalid_argument "Input parameter [<name>] is outside the valid
  /// range" unless lo <= value <= hi (NaN and infinities outside finite bounds fail).
  void InRange(double value, double lo, double hi, std::string_view name) const;

  /// std::invalid_argument "Input vector [<name>] contains a value that is not
  /// finite" when an entry is NaN or infinite.
  void Finite(const std::vector<double>& values, std::string_view name) const;

  /// std::runtime_error `what` (by default "Failed to deliver the request")
  /// unless `state` is OK.
  void Delivered(const TalState& state, std::string_view what = kNotDelivered) const;

  /// std::runtime_error "No reply from the robot" unless `state` is OK.
  void Replied(const TalState& state) const;

  // -- Values sent as 32-bit floats, and the IDLE-only commands.

  /// Whether `value` is finite and within the range of a 32-bit float, so
  /// that narrowing it keeps it a number (NaN fails).
  static bool FitsFloat(double value);
  /// std::invalid_argument "Input parameter [<name>] contains value outside
  /// the valid range" unless every entry of `values` FitsFloat.
  template <class Values>
  void FitFloat(const Values& values, std::string_view name) const {
    for (const double v : values) {
      if (!FitsFloat(v)) FailOutsideRange(name);
    }
  }
  /// std::invalid_argument "Input parameter [<name>] contains value outside the valid range".
  [[noreturn]] void FailOutsideRange(std::string_view name) const;
  /// std::logic_error "Robot is not in IDLE mode" unless `current` is IDLE.
  void Idle(zmt::Mode current) const;

  // ---- Checks of the services that change the controller's configuration

  /// std::invalid_argument "Input parameter [<name>] contains value outside
  /// the valid range" unless every entry i of `values` lies within [lo, hi]
  /// at i. A bound is one number for every entry, or a vector with one per
  /// entry (an entry that the vector lacks admits nothing). NaN fails.
  template <class Values, class Lo, class Hi>
  void AllInRange(const Values& values, const Lo& lo, const Hi& hi, std::string_view name) const {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double v = values[i];
      if (!(v >= BoundAt(lo, i) && v <= BoundAt(hi, i))) FailOutsideRange(name);
    }
  }

  /// READY and IN_REDUCED_STATE are the operational statuses.
  static bool IsOperational(zmt::OperationalStatus status);
  /// The status's text of kOpStatusNames ("Unknown status" for a number without one).
  static std::string StatusText(zmt::OperationalStatus status);

  static double BoundAt(double bound, std::size_t) { return bound; }
  static double BoundAt(const std::vector<double>& bound, std::size_t i) {
    return i < bound.size() ? bound[i] : std::numeric_limits<double>::quiet_NaN();
  }

  static constexpr std::string_view kNotInLite = "Not available in lite instance";
  static constexpr std::string_view kNotDelivered = "Failed to deliver the request";

 private:
  std::string prefix_;
};

}  // namespace talvor::zmt_impl
