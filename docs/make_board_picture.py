#!/usr/bin/env python3
"""Draws docs/images/board_grid.svg: a photograph-like render of a 9 x 6 board (perspective, uneven light,
blur, noise, some clutter beside it) with the grid `qvmath corners --board 9x6` finds, its order marked.

    /usr/bin/python3 docs/make_board_picture.py BUILD/tools/qvmath

Needs numpy and scipy. Prints the tool's accuracy against the drawn corners."""
import json
import pathlib
import subprocess
import sys
import tempfile

import numpy as np
import scipy.ndimage

ROOT = pathlib.Path(__file__).resolve().parents[1]
W, H, COLS, ROWS, SAMPLES = 480, 360, 9, 6, 6


def homography():
    """Board point (u, v), in squares from the board's top-left corner, to image pixels: a board of 24 px
    squares tilted by 35 degrees away from the camera and turned by 14 degrees."""
    f, dist, tilt, turn = 24.0 * 12.0, 12.0, np.radians(35.0), np.radians(14.0)
    u0, v0 = (COLS + 1) / 2, (ROWS + 1) / 2
    a = np.array([[f, 0, -f * u0], [0, f * np.cos(tilt), -f * np.cos(tilt) * v0],
                  [0, np.sin(tilt), dist - np.sin(tilt) * v0]])
    c, s = np.cos(turn), np.sin(turn)
    move = np.array([[c, -s, 215.0], [s, c, 185.0], [0, 0, 1]])
    return move @ a


def render():
    h = homography()
    inv = np.linalg.inv(h)
    offs = (np.arange(SAMPLES) + 0.5) / SAMPLES - 0.5
    yy, xx = np.mgrid[0:H, 0:W].astype(float)
    shape = (H, W, SAMPLES, SAMPLES)
    px = np.broadcast_to(xx[:, :, None, None] + offs[None, None, None, :], shape).ravel()
    py = np.broadcast_to(yy[:, :, None, None] + offs[None, None, :, None], shape).ravel()
    q = inv @ np.vstack([px, py, np.ones_like(px)])
    u, v = q[0] / q[2], q[1] / q[2]
    paper = (u > -0.6) & (u < COLS + 1.6) & (v > -0.6) & (v < ROWS + 1.6)
    board = (u >= 0) & (u < COLS + 1) & (v >= 0) & (v < ROWS + 1)
    dark = board & ((np.floor(u) + np.floor(v)) % 2 == 0)
    value = np.where(paper, np.where(dark, 35.0, 215.0), 95.0)
    # Clutter: a keyboard of dark keys on the desk, lines of "text" on a sheet at the right.
    key = (px > 30) & (px < 450) & (py > 318) & (py < 354) & ((px - 30) % 26 < 20) & ((py - 318) % 13 < 10)
    sheet = (px > 405) & (px < 470) & (py > 30) & (py < 190)
    text = sheet & ((py - 38) % 12 < 5) & ((np.floor((px - 405) / 7) * 7 + py) % 5 < 3.5)
    value = np.where(key, 25.0, value)
    value = np.where(sheet & ~text, 230.0, np.where(text, 40.0, value))
    image = value.reshape(H, W, SAMPLES, SAMPLES).mean(axis=(2, 3))
    image *= 0.45 + 0.55 * (xx / W)  # light from the right
    image = scipy.ndimage.gaussian_filter(image, 0.8)
    image += np.random.default_rng(3).normal(0.0, 2.5, image.shape)
    iu, iv = np.meshgrid(np.arange(1, COLS + 1), np.arange(1, ROWS + 1))
    c = h @ np.vstack([iu.ravel(), iv.ravel(), np.ones(iu.size)])
    return np.clip(np.round(image), 0, 255).astype(np.uint8), np.c_[c[0] / c[2], c[1] / c[2]]


def main():
    tool = sys.argv[1]
    image, truth = render()
    with tempfile.TemporaryDirectory() as tmp:
        pgm = pathlib.Path(tmp) / "board.pgm"
        pgm.write_bytes(b"P5\n%d %d\n255\n" % (W, H) + image.tobytes())
        svg = ROOT / "docs" / "images" / "board_grid.svg"
        run = subprocess.run([tool, "corners", str(pgm), "--board", "9x6", "--format", "json", "--plot", str(svg)],
                             capture_output=True, text=True, check=True)
    found = np.array([[c["x"], c["y"]] for c in json.loads(run.stdout)["corners"]])
    d = np.linalg.norm(found[:, None, :] - truth[None, :, :], axis=2).min(axis=1)
    print(f"{svg.relative_to(ROOT)}: 54 corners, mean {d.mean():.3f} px, max {d.max():.3f} px from the drawn ones")


if __name__ == "__main__":
    main()
