// A first program with talvorzmt: connect to a robot, read its status,
// enable it, switch to a non-real-time control mode and back, and print
// what the robot reports.
//
//   basic_robot [serial number]
//
// Without an argument it connects to the simulated controller's robot.

#include <cstdint>
#include <exception>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include <zmt/constants.hpp>
#include <zmt/escaped_text.hpp>
#include <zmt/robot.hpp>

using talvor::zmt::Mode;
using talvor::zmt::RobotEvent;

// The name of `key` in one of the library's name tables, or its number when
// the table has none: the controller may report values this program does
// not know.
template <class Table, class Key>
std::string NameOf(const Table& table, Key key) {
  const auto it = table.find(key);
  return it != table.end() ? std::string(it->second) : std::to_string(static_cast<long long>(key));
}

// An event's level by name, or its number: the controller may send any level.
std::string LevelText(RobotEvent::Level level) {
  switch (level) {
    case RobotEvent::UNKNOWN: return "UNKNOWN";
    case RobotEvent::INFO: return "INFO";
    case RobotEvent::WARNING: return "WARNING";
    case RobotEvent::ERROR: return "ERROR";
    case RobotEvent::CRITICAL: return "CRITICAL";
  }
  return std::to_string(static_cast<std::uint32_t>(level));
}

int main(int argc, char** argv) {
  // The serial number names the robot: its model, a '-' and a number.
  const std::string serial_num = argc > 1 ? argv[1] : "Arvel4-SIM0001";
  // Only talk through these network interfaces (here: this machine only).
  const std::vector<std::string> whitelist = {"127.0.0.1"};

  try {
    // Finds the robot, checks versions and reads its identity; throws with
    // a check list when it cannot connect.
    talvor::zmt::Robot robot(serial_num, whitelist, /*verbose=*/false);

    const talvor::zmt::RobotInfo info = robot.info();
    // Texts that come from the controller are printed escaped
    // (EscapeText): whatever bytes it sent, they cannot act on the terminal.
    std::cout << "Connected to " << info.serial_num << " (" << info.model_name << ", software "
              << talvor::zmt::EscapeText(info.software_ver) << ", " << info.DoF << " joints)\n";
    std::cout << "Status: " << NameOf(talvor::zmt::kOpStatusNames, robot.operational_status()) << ", e-stop "
              << (robot.estop_released() ? "released" : "pressed") << ", mode "
              << NameOf(talvor::zmt::kModeNames, robot.mode()) << '\n';

    // Enabling releases the brakes and powers the drives.
    robot.Enable();
    std::cout << "Enabled: " << (robot.operational() ? "robot is operational" : "robot is not operational yet")
              << '\n';

    // Every motion command needs its control mode; switching passes through
    // IDLE, waits for the robot to stand still and returns once the
    // controller reports the new mode.
    robot.SwitchMode(Mode::NRT_JOINT_POSITION);
    std::cout << "Mode: " << NameOf(talvor::zmt::kModeNames, robot.mode()) << '\n';

    // The measured joint positions of each joint group.
    for (const auto& [group, states] : robot.states()) {
      std::cout << NameOf(talvor::zmt::kJointGroupNames, group) << " joint positions [rad]:" << std::fixed
                << std::setprecision(3);
      for (const double q : states.q) std::cout << ' ' << q;
      std::cout << (robot.all_stopped() ? "  (standing still)" : "  (moving)") << '\n';
    }

    // Stop() is a switch back to IDLE.
    robot.Stop();
    std::cout << "Mode: " << NameOf(talvor::zmt::kModeNames, robot.mode()) << '\n';

    // What the controller logged meanwhile: any level, any text.
    const auto events = robot.event_log();
    std::cout << "Event log: " << events.size() << " event(s)\n";
    for (const auto& event : events) {
      std::cout << "  [" << LevelText(event.level) << "] " << event.id << ": "
                << talvor::zmt::EscapeText(event.description) << '\n';
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << '\n';
    return 1;
  }
}
