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
