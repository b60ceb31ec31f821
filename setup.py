"""Builds the extension module qvmath._qvmath through the project's CMake build (see pyproject.toml).

The version is the one of CMakeLists.txt's project(). The module is CMake's target qvmath_python_wheel: the
bindings with the library's objects linked in, so the wheel needs no libqvmath.so at run time.

Environment:
  QVMATH_PREBUILT_MODULE  path of an already built qvmath_python_wheel module (<build>/python/wheel/
                          _qvmath*.so): packaged as it is, without running CMake (the test suite uses the
                          module its own build made).
  CMAKE_BUILD_PARALLEL_LEVEL  parallel compile jobs (default: the number of processors, at most 8).
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text()
    match = re.search(r"project\(\s*qvmath\s+VERSION\s+([0-9.]+)", text)
    if match is None:
        raise RuntimeError("CMakeLists.txt names no project version")
    return match.group(1)


class CMakeBuild(build_ext):
    """Builds the one extension with CMake instead of compiling its sources itself."""

    def build_extension(self, ext: Extension) -> None:
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        prebuilt = os.environ.get("QVMATH_PREBUILT_MODULE")
        if prebuilt:
            shutil.copyfile(prebuilt, target)
            return
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        build_dir.mkdir(parents=True, exist_ok=True)
        subprocess.run(
            ["cmake", "-S", str(ROOT), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
             "-DQVMATH_BUILD_TESTS=OFF", "-DQVMATH_BUILD_EXAMPLES=OFF", "-DQVMATH_BUILD_TOOLS=OFF",
             "-DQVMATH_BUILD_PYTHON=ON", f"-DPython3_EXECUTABLE={sys.executable}"],
            check=True, stdout=subprocess.DEVNULL)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(os.cpu_count() or 1, 8)))
        subprocess.run(["cmake", "--build", str(build_dir), "-j", jobs, "--target", "qvmath_python_wheel"],
                       check=True)
        built = sorted((build_dir / "python" / "wheel").glob("_qvmath*.so"))
        if not built:
            raise RuntimeError(f"CMake built no extension module in {build_dir / 'python' / 'wheel'}")
        shutil.copyfile(built[0], target)


setup(
    version=project_version(),
    ext_modules=[Extension("qvmath._qvmath", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build/setuptools"}, "egg_info": {"egg_base": "build/setuptools"}},
)
