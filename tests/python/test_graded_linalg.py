"""Scale and grading in the linear algebra: graded matrices keep every singular value and eigenvalue to
its own relative accuracy, least squares solves problems whose squares leave the doubles, and an
eigenvalue beyond the doubles is an error rather than infinity."""

import numpy as np
import pytest

import qvmath

G = np.array([[4, 1, 0.5, 0.25, 0.1, 0.05], [1, 4, 1, 0.5, 0.25, 0.1], [0.5, 1, 4, 1, 0.5, 0.25],
              [0.25, 0.5, 1, 4, 1, 0.5], [0.1, 0.25, 0.5, 1, 4, 1], [0.05, 0.1, 0.25, 0.5, 1, 4]])


def graded(n, k):
    return np.array([[(10.0 ** (-k * i) * G[i][j]) * 10.0 ** (-k * j) for j in range(n)] for i in range(n)])


# mpmath at 60 digits: sorted(mp.svd_r(mp.matrix(A), compute_uv=False), reverse=True) and
# sorted(mp.eigsy(mp.matrix(A), eigvals_only=True), reverse=True) on graded(n, k).
SVD_6_4 = [4.0000000025, 3.7499999996979167e-8, 3.7333333333126459e-16, 3.7321428571434491e-24,
           3.7321291866029051e-32, 3.7321251288950569e-40]
EIG_4_6 = [4.00000000000025, 3.7499999999999697e-12, 3.733333333333331e-24, 3.7321428571426564e-36]


def test_svd_and_eigh_of_graded_matrices_are_accurate_relative_to_each_value():
    a = graded(6, 4)
    u, s, vt = qvmath.svd(a)
    np.testing.assert_allclose(s, SVD_6_4, rtol=1e-13, atol=0)
    np.testing.assert_allclose(u.T @ u, np.eye(6), atol=1e-14)
    w, v = qvmath.eigh(graded(4, 6))
    np.testing.assert_allclose(w, EIG_4_6[::-1], rtol=1e-13, atol=0)
    np.testing.assert_allclose(v.T @ v, np.eye(4), atol=1e-14)


@pytest.mark.parametrize("col0, col1", [(1e154, 1e154), (1e-155, 1e-155), (1e150, 1e160)])
def test_lstsq_solves_problems_whose_squares_leave_the_doubles(col0, col1):
    a = np.array([[1.0, 2.0], [3.0, 4.0], [5.0, 7.0]]) * [col0, col1]
    b = np.array([-1.0, -1.0, -2.0])  # a @ (1 / col0, -1 / col1)
    x, _, rank, _ = qvmath.lstsq(a, b)
    assert rank == 2
    np.testing.assert_allclose(x * [col0, col1], [1.0, -1.0], rtol=1e-14)


def test_lstsq_of_one_column_scaled_by_1e200_follows_numpys_rank_rule():
    # The singular values are 8.3e200 and 0.45: below rcond (eps max(m, n)) times the largest, so numpy
    # counts rank 1 and returns the minimum-norm solution of the truncated problem; so does lstsq.
    a = np.array([[1.0, 2.0], [3.0, 4.0], [5.0, 7.0]]) * [1.0, 1e200]
    b = np.array([-1.0, -1.0, -2.0])
    x, _, rank, s = qvmath.lstsq(a, b)
    xn, _, rank_n, s_n = np.linalg.lstsq(a, b, rcond=None)
    assert rank == rank_n == 1
    np.testing.assert_allclose(s, s_n, rtol=1e-14)
    np.testing.assert_allclose(x, xn, rtol=1e-14, atol=0)


def test_eigh_refuses_an_eigenvalue_beyond_the_doubles():
    with pytest.raises(np.linalg.LinAlgError):
        qvmath.eigh(np.array([[1e308, 1e308], [1e308, 1e308]]))
