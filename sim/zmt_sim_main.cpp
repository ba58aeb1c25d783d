// zmt_sim: one simulated robot controller on DDS domain 10, for examples,
// benchmarks and the Python tests. It runs until its duration has passed or
// SIGINT/SIGTERM arrives, and prints one line once its endpoints exist.
// With --script as its first argument it is instead the scripted peer of the
// middleware tests (sim/scripted_peer.cpp), driven on stdin.

#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_controller.hpp"
#ifdef ZMT_SIM_SCRIPTED_PEER
#include "sim/scripted_peer.hpp"
#endif

namespace {

// The signal handler sets this flag, and the main loop polls it.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

const char* const kUsage =
    "usage: zmt_sim [--serial <serial number>] [--dof <joints>] [--rate <Hz>] [--duration <s>]\n"
    "               [--interface <address>] [--event <level>,<id>,<text> ...]\n"
    "Plays one robot controller (DDS domain 10) until <s> seconds have passed\n"
    "(0: until SIGINT or SIGTERM).\n"
    "  --serial     serial number of the robot      (default Sim-0001)\n"
    "  --dof        joints of the arm, 1 to 7         (default 7)\n"
    "  --rate       state samples per second          (default 250)\n"
    "  --duration   seconds to run, 0 for no limit    (default 0)\n"
    "  --interface  the one interface address to use  (default 127.0.0.1)\n"
    "  --event      an event logged each time the robot is enabled (repeatable,\n"
    "               in order; the text may hold any bytes)\n"
    "       zmt_sim --script [--domain <id>] [--whitelist <ipv4>] [--name <name>]\n"
    "Runs the scripted peer of the middleware tests on stdin and stdout (test builds).\n";

// `text` read whole as a number; NaN when it is not one.
double ReadNumber(const std::string& text) {
  std::size_t used = 0;
  try {
    // std::stod accepts a numeric prefix, so comparing `used` with the length refuses trailing
    // text: "12x" gives NaN. An empty or out-of-range text throws and also gives NaN.
    const double value = std::stod(text, &used);
    if (used == text.size()) return value;
  } catch (const std::exception&) {
  }
  return std::nan("");
}

double Number(const std::string& flag, const std::string& text) {
  const double value = ReadNumber(text);
  // The negated comparison refuses NaN as well as negative numbers, since every comparison with
  // NaN is false.
  if (!(value >= 0.0)) {
    throw std::invalid_argument(flag + " needs a non-negative number, got [" + text + "]");
  }
  return value;
}

// Whether `value` is a whole number from `lo` to `hi`.
bool Whole(double value, double lo, double hi) { return value >= lo && value <= hi && value == std::floor(value); }

// One event of "--event <level>,<id>,<text>".
talvor_qbx_msgs::msg::EventLog Event(const std::string& text) {
  // Only the first two commas split the text, so the description may hold commas: "2,1001,a,b"
  // gives level 2, id 1001 and text "a,b".
  const std::size_t first = text.find(',');
  const std::size_t second = first == std::string::npos ? first : text.find(',', first + 1);
  if (second == std::string::npos) throw std::invalid_argument("--event needs <level>,<id>,<text>");
  const double level = ReadNumber(text.substr(0, first));
  const double id = ReadNumber(text.substr(first + 1, second - first - 1));
  // A NaN from an unreadable level or id fails these range checks too.
  if (!Whole(level, 0, 65535) || !Whole(id, INT32_MIN, INT32_MAX)) {
    throw std::invalid_argument("--event needs <level>,<id>,<text> with a level from 0 to 65535 and a 32-bit id");
  }
  talvor_qbx_msgs::msg::EventLog event;
  event.level = static_cast<std::uint16_t>(level);
  event.id = static_cast<std::int32_t>(id);
  event.description = text.substr(second + 1);
  return event;
}

}  // namespace

int main(int argc, char** argv) {
  // --script counts only as the first argument; the peer receives all the arguments after it.
  if (argc > 1 && std::string(argv[1]) == "--script") {
#ifdef ZMT_SIM_SCRIPTED_PEER
    return talvor::sim::RunScriptedPeer(std::vector<std::string>(argv + 2, argv + argc));
#else
    std::cerr << "zmt_sim: the scripted peer is part of test builds only\n";
    return 2;
#endif
  }
  talvor::sim::SimOptions options;
  std::vector<talvor_qbx_msgs::msg::EventLog> enable_events;
  double duration_s = 0.0;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string flag = argv[i];
      if (flag == "--help" || flag == "-h") {
        std::cout << kUsage;
        return 0;
      }
      // Each flag takes a value. A known flag at the end is reported as lacking its value, an
      // unknown one as unknown.
      if (i + 1 >= argc) {
        throw std::invalid_argument(flag == "--serial" || flag == "--dof" || flag == "--rate" ||
                                            flag == "--duration" || flag == "--interface" || flag == "--event"
                                        ? flag + " needs a value"
                                        : "unknown argument " + flag);
      }
      const std::string value = argv[++i];
      if (flag == "--serial") {
        options.serial_number = value;
      } else if (flag == "--dof") {
        const double dof = Number(flag, value);
        // The whole-number check refuses fractions such as 3.5 as well as values outside 1 to 7.
        if (!Whole(dof, 1, 7)) {
          throw std::invalid_argument("--dof needs a whole number from 1 to 7");
        }
        options.dof = static_cast<std::size_t>(dof);
      } else if (flag == "--rate") {
        options.rate_hz = Number(flag, value);
        // Number already refuses negatives and NaN; this check narrows the range to 1 to 10000.
        if (options.rate_hz < 1.0 || options.rate_hz > 10000.0) {
          throw std::invalid_argument("--rate needs a rate from 1 to 10000 Hz");
        }
      } else if (flag == "--duration") {
        duration_s = Number(flag, value);
      } else if (flag == "--interface") {
        // The default list is replaced rather than extended, so a repeated --interface keeps only
        // the last address.
        options.interface_whitelist = {value};
      } else if (flag == "--event") {
        enable_events.push_back(Event(value));
      } else {
        throw std::invalid_argument("unknown argument " + flag);
      }
    }
  } catch (const std::exception& error) {
    std::cerr << "zmt_sim: " << error.what() << "\n" << kUsage;
    return 2;
  }

  // The handlers are installed only after parsing succeeded, before the controller is built.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  try {
    talvor::sim::SimController sim(options);
    // The events are stored after the constructor returns and are kept in the order given.
    sim.WithModel([&enable_events](talvor::sim::ControllerModel& m) { m.enable_events = enable_events; });
    // The ready line comes after construction, so the endpoints exist; std::endl flushes it so a
    // reader on a pipe sees it at once.
    std::cout << "zmt_sim ready: serial " << options.serial_number << ", " << options.dof << " joints, "
              << options.rate_hz << " Hz" << std::endl;
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::duration<double>(duration_s);
    // A duration of 0 runs until a signal arrives. With polling every 20 ms, a stop or the time
    // limit takes effect up to about 20 ms late.
    while (g_stop == 0 && (duration_s <= 0.0 || std::chrono::steady_clock::now() - start < limit)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } catch (const std::exception& error) {
    // A failure while building or running exits with 1, kept apart from 2 for bad arguments.
    std::cerr << "zmt_sim: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
