"""Builds gleaner._gleaner with CMake from the repository this folder lies in.

The metadata is in pyproject.toml; this file only swaps setuptools' compiler
run for a CMake build of the one target, for the interpreter running it.
"""
import os
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCES = os.path.dirname(HERE)  # the C++ project: python/ is one of its folders


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if not os.path.isfile(os.path.join(SOURCES, "component", "CMakeLists.txt")):
            raise RuntimeError(f"gleaner: no C++ sources in {SOURCES}; build from a checkout")
        out = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        jobs = str(min(os.cpu_count() or 2, 8))
        subprocess.run(["cmake", "-S", SOURCES, "-B", build,
                        "-DCMAKE_BUILD_TYPE=Release",
                        "-DGLEANER_BUILD_PYTHON=ON",
                        "-DGLEANER_BUILD_TESTS=OFF",
                        "-DGLEANER_BUILD_DEMO=OFF",
                        "-DGLEANER_INSTALL=OFF",
                        f"-DPython3_EXECUTABLE={sys.executable}",
                        f"-DGLEANER_PYTHON_OUTPUT_DIR={out}"], check=True)
        subprocess.run(["cmake", "--build", build, "--target", "gleaner_python", "-j", jobs], check=True)


setup(ext_modules=[Extension("gleaner._gleaner", sources=[])], cmdclass={"build_ext": CMakeBuild})
