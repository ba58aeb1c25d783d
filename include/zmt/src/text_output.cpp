/*
 * Writes the library's data types either as brace-delimited key-value records or, for joint and
 * Cartesian positions, as blank-separated text. Record writes the frame and the separators, and
 * each operator<< picks the keys and first sets the notation and precision. Number text comes from
 * the classic-locale formatter, so only an event's timestamp uses the stream's own locale. Flags
 * and precision set by these operators stay on the caller's stream afterwards.
 */
#include "zmt/text_output.hpp"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <locale>
#include <stdexcept>
#include <string>
#include <utility>

#include "zmt/internal/number_text.hpp"

namespace talvor::zmt {
namespace {

using zmt_impl::FormatDouble;
using zmt_impl::FormatFixed;

// Writes one brace-delimited record: "{", a line feed, the items separated by
// ", " and a line feed, then a line feed and "}". Numbers follow the stream's
// current flags and precision in the classic locale.
class Record {
 public:
  // Construction already writes the opening brace, so End must close every Record.
  explicit Record(std::ostream& os) : os_(os) { os_ << "{\n"; }

  // Starts an item and returns the stream positioned for its value.
  std::ostream& Key(const char* key) {
    // Example: items a = 1 and b = 2 give {, a line feed, "a": 1, then ", " and a line feed, "b":
    // 2, a line feed and }.
    if (!first_) os_ << ", \n";
    first_ = false;
    return os_ << '"' << key << "\": ";
  }

  void Text(const char* key, const std::string& value) { Key(key) << '"' << value << '"'; }

  void Number(const char* key, double value) { Key(key) << Num(value); }

  template <class Int>
  void Integer(const char* key, Int value) {
    // std::to_string ignores the stream's flags and locale.
    Key(key) << std::to_string(value);
  }

  // Printed as 1 or 0 unless the caller set boolalpha on the stream.
  void Bool(const char* key, bool value) { Key(key) << value; }

  template <class Values>
  void List(const char* key, const Values& values) {
    std::string text = "[";
    bool first = true;
    // Each element is taken as a double, so integer lists print in the same notation. An empty
    // range gives "[]".
    for (const double v : values) {
      if (!first) text += ", ";
      first = false;
      text += Num(v);
    }
    text += ']';
    Key(key) << text;
  }

  std::ostream& End() { return os_ << "\n}"; }

 private:
  // Uses the stream's flags and precision but never its locale. With fixed notation and precision
  // 3, 0.5 gives "0.500" even under a locale whose decimal separator is a comma.
  std::string Num(double value) const { return FormatDouble(value, os_.flags(), os_.precision()); }

  std::ostream& os_;
  bool first_ = true;
};

void SetFixed(std::ostream& os, std::streamsize decimals) {
  os.setf(std::ios_base::fixed, std::ios_base::floatfield);
  os.precision(decimals);
}

// "[%Y-%m-%d %H:%M:%S]" of the local time, cut to whole seconds, through the
// stream's time-put facet; a failed conversion or put sets the bad bit.
void WriteLocalTime(std::ostream& os, RobotEvent::TimePoint time) {
  if (!os) return;
  // floor rounds toward the past, so 1.7 s after the epoch shows as second 1 and -0.5 s as second
  // -1.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch();
  const auto t = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) {
    os.setstate(std::ios_base::badbit);
    return;
  }
  static constexpr char kPattern[] = "[%Y-%m-%d %H:%M:%S]";
  // This facet comes from the stream's locale, unlike the numbers of a Record.
  const auto& facet = std::use_facet<std::time_put<char>>(os.getloc());
  if (facet.put(std::ostreambuf_iterator<char>(os), os, os.fill(), &local, kPattern,
                kPattern + sizeof(kPattern) - 1)
          .failed()) {
    os.setstate(std::ios_base::badbit);
  }
}

const char* LevelName(RobotEvent::Level level) {
  switch (level) {
    case RobotEvent::UNKNOWN: return "Unknown";
    case RobotEvent::INFO: return "Info";
    case RobotEvent::WARNING: return "Warning";
    case RobotEvent::ERROR: return "Error";
    case RobotEvent::CRITICAL: return "Critical";
  }
  // Reached only for values outside the five named levels; the caller turns nullptr into
  // std::out_of_range.
  return nullptr;
}

// Each element in fixed notation with 3 decimals (texts as they are),
// separated by single blanks.
class BlankSeparated {
 public:
  template <class Values>
  void Numbers(const Values& values) {
    // Values 1 and 2.5 add "1.000 " and "2.500 ".
    for (const double v : values) Add(FormatFixed(v, 3));
  }
  void Add(const std::string& element) {
    text_ += element;
    text_ += ' ';
  }
  std::string Take() {
    // Drops the blank after the last element, and an empty builder gives an empty text. The text
    // is moved out, so each builder here calls Take once.
    if (!text_.empty()) text_.pop_back();
    return std::move(text_);
  }

