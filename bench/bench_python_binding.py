"""Cost of calls through the Python module beside the same calls in C++, in one run:
a status query, a states() read and Model.J (the flange's Jacobian).

Starts one zmt_sim, runs bench_python_native (the C++ timing of the same calls
on its own Robot) against it, then times the calls on a talvorzmt.Robot and
prints per call: C++ ns, Python ns and their ratio. Each figure is the best
batch's mean. Figures only; nothing here passes or fails.

    scripts/loopback-run python3.10 bench/bench_python_binding.py <build dir>

The build directory holds sim/zmt_sim, bench/bench_python_native and
python/talvorzmt*.so, which is imported before an installed talvorzmt.
"""

import os
import subprocess
import sys
import tempfile
import time

CALLS = 20000
BATCHES = 5


def best_ns_per_call(call):
    best = float("inf")
    for _ in range(BATCHES):
        start = time.perf_counter_ns()
        for _ in range(CALLS):
            call()
        best = min(best, (time.perf_counter_ns() - start) / CALLS)
    return best


def start_sim(build, serial):
    output = tempfile.TemporaryFile(mode="w+")
    sim = subprocess.Popen([os.path.join(build, "sim", "zmt_sim"), "--serial", serial,
                            "--duration", "300"], stdout=output, stderr=subprocess.STDOUT)
    for _ in range(1500):
        output.seek(0)
        if "\n" in output.read() or sim.poll() is not None:
            break
        time.sleep(0.02)
    output.seek(0)
    if not output.read().startswith("zmt_sim ready"):
        sim.kill()
        sys.exit("zmt_sim did not start")
    return sim


def main():
    if os.environ.get("TALVORZMT_IN_LOOPBACK_NS") != "1":
        sys.exit("run inside scripts/loopback-run: this benchmark opens DDS participants")
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    sys.path.insert(0, os.path.join(build, "python"))
    import talvorzmt as zmt

    serial = f"Arvel4-BENCH{os.getpid()}"
    sim = start_sim(build, serial)
    try:
        native = subprocess.run(
            [os.path.join(build, "bench", "bench_python_native"), serial, str(CALLS), str(BATCHES)],
            capture_output=True, text=True, timeout=300, check=True).stdout
        cpp = {name: float(ns) for name, ns in (line.split() for line in native.splitlines())}

        robot = zmt.Robot(serial, ["127.0.0.1"], False)
        model = zmt.Model(robot)
        dof = robot.info().DoF
        model.Update([0.1] * dof, [0.0] * dof)
        python = {
            "operational_status": best_ns_per_call(robot.operational_status),
            "states": best_ns_per_call(robot.states),
            "Model.J": best_ns_per_call(lambda: model.J("flange")),
        }
        del model, robot
    finally:
        sim.terminate()
        sim.wait(timeout=10)

    print(f"{'call':<22}{'C++ ns':>10}{'Python ns':>12}{'ratio':>8}")
    for name, py_ns in python.items():
        print(f"{name:<22}{cpp[name]:>10.0f}{py_ns:>12.0f}{py_ns / cpp[name]:>8.1f}")


if __name__ == "__main__":
    main()
