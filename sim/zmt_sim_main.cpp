// zmt_sim: one simulated robot controller on DDS domain 10, for examples,
// benchmarks and the Python tests. It runs until its duration has passed or
// SIGINT/SIGTERM arrives, and prints one line once its endpoints exist.
// With --script as its first argument it is instead the scripted peer of the
// middleware tests (sim/scripted_peer.cpp), driven on stdin.

#include <csignal>
#include <chrono>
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

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

const char* const kUsage =
    "usage: zmt_sim [--serial <serial number>] [--dof <joints>] [--rate <Hz>] [--duration <s>]\n"
    "               [--interface <address>]\n"
    "Plays one robot controller (DDS domain 10) until <s> seconds have passed\n"
    "(0: until SIGINT or SIGTERM).\n"
    "  --serial     serial number of the robot      (default Sim-0001)\n"
    "  --dof        joints of the arm, 1 to 7         (default 7)\n"
    "  --rate       state samples per second          (default 250)\n"
    "  --duration   seconds to run, 0 for no limit    (default 0)\n"
    "  --interface  the one interface address to use  (default 127.0.0.1)\n"
    "       zmt_sim --script [--domain <id>] [--whitelist <ipv4>] [--name <name>]\n"
    "Runs the scripted peer of the middleware tests on stdin and stdout (test builds).\n";

double Number(const std::string& flag, const std::string& text) {
  std::size_t used = 0;
  double value = 0.0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || !(value >= 0.0)) {
    throw std::invalid_argument(flag + " needs a non-negative number, got [" + text + "]");
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--script") {
#ifdef ZMT_SIM_SCRIPTED_PEER
    return talvor::sim::RunScriptedPeer(std::vector<std::string>(argv + 2, argv + argc));
#else
    std::cerr << "zmt_sim: the scripted peer is part of test builds only\n";
    return 2;
#endif
  }
  talvor::sim::SimOptions options;
  double duration_s = 0.0;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string flag = argv[i];
      if (flag == "--help" || flag == "-h") {
        std::cout << kUsage;
        return 0;
      }
      if (i + 1 >= argc) {
        throw std::invalid_argument(flag == "--serial" || flag == "--dof" || flag == "--rate" ||
                                            flag == "--duration" || flag == "--interface"
                                        ? flag + " needs a value"
                                        : "unknown argument " + flag);
      }
      const std::string value = argv[++i];
      if (flag == "--serial") {
        options.serial_number = value;
      } else if (flag == "--dof") {
        const double dof = Number(flag, value);
        if (dof < 1 || dof > 7 || dof != static_cast<double>(static_cast<int>(dof))) {
          throw std::invalid_argument("--dof needs a whole number from 1 to 7");
        }
        options.dof = static_cast<std::size_t>(dof);
      } else if (flag == "--rate") {
        options.rate_hz = Number(flag, value);
        if (options.rate_hz < 1.0 || options.rate_hz > 10000.0) {
          throw std::invalid_argument("--rate needs a rate from 1 to 10000 Hz");
        }
      } else if (flag == "--duration") {
        duration_s = Number(flag, value);
      } else if (flag == "--interface") {
        options.interface_whitelist = {value};
      } else {
        throw std::invalid_argument("unknown argument " + flag);
      }
    }
  } catch (const std::exception& error) {
    std::cerr << "zmt_sim: " << error.what() << "\n" << kUsage;
    return 2;
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  try {
    talvor::sim::SimController sim(options);
    std::cout << "zmt_sim ready: serial " << options.serial_number << ", " << options.dof << " joints, "
              << options.rate_hz << " Hz" << std::endl;
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::duration<double>(duration_s);
    while (g_stop == 0 && (duration_s <= 0.0 || std::chrono::steady_clock::now() - start < limit)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } catch (const std::exception& error) {
    std::cerr << "zmt_sim: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
