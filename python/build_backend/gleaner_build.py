"""A PEP 517 build backend for the package gleaner that needs only the standard
library, CMake, a C++ compiler and pybind11's CMake files.

pip finds it through pyproject.toml's backend-path, so a build has nothing to
download, in build isolation or not. The extension is built by CMake from the
C++ project this folder's parent lies in, for the interpreter running the
backend, and packed with the pure-Python half into a wheel.
"""
import base64
import hashlib
import os
import re
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE_ROOT = os.path.dirname(HERE)  # python/: pyproject.toml and gleaner/
SOURCES = os.path.dirname(PACKAGE_ROOT)  # the C++ project


def _project():
    """The [project] table of pyproject.toml: name, version, description, requires-python."""
    path = os.path.join(PACKAGE_ROOT, "pyproject.toml")
    try:
        import tomllib
    except ImportError:  # before 3.11: the table holds only `key = "value"` lines
        fields, inside = {}, False
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line.startswith("["):
                    inside = line == "[project]"
                elif inside and (m := re.fullmatch(r'([\w-]+)\s*=\s*"([^"]*)"', line)):
                    fields[m[1]] = m[2]
        return fields
    with open(path, "rb") as f:
        return tomllib.load(f)["project"]


def _tag():
    """The wheel tag of this interpreter, e.g. cp311-cp311-linux_x86_64."""
    soabi = sysconfig.get_config_var("SOABI") or ""
    parts = soabi.split("-")
    if sys.implementation.name != "cpython" or len(parts) < 2 or parts[0] != "cpython":
        raise RuntimeError(f"gleaner: builds for CPython only, not {sys.implementation.name} ({soabi})")
    interpreter = f"cp{sys.version_info[0]}{sys.version_info[1]}"
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{interpreter}-cp{parts[1]}-{platform}"


def _dist_info(project):
    return f"{project['name']}-{project['version']}.dist-info"


def _metadata(project):
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {project['version']}"]
    if "description" in project:
        lines.append(f"Summary: {project['description']}")
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {r}; extra == "{extra}"' for r in requirements]
    return "\n".join(lines) + "\n"


def _wheel_file(tag):
    return f"Wheel-Version: 1.0\nGenerator: gleaner_build\nRoot-Is-Purelib: false\nTag: {tag}\n"


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    project = _project()
    folder = os.path.join(metadata_directory, _dist_info(project))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "METADATA"), "w", encoding="utf-8") as f:
        f.write(_metadata(project))
    with open(os.path.join(folder, "WHEEL"), "w", encoding="utf-8") as f:
        f.write(_wheel_file(_tag()))
    return _dist_info(project)


def _build_extension(build, package):
    """CMake builds gleaner._gleaner into `package`, beside a copy of the Python files."""
    if not os.path.isfile(os.path.join(SOURCES, "component", "CMakeLists.txt")):
        raise RuntimeError(f"gleaner: no C++ sources in {SOURCES}; build from a checkout")
    subprocess.run(["cmake", "-S", SOURCES, "-B", build,
                    "-DCMAKE_BUILD_TYPE=Release",
                    "-DGLEANER_BUILD_PYTHON=ON",
                    "-DGLEANER_BUILD_TESTS=OFF",
                    "-DGLEANER_BUILD_DEMO=OFF",
                    f"-DPython3_EXECUTABLE={sys.executable}",
                    f"-DGLEANER_PYTHON_OUTPUT_DIR={package}"],
                   check=True, stdout=sys.stderr)
    command = ["cmake", "--build", build, "--target", "gleaner_python"]
    if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
        command += ["-j", str(len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else 2)]
    subprocess.run(command, check=True, stdout=sys.stderr)


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    project, tag = _project(), _tag()
    dist_info = _dist_info(project)
    wheel_name = f"{project['name']}-{project['version']}-{tag}.whl"
    with tempfile.TemporaryDirectory(prefix="gleaner-build-") as temp:
        package = os.path.join(temp, "gleaner")
        _build_extension(os.path.join(temp, "cmake"), package)
        files = {}
        for name in sorted(os.listdir(package)):
            path = os.path.join(package, name)
            if os.path.isfile(path) and not name.endswith(".pyc"):
                with open(path, "rb") as f:
                    files[f"gleaner/{name}"] = f.read()
        files[f"{dist_info}/METADATA"] = _metadata(project).encode()
        files[f"{dist_info}/WHEEL"] = _wheel_file(tag).encode()
        record = [_record_line(name, data) for name, data in files.items()]
        record.append(f"{dist_info}/RECORD,,")
        files[f"{dist_info}/RECORD"] = ("\n".join(record) + "\n").encode()
        os.makedirs(wheel_directory, exist_ok=True)
        with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w", zipfile.ZIP_DEFLATED) as wheel:
            for name, data in files.items():
                info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
                info.external_attr = (0o755 if name.endswith(".so") else 0o644) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                wheel.writestr(info, data)
    return wheel_name


def build_sdist(sdist_directory, config_settings=None):
    raise RuntimeError("gleaner: no source distribution; the extension builds from a checkout "
                       "(pip install ./python from its root)")
