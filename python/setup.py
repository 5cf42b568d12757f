"""Builds the compiled parts of the tessmark package with the project's CMake.

The extension _tessmark and the plug-in Tessmark.so (under that name: caption
mode finds its captions through it) are built from the repository this folder
sits in and placed in the package.
"""

from __future__ import annotations

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent


def project_version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(Tessmark\s+VERSION\s+([0-9.]+)", text)
    if not match:
        raise RuntimeError("cannot find the project's version in %s" % (ROOT / "CMakeLists.txt"))
    return match.group(1)


class CMakeBuild(build_ext):
    """Configures the repository with the Python package on, builds it, and
    copies what the package needs next to its Python files."""

    def build_extension(self, ext: Extension) -> None:
        # TESSMARK_PYTHON_BUILD_DIR lets several builds of the package share
        # one CMake build folder (the install test builds it twice).
        build_dir = pathlib.Path(
            os.environ.get("TESSMARK_PYTHON_BUILD_DIR") or pathlib.Path(self.build_temp) / "cmake"
        ).resolve()
        build_dir.mkdir(parents=True, exist_ok=True)
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        subprocess.run(
            [
                "cmake", "-S", str(ROOT), "-B", str(build_dir), *generator,
                "-DCMAKE_BUILD_TYPE=Release",
                "-DTESSMARK_BUILD_TESTS=OFF",
                "-DTESSMARK_BUILD_TOOLS=ON",  # the package links the CLI's library
                "-DTESSMARK_BUILD_PYTHON=ON",
                "-DPython_EXECUTABLE=" + sys.executable,
            ],
            check=True,
        )
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(
            ["cmake", "--build", str(build_dir), "--target", "tessmark_python", "--parallel", jobs],
            check=True,
        )
        built = build_dir / "python" / "tessmark"
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).parent
        target.mkdir(parents=True, exist_ok=True)
        shutil.copy2(next(built.glob("_tessmark*.so")), self.get_ext_fullpath(ext.name))
        shutil.copy2(built / "Tessmark.so", target / "Tessmark.so")


setup(
    version=project_version(),
    ext_modules=[Extension("tessmark._tessmark", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
