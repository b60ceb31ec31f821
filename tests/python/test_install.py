"""The wheel: built once from this build's extension module, installed into a fresh virtual environment, and
imported there with no PYTHONPATH and no LD_LIBRARY_PATH (the module carries the library)."""

import os
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
MODULE = os.environ.get("QVMATH_WHEEL_MODULE", "")


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("PYTHONPATH", "LD_LIBRARY_PATH", "LD_PRELOAD", "PYTHONHOME")}
    env.update(extra)
    return env


@pytest.fixture(scope="module")
def wheel(tmp_path_factory):
    if not MODULE:
        pytest.skip("this build makes no wheel module (sanitizer builds do not)")
    dist = tmp_path_factory.mktemp("dist")
    subprocess.run([sys.executable, "-m", "pip", "wheel", "-q", "--no-build-isolation", "--no-deps", str(ROOT),
                    "-w", str(dist)], check=True, env=clean_env(QVMATH_PREBUILT_MODULE=MODULE))
    (found,) = dist.glob("qvmath-*.whl")
    return found


def test_the_wheel_installs_into_a_fresh_virtual_environment(wheel, tmp_path):
    env_dir = tmp_path / "env"
    made = subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(env_dir)],
                          capture_output=True, text=True, env=clean_env())
    if made.returncode != 0:
        pytest.skip("python3 -m venv does not work here (Debian: install python3-venv): " + made.stderr[-200:])
    python = env_dir / "bin" / "python"
    subprocess.run([str(python), "-m", "pip", "install", "-q", "--no-deps", "--no-index", str(wheel)], check=True,
                   env=clean_env())
    probe = ("import pathlib, qvmath; p = pathlib.Path(qvmath.__file__).parent; "
             "print(qvmath.__version__); print(p); print((p / 'py.typed').exists(), (p / '_qvmath.pyi').exists()); "
             "print(qvmath.lstsq([[1.0, 0.0], [0.0, 2.0], [0.0, 0.0]], [1.0, 4.0, 0.0])[0])")
    out = subprocess.run([str(python), "-c", probe], capture_output=True, text=True, check=True, cwd=tmp_path,
                         env=clean_env()).stdout.splitlines()
    version = re.search(r"project\(\s*qvmath\s+VERSION\s+([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
    assert out[0] == version
    assert pathlib.Path(out[1]).is_relative_to(env_dir)
    assert out[2] == "True True"
    assert out[3] == "[1. 2.]"
