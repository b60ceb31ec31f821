"""The board detector: ordered grids on rendered boards, the grey-value mapping of other dtypes, refusals,
and agreement with the command-line tool."""

import json
import os
import subprocess

import numpy as np
import pytest

import qvmath


def render(cols=9, rows=6, square=18.0, angle=0.3, size=(320, 260), centre=(160.3, 129.6), samples=8):
    """A board of (cols + 1) x (rows + 1) squares (so cols x rows inner corners) turned by `angle`, dark 0 and
    bright 255 on a bright paper, each pixel the mean of samples x samples points; returns the image and the
    inner corners (x, y), row by row along the board's first axis."""
    width, height = size
    offs = (np.arange(samples) + 0.5) / samples - 0.5
    yy, xx = np.mgrid[0:height, 0:width].astype(float)
    px = xx[:, :, None, None] + offs[None, None, None, :]
    py = yy[:, :, None, None] + offs[None, None, :, None]
    c, s = np.cos(angle), np.sin(angle)
    hu, hv = square * (cols + 1) / 2, square * (rows + 1) / 2
    origin = (centre[0] - c * hu + s * hv, centre[1] - s * hu - c * hv)
    u = (c * (px - origin[0]) + s * (py - origin[1])) / square
    v = (-s * (px - origin[0]) + c * (py - origin[1])) / square
    inside = (u >= 0) & (u < cols + 1) & (v >= 0) & (v < rows + 1)
    dark = (np.floor(u) + np.floor(v)) % 2 == 0
    value = np.where(inside & dark, 0.0, 255.0)
    image = np.round(value.mean(axis=(2, 3))).astype(np.uint8)
    iu, iv = np.meshgrid(np.arange(1, cols + 1), np.arange(1, rows + 1))
    cx = origin[0] + square * (c * iu - s * iv)
    cy = origin[1] + square * (s * iu + c * iv)
    return image, np.stack([cx, cy], axis=2)  # (rows, cols, 2)


def expected_order(grid, cols):
    """The detector's order of a (nv, nu, 2) grid: the grid corner with the smallest x + y first, rows along
    the side with `cols` corners (for a square grid the one nearer to +x)."""
    nv, nu = grid.shape[:2]
    ends = [(0, 0), (0, nu - 1), (nv - 1, 0), (nv - 1, nu - 1)]
    r0, c0 = min(ends, key=lambda k: grid[k][0] + grid[k][1])
    g = grid[::1 if r0 == 0 else -1, ::1 if c0 == 0 else -1]
    if nu == nv:
        du, dv = g[0, 1] - g[0, 0], g[1, 0] - g[0, 0]
        along_u = du[0] / np.hypot(*du) >= dv[0] / np.hypot(*dv)
    else:
        along_u = nu == cols
    return (g if along_u else g.transpose(1, 0, 2)).reshape(-1, 2)


@pytest.mark.parametrize("angle", [0.0, 0.3, 1.9, 3.5, 5.2])
def test_finds_the_ordered_grid_of_a_rendered_board(angle):
    image, grid = render(angle=angle)
    for board, cols, rows in (((9, 6), 9, 6), ((6, 9), 6, 9), (None, 9, 6)):
        r = qvmath.find_checkerboard(image, board=board)
        assert r.found and (r.cols, r.rows) == (cols, rows)
        assert r.corners.shape == (54, 2) and r.corners.dtype == np.float64
        np.testing.assert_allclose(r.corners, expected_order(grid, cols), atol=0.1)


def test_a_square_board_runs_its_rows_nearer_to_plus_x():
    image, grid = render(cols=5, rows=5, angle=1.2)
    r = qvmath.find_checkerboard(image, board=(5, 5))
    np.testing.assert_allclose(r.corners, expected_order(grid, 5), atol=0.1)
    step_row = r.corners[1] - r.corners[0]
    step_col = r.corners[5] - r.corners[0]
    assert step_row[0] / np.hypot(*step_row) >= step_col[0] / np.hypot(*step_col)


def test_other_dtypes_are_mapped_from_their_range_onto_bytes():
    image, _ = render()
    assert image.min() == 0 and image.max() == 255
    want = qvmath.find_checkerboard(image, (9, 6))
    assert want.found
    for other in (image / 255.0, image.astype(np.uint16) * 257, image.astype(np.int64) - 7, image * 1e-3 + 5.0,
                  image.astype(np.float32)):
        got = qvmath.find_checkerboard(other, (9, 6))
        np.testing.assert_array_equal(got.corners, want.corners)
    # A dim 16-bit image (values 1000 .. 1255) is stretched too, so it is found as well.
    dim = qvmath.find_checkerboard(image.astype(np.uint16) + 1000, (9, 6))
    np.testing.assert_array_equal(dim.corners, want.corners)


def test_not_found_gives_no_corners():
    image, _ = render()
    for board in ((8, 6), (9, 5), (10, 6)):
        r = qvmath.find_checkerboard(image, board)
        assert not r.found and (r.cols, r.rows) == (0, 0) and r.corners.shape == (0, 2)
    assert not qvmath.find_checkerboard(np.zeros((50, 60)), None).found
    assert "found=False" in repr(qvmath.find_checkerboard(image, (8, 6)))


def test_refuses_bad_arguments():
    image, _ = render()
    for board in ((2, 6), (9, 1), (-9, 6), (1001, 6), (9, 0)):
        with pytest.raises(ValueError, match="3 to 1000"):
            qvmath.find_checkerboard(image, board)
    for board in ((9,), (9, 6, 1), "9x6", (9.0, 6), 9):
        with pytest.raises(TypeError):
            qvmath.find_checkerboard(image, board)
    with pytest.raises(ValueError, match="convert a colour image to grey"):
        qvmath.find_checkerboard(np.dstack([image] * 3), (9, 6))
    with pytest.raises(ValueError):
        qvmath.find_checkerboard(np.zeros(10), (9, 6))
    with pytest.raises(ValueError):
        qvmath.find_checkerboard(np.full((20, 20), np.nan), (9, 6))
    with pytest.raises(TypeError):
        qvmath.find_checkerboard(None, (9, 6))
    with pytest.raises(TypeError):
        qvmath.find_checkerboard(np.zeros((20, 20), bool), (9, 6))


@pytest.mark.skipif(not os.environ.get("QVMATH_TOOL"), reason="the qvmath command-line tool is not built")
def test_equals_the_command_line_tools_board(tmp_path):
    image, _ = render(angle=0.8)
    pgm = tmp_path / "board.pgm"
    pgm.write_bytes(b"P5\n%d %d\n255\n" % (image.shape[1], image.shape[0]) + image.tobytes())
    run = subprocess.run([os.environ["QVMATH_TOOL"], "corners", str(pgm), "--board", "9x6", "--format", "json"],
                         capture_output=True, text=True, check=True)
    tool = json.loads(run.stdout)
    assert [(c["row"], c["col"]) for c in tool["corners"]] == [(i // 9, i % 9) for i in range(54)]
    ours = qvmath.find_checkerboard(image, (9, 6))
    np.testing.assert_array_equal(ours.corners, np.array([[c["x"], c["y"]] for c in tool["corners"]]))
