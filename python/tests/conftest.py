"""Shared helpers of the talvorzmt tests.

The tests import whichever talvorzmt the interpreter finds (the one that
`pip install` put into site-packages, or a build directory on PYTHONPATH).
TALVORZMT_PROBE_DIR names the build directory that holds the test-only
companions (talvorzmt_probe, the version shim); tests that need them are
skipped without it.
"""

import os
import subprocess
import sys
import time

import pytest

import talvorzmt


def probe_dir():
    path = os.environ.get("TALVORZMT_PROBE_DIR")
    if not path or not os.path.isdir(path):
        pytest.skip("TALVORZMT_PROBE_DIR does not name the build's python/ directory")
    return path


def run_python(code, env=None, interpreter=sys.executable, timeout=60):
    """Runs `code` in a fresh interpreter that finds the same talvorzmt."""
    env = dict(env or {})
    paths = [env.pop("PYTHONPATH", None), os.path.dirname(talvorzmt.__file__)]
    full_env = dict(os.environ)
    full_env.update(env)
    full_env["PYTHONPATH"] = os.pathsep.join(p for p in paths if p)
    return subprocess.run([interpreter, "-c", code], env=full_env, capture_output=True,
                          text=True, timeout=timeout)


def wait_until(condition, limit_s=10.0):
    """Polls `condition` until it holds or `limit_s` has passed; its last value."""
    end = time.monotonic() + limit_s
    while not condition():
        if time.monotonic() > end:
            return condition()
        time.sleep(0.005)
    return True


# ---- The simulated controller

SIM_READY_TIMEOUT_S = 30


def sim_executable():
    """zmt_sim of the build: TALVORZMT_SIM, else next to the probe directory."""
    path = os.environ.get("TALVORZMT_SIM")
    if not path and os.environ.get("TALVORZMT_PROBE_DIR"):
        path = os.path.join(os.path.dirname(os.environ["TALVORZMT_PROBE_DIR"]), "sim", "zmt_sim")
    if not path or not os.access(path, os.X_OK):
        pytest.skip("neither TALVORZMT_SIM nor TALVORZMT_PROBE_DIR leads to zmt_sim")
    return path


def require_loopback_namespace():
    """DDS participants may only exist inside scripts/loopback-run."""
    if os.environ.get("TALVORZMT_IN_LOOPBACK_NS") != "1":
        pytest.skip("needs a loopback-only network namespace (run pytest under scripts/loopback-run)")


class SimController:
    """One zmt_sim process, stopped with SIGTERM when the session ends. Its
    output goes to a file, so that nothing it prints can block it."""

    def __init__(self, serial, extra_args=()):
        import tempfile
        self.serial = serial
        self.output = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen(
            [sim_executable(), "--serial", serial, "--duration", "900", *extra_args],
            stdout=self.output, stderr=subprocess.STDOUT, text=True)
        self.ready_line = self._wait_ready()

    def _output(self):
        self.output.seek(0)
        return self.output.read()

    def _wait_ready(self):
        wait_until(lambda: "\n" in self._output() or self.process.poll() is not None, SIM_READY_TIMEOUT_S)
        text = self._output()
        if not text.startswith("zmt_sim ready"):
            self.stop()
            pytest.fail("zmt_sim did not start: " + text)
        return text.splitlines()[0]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.output.close()


@pytest.fixture(scope="session")
def sim():
    """A simulated 7-joint Arvel4 with a serial number of this session alone."""
    require_loopback_namespace()
    controller = SimController(f"Arvel4-PY{os.getpid()}")
    yield controller
    controller.stop()


def connect(serial):
    """A Robot connected to the controller `serial` (quiet, loopback only), for
    fixtures and tests that need one and are not about its start-up. A start
    that a busy machine made miss its connection wait or a reply's attempts (a
    RuntimeError) is made again, up to three starts in all."""
    starts = 3
    for start in range(1, starts + 1):
        try:
            return talvorzmt.Robot(serial, ["127.0.0.1"], False)
        except RuntimeError as error:
            if start == starts:
                raise
            print(f"start {start} of a robot of {serial} failed, trying again: {error}", file=sys.stderr)


@pytest.fixture(scope="session")
def robot(sim):
    """The session's one connected Robot (quiet, loopback only)."""
    connected = connect(sim.serial)
    yield connected
    del connected
