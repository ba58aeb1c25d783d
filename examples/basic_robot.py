"""A first program with talvorzmt: connect to a robot, read its status,
enable it, switch to a non-real-time control mode and back, and print what
the robot reports.

    python3.10 basic_robot.py [serial number]

Without an argument it connects to the simulated controller's robot.
"""

import sys
import time

import talvorzmt as zmt


def wait_for_mode(robot, mode):
    """The controller reports a new control mode in its next real-time state
    sample, a few milliseconds after the switch; wait for it (at most 1 s)."""
    for _ in range(100):
        if robot.mode() == mode:
            return
        time.sleep(0.01)


def main():
    # The serial number names the robot: its model, a '-' and a number.
    serial_num = sys.argv[1] if len(sys.argv) > 1 else "Arvel4-SIM0001"
    # Only talk through these network interfaces (here: this machine only).
    whitelist = ["127.0.0.1"]

    try:
        # Finds the robot, checks versions and reads its identity; raises
        # RuntimeError with a check list when it cannot connect.
        robot = zmt.Robot(serial_num, whitelist, verbose=False)

        info = robot.info()
        print(f"Connected to {info.serial_num} ({info.model_name}, software "
              f"{info.software_ver}, {info.DoF} joints)")
        print(f"Status: {zmt.kOpStatusNames[robot.operational_status()]}, e-stop "
              f"{'released' if robot.estop_released() else 'pressed'}, mode "
              f"{zmt.kModeNames[robot.mode()]}")

        # Enabling releases the brakes and powers the drives.
        robot.Enable()
        print("Enabled: " + ("robot is operational" if robot.operational()
                             else "robot is not operational yet"))

        # Every motion command needs its control mode; switching passes
        # through IDLE and waits for the robot to stand still.
        robot.SwitchMode(zmt.Mode.NRT_JOINT_POSITION)
        wait_for_mode(robot, zmt.Mode.NRT_JOINT_POSITION)
        print(f"Mode: {zmt.kModeNames[robot.mode()]}")

        # The measured joint positions of each joint group.
        for group, states in robot.states().items():
            positions = " ".join(f"{q:.3f}" for q in states.q)
            still = "  (standing still)" if robot.all_stopped() else "  (moving)"
            print(f"{zmt.kJointGroupNames[group]} joint positions [rad]: {positions}{still}")

        # Stop() is a switch back to IDLE.
        robot.Stop()
        wait_for_mode(robot, zmt.Mode.IDLE)
        print(f"Mode: {zmt.kModeNames[robot.mode()]}")

        # What the controller logged meanwhile.
        events = robot.event_log()
        print(f"Event log: {len(events)} event(s)")
        for event in events:
            print(f"  [{event.level.name}] {event.id}: {event.description}")
        return 0
    except (RuntimeError, ValueError) as error:
        print(f"Error: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
