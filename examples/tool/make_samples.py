#!/usr/bin/env python3
"""Writes the sample files of the command-line tool's demo and tests into examples/tool/data/.

    examples/tool/make_samples.py           write every sample
    examples/tool/make_samples.py --check   exit 1 when a NIST table differs from its StRD file

- nist_<name>.csv: the data of tests/data/nist/<name>.dat (NIST StRD), the fields copied as NIST prints
  them, in the column order x, y under a header line;
- tone.csv: 1000 samples at 1000 Hz of two sines (123.4 Hz, amplitude 1; 310.7 Hz, amplitude 0.2) with
  Gaussian noise of 0.01 (fixed seed), header "t,signal";
- noisy.csv: 8192 samples at 1000 Hz of two sines (50 Hz, amplitude 0.5; 123.4 Hz, amplitude 0.05) in
  white Gaussian noise of 0.3 (fixed seed, a density of 0.3^2 / 500 = 1.8e-4 per Hz), header "t,signal";
- board.png and board_corners.csv: a checkerboard of 9 x 7 squares of 26 px, rotated by 8 degrees, each
  pixel the mean of 8 x 8 point samples, blurred by a Gaussian of 0.7 px, with noise of 2 grey values, and
  the exact positions of its 48 interior corners (pixel coordinates, origin at the centre of the top-left
  pixel, x right, y down).
- board.jpg (not written here: it needs a JPEG encoder): board.png encoded as JPEG of quality 95 by
  python3-opencv, cv2.imwrite("board.jpg", cv2.imread("board.png", cv2.IMREAD_GRAYSCALE),
  [cv2.IMWRITE_JPEG_QUALITY, 95]).
"""
import math
import pathlib
import struct
import sys
import zlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUT = ROOT / "examples" / "tool" / "data"
NIST = ROOT / "tests" / "data" / "nist"
DATASETS = ["Pontius", "Filip", "Wampler1"]


def nist_table(name):
    lines = (NIST / f"{name}.dat").read_text().splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("Data:") and "y" in l and "x" in l)
    rows = ["x,y"]
    for line in lines[start + 1:]:
        fields = line.split()
        if len(fields) == 2:
            rows.append(f"{fields[1]},{fields[0]}")
    return "\n".join(rows) + "\n"


def tone():
    import numpy as np

    rate, n = 1000.0, 1000
    rng = np.random.default_rng(20261230)
    t = np.arange(n) / rate
    y = np.sin(2 * np.pi * 123.4 * t) + 0.2 * np.sin(2 * np.pi * 310.7 * t + 0.5) + 0.01 * rng.standard_normal(n)
    return "t,signal\n" + "".join(f"{a:.3f},{b:.6f}\n" for a, b in zip(t, y))


def noisy():
    import numpy as np

    rate, n = 1000.0, 8192
    rng = np.random.default_rng(20270104)
    t = np.arange(n) / rate
    y = 0.5 * np.sin(2 * np.pi * 50 * t) + 0.05 * np.sin(2 * np.pi * 123.4 * t) + 0.3 * rng.standard_normal(n)
    return "t,signal\n" + "".join(f"{a:.3f},{b:.6f}\n" for a, b in zip(t, y))


def png(gray):
    h, w = gray.shape
    raw = b"".join(b"\x00" + gray[r].tobytes() for r in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def board():
    import numpy as np

    W, H, cols, rows, square, angle = 320, 260, 9, 7, 26.0, math.radians(8.0)
    cx, cy = W / 2 + 0.3, H / 2 - 0.2
    c, s = math.cos(angle), math.sin(angle)
    sub = 8
    offs = (np.arange(sub) + 0.5) / sub - 0.5
    X = (np.arange(W)[None, :, None, None] + offs[None, None, None, :])
    Y = (np.arange(H)[:, None, None, None] + offs[None, None, :, None])
    dx, dy = X - cx, Y - cy
    u = dx * c + dy * s + cols * square / 2
    v = -dx * s + dy * c + rows * square / 2
    inside = (u >= 0) & (v >= 0) & (u < cols * square) & (v < rows * square)
    dark = ((np.floor(u / square) + np.floor(v / square)) % 2 == 0) & inside
    img = np.where(dark, 35.0, 215.0).mean(axis=(2, 3))
    sigma = 0.7
    k = np.exp(-0.5 * (np.arange(-3, 4) / sigma) ** 2)
    k /= k.sum()
    pad = np.pad(img, 3, mode="edge")
    img = np.apply_along_axis(lambda r: np.convolve(r, k, mode="valid"), 1, pad)
    img = np.apply_along_axis(lambda r: np.convolve(r, k, mode="valid"), 0, img)
    rng = np.random.default_rng(7)
    img = np.clip(np.rint(img + 2.0 * rng.standard_normal(img.shape)), 0, 255).astype(np.uint8)
    corners = ["x,y"]
    for j in range(1, rows):
        for i in range(1, cols):
            du, dv = i * square - cols * square / 2, j * square - rows * square / 2
            corners.append(f"{cx + du * c - dv * s:.4f},{cy + du * s + dv * c:.4f}")
    return png(img), "\n".join(corners) + "\n"


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for name in DATASETS:
        path, text = OUT / f"nist_{name.lower()}.csv", nist_table(name)
        if check:
            if not path.exists() or path.read_text() != text:
                stale.append(path.name)
        else:
            OUT.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
    if check:
        if stale:
            print("differ from the NIST files:", ", ".join(stale))
            return 1
        print("NIST tables in step:", ", ".join(f"nist_{n.lower()}.csv" for n in DATASETS))
        return 0
    (OUT / "tone.csv").write_text(tone())
    (OUT / "noisy.csv").write_text(noisy())
    image, corners = board()
    (OUT / "board.png").write_bytes(image)
    (OUT / "board_corners.csv").write_text(corners)
    return 0


if __name__ == "__main__":
    sys.exit(main())
