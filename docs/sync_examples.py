#!/usr/bin/env python3
"""Keeps the example code, its output and its pictures in the docs pages in step with examples/.

    docs/sync_examples.py BUILD_DIR          rewrite the pages and docs/images from the built examples
    docs/sync_examples.py BUILD_DIR --check  exit 1 when a page or picture differs (nothing is written)

A page marks the place of an example with the two lines
    <!-- begin example NAME -->
    <!-- end example NAME -->
and gets examples/NAME.cpp and the standard output of example_NAME between them. Each SVG the program
writes into its picture directory is copied to docs/images/.
"""
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
DOCS = ROOT / "docs"
BLOCK = re.compile(r"<!-- begin example (\w+) -->\n.*?<!-- end example \1 -->\n", re.S)


def render(build, name, pictures):
    code = (ROOT / "examples" / f"{name}.cpp").read_text()
    program = pathlib.Path(build) / "examples" / f"example_{name}"
    run = subprocess.run([str(program), str(pictures)], capture_output=True, text=True, check=True)
    return (f"<!-- begin example {name} -->\n```cpp\n{code}```\n\nOutput:\n\n```\n{run.stdout}```\n"
            f"<!-- end example {name} -->\n")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build, check = sys.argv[1], "--check" in sys.argv[2:]
    stale = []
    with tempfile.TemporaryDirectory() as tmp:
        pictures = pathlib.Path(tmp)
        for page in sorted(DOCS.glob("*.md")):
            text = page.read_text()
            new = BLOCK.sub(lambda m: render(build, m.group(1), pictures), text)
            if new != text:
                stale.append(str(page.relative_to(ROOT)))
                if not check:
                    page.write_text(new)
        for svg in sorted(pictures.glob("*.svg")):
            target = DOCS / "images" / svg.name
            if not target.exists() or target.read_bytes() != svg.read_bytes():
                stale.append(str(target.relative_to(ROOT)))
                if not check:
                    target.write_bytes(svg.read_bytes())
    for path in stale:
        print(("out of date: " if check else "updated: ") + path)
    return 1 if check and stale else 0


if __name__ == "__main__":
    sys.exit(main())
