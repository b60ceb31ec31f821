"""Distance map against scipy.ndimage; checkerboard corners on rendered boards and against the command-line tool."""

import json
import os
import subprocess

import numpy as np
import pytest
import scipy.ndimage

import qvmath


def test_distance_map_is_exact_along_rows_columns_and_diagonals():
    mask = np.zeros((30, 40), bool)
    mask[12, 17] = True
    d = qvmath.distance_map(mask)
    assert d[12, 17] == 0
    assert d[12, 17 + 9] == 9 and d[12 - 12, 17] == 12 and d[29, 17] == 17 and d[12, 0] == 17
    assert d[15, 20] == pytest.approx(3 * 1.4)  # three diagonal steps of weight 7 / 5
    assert d[14, 18] == pytest.approx(2.2)  # a knight's move


def test_distance_map_is_within_three_percent_of_the_euclidean_distance(rng):
    mask = rng.uniform(size=(60, 80)) > 0.995
    mask[0, 0] = True
    d = qvmath.distance_map(mask)
    ref = scipy.ndimage.distance_transform_edt(~mask)
    far = ref > 0
    np.testing.assert_array_equal(d[~far], 0)
    assert np.max(np.abs(d[far] / ref[far] - 1)) < 0.03


def test_distance_map_without_a_source_is_infinite_and_integer_masks_work():
    assert np.all(np.isinf(qvmath.distance_map(np.zeros((5, 5), bool))))
    m = np.zeros((5, 6), np.uint8)
    m[2, 2] = 7
    np.testing.assert_array_equal(qvmath.distance_map(m), qvmath.distance_map(m != 0))


def board(width=120, height=110, square=13.0, angle=0.2, centre=(60.3, 54.6), nx=6, ny=5, samples=8):
    """A checkerboard of nx x ny squares about `centre`, turned by `angle` (dark 40, bright 220 on a mid-grey
    background of 130), rendered by averaging samples x samples points per pixel; returns the image and its
    interior corners (x, y)."""
    offs = (np.arange(samples) + 0.5) / samples - 0.5
    yy, xx = np.mgrid[0:height, 0:width].astype(float)
    px = xx[:, :, None, None] + offs[None, None, None, :]
    py = yy[:, :, None, None] + offs[None, None, :, None]
    c, s = np.cos(angle), np.sin(angle)
    hu, hv = square * nx / 2, square * ny / 2
    origin = (centre[0] - c * hu + s * hv, centre[1] - s * hu - c * hv)
    u = (c * (px - origin[0]) + s * (py - origin[1])) / square
    v = (-s * (px - origin[0]) + c * (py - origin[1])) / square
    inside = (u >= 0) & (u < nx) & (v >= 0) & (v < ny)
    dark = (np.floor(u) + np.floor(v)) % 2 == 0
    value = np.where(inside, np.where(dark, 40.0, 220.0), 130.0)
    image = np.round(value.mean(axis=(2, 3))).astype(np.uint8)
    iu, iv = np.meshgrid(np.arange(1, nx), np.arange(1, ny))
    cx = origin[0] + square * (c * iu - s * iv)
    cy = origin[1] + square * (s * iu + c * iv)
    return image, np.c_[cx.ravel(), cy.ravel()]


@pytest.mark.parametrize("angle", [0.0, 0.2, 0.7])
def test_saddle_points_find_every_interior_corner_of_a_board(angle):
    image, truth = board(angle=angle)
    found = qvmath.saddle_points(image)
    assert found.shape == truth.shape
    # Nearest found corner of each true one.
    d = np.linalg.norm(found[None, :, :] - truth[:, None, :], axis=2)
    assert np.max(d.min(axis=1)) < 0.25
    assert len(set(d.argmin(axis=1))) == len(truth)
    # Sorted by y, then x.
    order = np.lexsort((found[:, 0], found[:, 1]))
    np.testing.assert_array_equal(order, np.arange(len(found)))


def test_saddle_points_map_other_dtypes_from_their_range_onto_bytes():
    image, _ = board()
    # The board's grey values 40 .. 220 stretched onto 0 .. 255 are the bytes any other dtype becomes.
    stretched = np.floor((image.astype(float) - 40) * 255 / 180 + 0.5).astype(np.uint8)
    want = qvmath.saddle_points(stretched)
    assert len(want) == 20
    for other in (image.astype(float), image.astype(np.uint16) * 257, image.astype(np.int32) - 1000,
                  stretched / 255.0):
        np.testing.assert_array_equal(qvmath.saddle_points(other), want)
    assert qvmath.saddle_points(np.full((40, 40), 128, np.uint8)).shape == (0, 2)
    assert qvmath.saddle_points(np.full((40, 40), 0.5)).shape == (0, 2)
    with pytest.raises(ValueError, match="grey"):
        qvmath.saddle_points(np.dstack([image] * 3))


@pytest.mark.skipif(not os.environ.get("QVMATH_TOOL"), reason="the qvmath command-line tool is not built")
@pytest.mark.parametrize("angle", [0.0, 0.3])
def test_saddle_points_equal_the_command_line_tools_corners(tmp_path, angle):
    image, _ = board(angle=angle)
    pgm = tmp_path / "board.pgm"
    pgm.write_bytes(b"P5\n%d %d\n255\n" % (image.shape[1], image.shape[0]) + image.tobytes())
    run = subprocess.run([os.environ["QVMATH_TOOL"], "corners", str(pgm), "--format", "json"],
                         capture_output=True, text=True, check=True)
    tool = np.array([[c["x"], c["y"]] for c in json.loads(run.stdout)["corners"]]).reshape(-1, 2)
    ours = qvmath.saddle_points(image)
    assert ours.shape == tool.shape and len(ours) > 0
    np.testing.assert_allclose(ours, tool, rtol=1e-15, atol=0)
