"""The notebook example of docs/python.md runs and reaches its results (without drawing its picture)."""

import pathlib
import subprocess
import sys

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python" / "notebook.py"


def test_notebook_example_runs():
    out = subprocess.run([sys.executable, str(EXAMPLE)], capture_output=True, text=True, check=True).stdout
    assert "ok True" in out
    assert "refined peak 31.30" in out
    assert "15 corners of 15 drawn" in out
