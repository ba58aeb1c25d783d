"""PEP 517 build backend of the Python module talvorzmt.

Runs the project's CMake build of the extension for the interpreter that runs
this backend (which must be a 3.10) and packs the one extension file into a
wheel. Standard library only; CMake, a C++17 compiler, the project's system
libraries and pybind11 2.13 must be installed (scripts/setup.sh installs them).

Config settings (pip install --config-settings KEY=VALUE):
  build-dir   CMake build directory, relative to the source tree or absolute
              (default: build/python-wheel). An existing build tree, such as
              the main one, is reused as it is configured, so a second build
              only relinks what changed.
"""

import base64
import hashlib
import os
import shutil
import subprocess
import sys
import sysconfig
import zipfile

_NAME = "talvorzmt"
_VERSION = "2.0.0"
_SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

_METADATA = f"""Metadata-Version: 2.1
Name: {_NAME}
Version: {_VERSION}
Summary: Talvor Zonal Motion Toolkit (ZMT)
Requires-Python: ==3.10.*
Requires-Dist: numpy>=1.7
"""


def _check_interpreter():
    if sys.version_info[:2] != (3, 10):
        raise RuntimeError(
            f"talvorzmt is built for Python 3.10 only; this is Python "
            f"{sys.version.split()[0]} ({sys.executable}). Install with a 3.10 "
            f"interpreter, e.g. `$(pyenv prefix 3.10)/bin/python -m pip install .`.")


def _tag():
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"cp310-cp310-{platform}"


def _build_dir(config_settings):
    path = (config_settings or {}).get("build-dir", os.path.join("build", "python-wheel"))
    return path if os.path.isabs(path) else os.path.join(_SOURCE, path)


def _run(cmd):
    print("talvorzmt build:", " ".join(cmd), flush=True)
    subprocess.run(cmd, check=True, stdout=sys.stderr)


def _build_extension(config_settings):
    """Configures (if needed) and builds the extension; returns its path."""
    _check_interpreter()
    build = _build_dir(config_settings)
    cmake = shutil.which("cmake")
    if cmake is None:
        raise RuntimeError("talvorzmt needs CMake 3.22 or later (scripts/setup.sh installs it)")
    configure = [cmake, "-S", _SOURCE, "-B", build, "-DTALVORZMT_BUILD_PYTHON=ON",
                 f"-DPython_EXECUTABLE={sys.executable}"]
    try:
        import pybind11  # the build requirement; the CMake build also finds it without this
        configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
    except ImportError:
        pass
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        configure += ["-DCMAKE_BUILD_TYPE=Release", "-DTALVORZMT_BUILD_TESTS=OFF",
                      "-DTALVORZMT_BUILD_BENCH=OFF"]
    _run(configure)
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
    _run([cmake, "--build", build, "--target", "talvorzmt_python", "-j", jobs])
    extension = os.path.join(build, "python", _NAME + sysconfig.get_config_var("EXT_SUFFIX"))
    if not os.path.isfile(extension):
        raise RuntimeError(f"the build did not produce {extension}")
    return extension


def _record_line(arcname, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{arcname},sha256={digest},{len(data)}"


def _write_wheel(wheel_directory, files):
    """files: list of (archive name, bytes); adds the dist-info and RECORD."""
    tag = _tag()
    dist_info = f"{_NAME}-{_VERSION}.dist-info"
    wheel_meta = f"Wheel-Version: 1.0\nGenerator: talvorzmt_build\nRoot-Is-Purelib: false\nTag: {tag}\n"
    files = files + [(f"{dist_info}/METADATA", _METADATA.encode()),
                     (f"{dist_info}/WHEEL", wheel_meta.encode())]
    record = [_record_line(name, data) for name, data in files] + [f"{dist_info}/RECORD,,"]
    files.append((f"{dist_info}/RECORD", ("\n".join(record) + "\n").encode()))
    wheel_name = f"{_NAME}-{_VERSION}-{tag}.whl"
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w",
                         zipfile.ZIP_DEFLATED) as wheel:
        for name, data in files:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.external_attr = (0o755 if name.endswith(".so") else 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
    return wheel_name


def get_requires_for_build_wheel(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    _check_interpreter()
    dist_info = f"{_NAME}-{_VERSION}.dist-info"
    os.makedirs(os.path.join(metadata_directory, dist_info), exist_ok=True)
    with open(os.path.join(metadata_directory, dist_info, "METADATA"), "w") as f:
        f.write(_METADATA)
    return dist_info


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    extension = _build_extension(config_settings)
    with open(extension, "rb") as f:
        data = f.read()
    return _write_wheel(wheel_directory, [(os.path.basename(extension), data)])
