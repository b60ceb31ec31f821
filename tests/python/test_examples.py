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


def test_the_python_page_shows_the_current_example_and_its_output():
    page = (EXAMPLE.parents[2] / "docs" / "python.md").read_text()
    out = subprocess.run([sys.executable, str(EXAMPLE)], capture_output=True, text=True, check=True).stdout
    block = f"<!-- begin python example -->\n```python\n{EXAMPLE.read_text()}```\n\nOutput:\n\n```\n{out}```\n"
    assert block in page, "docs/python.md is out of step with examples/python/notebook.py"
