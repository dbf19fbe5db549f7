"""The extension module plystak._plystak, built by the suite's own CMake
build (python/CMakeLists.txt) for the interpreter that runs pip: its parts
compile over the programs' libraries, each over one program's headers."""
import os
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DSUITE_TESTS=OFF",
                        "-DSUITE_PYTHON=ON", f"-DSUITE_PYTHON_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", build, "--target", "_plystak", "-j", str(os.cpu_count() or 2)], check=True)
        built = os.path.join(build, "python", "plystak", os.path.basename(self.get_ext_filename(ext.name)))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        self.copy_file(built, target)


setup(ext_modules=[CMakeExtension("plystak._plystak")], cmdclass={"build_ext": CMakeBuild})
