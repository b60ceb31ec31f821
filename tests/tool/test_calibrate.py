#!/usr/bin/env python3
"""The tool's calibrate command on rendered board images of a known camera (one image without a board).

    test_calibrate.py TOOL RENDER WORK_DIR

RENDER is the render_board program. Each case prints one line; the exit status is the number of failures.
"""
import json
import pathlib
import subprocess
import sys

TOOL, RENDER, WORK = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
WORK.mkdir(parents=True, exist_ok=True)
failures = 0
CAMERA = dict(fx=420.0, fy=415.0, cx=161.5, cy=118.0, k1=-0.2, k2=0.05, p1=0.001, p2=-0.0005, k3=0.0)
POSES = [(0.35, -0.30, 0.05, -95, -60, 420), (-0.30, 0.35, -0.10, -105, -55, 430),
         (0.10, 0.45, 0.30, -80, -75, 440), (0.45, 0.10, -0.25, -100, -40, 430),
         (-0.40, -0.20, 0.15, -90, -65, 410), (0.05, -0.45, -0.30, -110, -50, 450)]


def check(name, ok, detail=""):
    global failures
    print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail else ''}")
    failures += 0 if ok else 1


def run(args):
    p = subprocess.run([TOOL] + [str(a) for a in args], capture_output=True, timeout=120)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


images = []
for i, pose in enumerate(POSES):
    path = WORK / f"view{i}.pgm"
    c = CAMERA
    subprocess.run([str(a) for a in [RENDER, path, 320, 240, c["fx"], c["fy"], c["cx"], c["cy"], c["k1"], c["k2"], c["p1"], c["p2"],
                    c["k3"], *pose, 9, 6, 25]], check=True)
    images.append(path)
blank = WORK / "blank.pgm"
blank.write_bytes(b"P5\n320 240\n255\n" + bytes([128]) * (320 * 240))

code, out, err = run(["calibrate", *images, blank, "--board", "9x6", "--square", "25", "--format", "json"])
check("calibrate exits 0", code == 0, err.strip())
if code == 0:
    j = json.loads(out)
    for k in ("fx", "fy", "cx", "cy"):
        check(f"camera {k}", abs(j["camera"][k] - CAMERA[k]) < 0.01 * CAMERA["fx"], f"{j['camera'][k]} vs {CAMERA[k]}")
    check("distortion k1", abs(j["distortion"]["k1"] - CAMERA["k1"]) < 0.02, str(j["distortion"]["k1"]))
    check("rms below 0.1 px", j["rms"] < 0.1, str(j["rms"]))
    check("one entry per view", len(j["views"]) == len(POSES) and all(len(v["rotation"]) == 3 for v in j["views"]))
    check("blank image skipped", j["skipped"] == [str(blank)], str(j["skipped"]))
    check("skipped image named on stderr", "board not found" in err, err.strip())

code, out, err = run(["calibrate", *images[:3], "--board", "9x6", "--plot", WORK / "errors.svg"])
check("text output and picture", code == 0 and "camera matrix" in out and (WORK / "errors.svg").exists(), err.strip())

code, out, err = run(["calibrate", images[0], images[1], blank, "--board", "9x6"])
check("fewer than 3 boards: exit 1", code == 1 and "at least 3" in err, err.strip())
code, out, err = run(["calibrate", *images, "--board", "9by6"])
check("bad board: exit 2", code == 2 and "--board" in err, err.strip())
code, out, err = run(["calibrate", *images, "--board", "9x6", "--square", "-1"])
check("negative square: exit 2", code == 2, err.strip())
code, out, err = run(["calibrate", WORK / "missing.pgm", "--board", "9x6"])
check("missing file: exit 2", code == 2, err.strip())
sys.exit(failures)
