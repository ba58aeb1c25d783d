"""A first program with talvorzmt: connect to a robot, read its status,
enable it, switch to a non-real-time control mode and back, and print what
the robot reports.

    python3.10 basic_robot.py [serial number]

Without an argument it connects to the simulated controller's robot.
"""

import sys

import talvorzmt as zmt


# How `escaped` writes the backslash and the common control characters.
SHORT_ESCAPES = {"\\": "\\\\", "\t": "\\t", "\n": "\\n", "\r": "\\r"}
# Single characters written as "\uHHHH" besides the ranges in `escaped`: the
# direction marks (which reorder what is shown) and the line and paragraph
# separators (which break a line).
UNICODE_ESCAPED = {0x061C, 0x200E, 0x200F, 0x2028, 0x2029}


def escaped(text):
    """`text` from the controller, safe to print, escaped as the library
    escapes it in its log lines: the backslash, the control characters (C0,
    DEL, C1), the bidirectional controls, the direction marks, the line and
    paragraph separators and bytes that were not valid UTF-8 (see
    controller_text) are written as escapes; any other character, accents
    and CJK included, passes unchanged."""
    out = []
    for char in text:
        code = ord(char)
        if char in SHORT_ESCAPES:
            out.append(SHORT_ESCAPES[char])
        elif 0xDC80 <= code <= 0xDCFF:  # a byte that was not valid UTF-8
            out.append(f"\\x{code - 0xDC00:02X}")
        elif code < 0x20 or code == 0x7F:
            out.append(f"\\x{code:02X}")
        elif (0x80 <= code <= 0x9F or code in UNICODE_ESCAPED or 0x202A <= code <= 0x202E
              or 0x2066 <= code <= 0x2069):
            out.append(f"\\u{code:04X}")
        else:
            out.append(char)
    return "".join(out)


def controller_text(read):
    """The text that `read()` returns, also when the controller sent bytes
    that are not valid UTF-8 (reading it then raises UnicodeDecodeError):
    those bytes come back as surrogate escapes, which `escaped` shows."""
    try:
        return read()
    except UnicodeDecodeError as error:
        return error.object.decode("utf-8", "surrogateescape")


def name_of(table, key):
    """The name of `key` in one of the module's name dictionaries, or its
    number: the controller may report values this program does not know."""
    return table.get(key, str(int(key)))


# Event levels by number; the controller may send others.
LEVEL_NAMES = {int(level): name for name, level in zmt.RobotEvent_Level.__members__.items()}


def main():
    # The serial number names the robot: its model, a '-' and a number.
    serial_num = sys.argv[1] if len(sys.argv) > 1 else "Arvel4-SIM0001"
    # Only talk through these network interfaces (here: this machine only).
    whitelist = ["127.0.0.1"]

    try:
        # Finds the robot, checks versions and reads its identity; raises
        # RuntimeError with a check list when it cannot connect.
        robot = zmt.Robot(serial_num, whitelist, verbose=False)

        # Texts that come from the controller are printed escaped: whatever
        # bytes it sent, they cannot act on the terminal.
        info = robot.info()
        print(f"Connected to {info.serial_num} ({info.model_name}, software "
              f"{escaped(controller_text(lambda: info.software_ver))}, {info.DoF} joints)")
        print(f"Status: {name_of(zmt.kOpStatusNames, robot.operational_status())}, e-stop "
              f"{'released' if robot.estop_released() else 'pressed'}, mode "
              f"{name_of(zmt.kModeNames, robot.mode())}")

        # Enabling releases the brakes and powers the drives.
        robot.Enable()
        print("Enabled: " + ("robot is operational" if robot.operational()
                             else "robot is not operational yet"))

        # Every motion command needs its control mode; switching passes
        # through IDLE, waits for the robot to stand still and returns once
        # the controller reports the new mode.
        robot.SwitchMode(zmt.Mode.NRT_JOINT_POSITION)
        print(f"Mode: {name_of(zmt.kModeNames, robot.mode())}")

        # The measured joint positions of each joint group.
        for group, states in robot.states().items():
            positions = " ".join(f"{q:.3f}" for q in states.q)
            still = "  (standing still)" if robot.all_stopped() else "  (moving)"
            print(f"{name_of(zmt.kJointGroupNames, group)} joint positions [rad]: {positions}{still}")

        # Stop() is a switch back to IDLE.
        robot.Stop()
        print(f"Mode: {name_of(zmt.kModeNames, robot.mode())}")

        # What the controller logged meanwhile: any level, any text.
        events = robot.event_log()
        print(f"Event log: {len(events)} event(s)")
        for event in events:
            level = LEVEL_NAMES.get(int(event.level), str(int(event.level)))
            text = escaped(controller_text(lambda: event.description))
            print(f"  [{level}] {event.id}: {text}")
        return 0
    except (RuntimeError, ValueError) as error:
        print(f"Error: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
