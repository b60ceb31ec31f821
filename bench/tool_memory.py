#!/usr/bin/env python3
"""Peak memory of `qvmath fit` on a generated table of many rows, beside the peer a user would pick instead
(numpy.loadtxt and numpy.polyfit), each in a process of its own.

    bench/tool_memory.py TOOL [--reader READER] [--rows N] [--dir DIR] [--page docs/performance.md] [--no-peer]

READER is qvmath-read-table of a benchmark build (bench/read_table.cpp, `make bench` builds it): the tool's
table reader alone, without the fit's own copies of the data.

The table (x, y = 3 + 2x + noise; about 27 bytes a row) is written once into DIR (default: the tool's build
directory) and reused while its row count matches. Peak memory is the child's maximum resident set
(getrusage); the bytes per row subtract the peak of the same command on a ten-row file. With --page the
Markdown table replaces the block between BEGIN_MARK and END_MARK of the page."""
import argparse
import os
import pathlib
import resource
import subprocess
import sys
import time

BEGIN_MARK = "<!-- begin tool memory: written by bench/tool_memory.py, do not edit by hand -->"
END_MARK = "<!-- end tool memory -->"

PEER = """
import sys, numpy
data = numpy.loadtxt(sys.argv[1], delimiter=",", skiprows=1)
print(numpy.polyfit(data[:, 0], data[:, 1], 1))
"""


def make_table(path, rows):
    """x, y rows written in blocks (the generator itself stays small)."""
    import random
    rng = random.Random(12345)
    with open(path, "w") as f:
        f.write("x,y\n")
        block = 100000
        for start in range(0, rows, block):
            f.write("".join(f"{i},{3 + 2 * i + rng.gauss(0, 1):.10g}\n"
                            for i in range(start, min(rows, start + block))))


def peak(command):
    """Exit status, wall time (s) and peak resident set (bytes) of one command in a fresh process."""
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        with open(os.devnull, "wb") as null:
            os.dup2(null.fileno(), 1)
        os.execv(command[0], command)
    _, status, usage = os.wait4(pid, 0)
    return os.waitstatus_to_exitcode(status), time.monotonic() - start, usage.ru_maxrss * 1024


def write_page(path, lines):
    page = pathlib.Path(path).read_text().split("\n")
    if BEGIN_MARK not in page or END_MARK not in page:
        sys.exit(f"tool_memory.py: {path} has no block between {BEGIN_MARK!r} and {END_MARK!r}")
    first, last = page.index(BEGIN_MARK), page.index(END_MARK)
    page[first + 1:last] = [""] + lines + [""]
    pathlib.Path(path).write_text("\n".join(page))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("--reader")
    ap.add_argument("--rows", type=int, default=10_000_000)
    ap.add_argument("--dir")
    ap.add_argument("--page")
    ap.add_argument("--no-peer", action="store_true")
    a = ap.parse_args()
    tool = str(pathlib.Path(a.tool).resolve())
    work = pathlib.Path(a.dir or pathlib.Path(tool).parent)
    big = work / f"tool_memory_{a.rows}.csv"
    small = work / "tool_memory_10.csv"
    if not big.exists():
        make_table(big, a.rows)
    make_table(small, 10)
    size = big.stat().st_size
    jobs = [("table reader alone (x, y)", [str(pathlib.Path(a.reader).resolve())])] if a.reader else []
    jobs += [("qvmath fit", [tool, "fit"]), ("qvmath fit --method svd", [tool, "fit", "--method", "svd"])]
    if not a.no_peer:
        jobs.append(("numpy.loadtxt + numpy.polyfit", ["/usr/bin/python3", "-c", PEER]))
    lines = [f"Table of {a.rows:,} rows, two columns, {size / 1e6:.0f} MB "
             f"({size / a.rows:.1f} bytes a row); peak resident set of the whole process, and the bytes a row "
             "above the same command on a ten-row file.", "",
             "| job | status | time | peak memory | bytes per row | peak / file size |", "|---|---|---|---|---|---|"]
    for name, command in jobs:
        _, _, base = peak(command + [str(small)])
        status, seconds, top = peak(command + [str(big)])
        lines.append(f"| {name} | {status} | {seconds:.1f} s | {top / 1e6:.0f} MB | {(top - base) / a.rows:.1f} | "
                     f"{top / size:.2f} |")
    print("\n".join(lines))
    if a.page:
        write_page(a.page, lines)


if __name__ == "__main__":
    main()