 private:
  std::string text_;
};

}  // namespace

std::ostream& operator<<(std::ostream& os, const RobotEvent& event) {
  Record r(os);
  r.Key("timestamp");
  WriteLocalTime(os, event.timestamp);
  const char* level = LevelName(event.level);
  r.Key("level");
  if (level == nullptr) {
    throw std::out_of_range("[talvor::zmt::RobotEvent] Unknown event level [" +
                            std::to_string(static_cast<std::uint32_t>(event.level)) + "]");
  }
  os << level;
  r.Integer("id", event.id);
  r.Text("description", event.description);
  r.Text("consequences", event.consequences);
  r.Text("probable_causes", event.probable_causes);
  r.Text("recommended_actions", event.recommended_actions);
  return r.End();
}

std::ostream& operator<<(std::ostream& os, const RobotInfo& info) {
  // Stiffness lists print with 1 decimal, positions and velocities with 3, and torque limits again
  // with 1. Infinite external-axis stiffness prints as inf.
  SetFixed(os, 1);
  Record r(os);
  r.Text("serial_num", info.serial_num);
  r.Text("software_ver", info.software_ver);
  r.Text("model_name", info.model_name);
  r.Integer("DoF_e", info.DoF_e);
  r.Integer("DoF_m", info.DoF_m);
  r.Integer("DoF", info.DoF);
  r.List("K_x_nom", info.K_x_nom);
  r.List("K_q_nom", info.K_q_nom);
  os.precision(3);
  r.List("q_min", info.q_min);
  r.List("q_max", info.q_max);
  r.List("dq_max", info.dq_max);
  os.precision(1);
  r.List("tau_max", info.tau_max);
  r.Bool("has_FT_sensor", info.has_FT_sensor);
  return r.End();
}

std::ostream& operator<<(std::ostream& os, const RobotStates& states) {
  SetFixed(os, 3);
  Record r(os);
  // Written with std::to_string, so the stream's precision does not apply to these parts.
  r.Key("timestamp") << '[' << std::to_string(states.timestamp.first) << ", "
                     << std::to_string(states.timestamp.second) << ']';
  r.List("q", states.q);
  r.List("theta", states.theta);
  r.List("dq", states.dq);
  r.List("dtheta", states.dtheta);
  r.List("tau", states.tau);
  r.List("tau_des", states.tau_des);
  r.List("tau_dot", states.tau_dot);
  r.List("tau_ext", states.tau_ext);
  r.List("tau_interact", states.tau_interact);
  r.List("temperature", states.temperature);
  r.List("flange_pose", states.flange_pose);
  r.List("tcp_pose", states.tcp_pose);
  r.List("tcp_twist", states.tcp_twist);
  r.List("tcp_wrench", states.tcp_wrench);
  r.List("tcp_wrench_local", states.tcp_wrench_local);
  r.List("raw_tcp_wrench", states.raw_tcp_wrench);
  r.List("raw_tcp_wrench_local", states.raw_tcp_wrench_local);
  r.List("raw_ft_sensor", states.raw_ft_sensor);
  return r.End();
}

std::ostream& operator<<(std::ostream& os, const PlanInfo& plan) {
  Record r(os);
  r.Text("pt_name", plan.pt_name);
  r.Text("node_name", plan.node_name);
  r.Text("node_path", plan.node_path);
  r.Text("node_path_time_period", plan.node_path_time_period);
  r.Text("node_path_number", plan.node_path_number);
  r.Text("assigned_plan_name", plan.assigned_plan_name);
  // No notation is set here, so velocity_scale follows whatever flags and precision the stream
  // already has: general notation with 6 digits on a fresh stream.
  r.Number("velocity_scale", plan.velocity_scale);
  r.Bool("waiting_for_step", plan.waiting_for_step);
  return r.End();
}

std::ostream& operator<<(std::ostream& os, const GripperStates& states) {
  SetFixed(os, 3);
  Record r(os);
  r.Number("width", states.width);
  r.Number("force", states.force);
  r.Bool("is_moving", states.is_moving);
  return r.End();
}

std::string JPos::str() const {
  BlankSeparated text;
  // The q_m values come first, then the q_e values, all in one line.
  text.Numbers(q_m);
  text.Numbers(q_e);
  return text.Take();
}

std::string Coord::str() const {
  BlankSeparated text;
  text.Numbers(position);
  text.Numbers(orientation);
  // The two ref_frame texts go in as they are, between the orientation numbers and the reference
  // joint values.
  text.Add(ref_frame[0]);
  text.Add(ref_frame[1]);
  text.Numbers(ref_q_m);
  text.Numbers(ref_q_e);
  return text.Take();
}

}  // namespace talvor::zmt
