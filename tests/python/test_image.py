"""Distance map against scipy.ndimage."""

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
