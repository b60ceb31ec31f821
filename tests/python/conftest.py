"""Shared fixtures of the qvmath Python suite: a seeded generator and relative-error helpers."""

import numpy as np
import pytest


@pytest.fixture
def rng():
    return np.random.default_rng(20261230)


def rel_err(a, b):
    """max |a - b| / max |b| (0 when both are zero)."""
    a = np.asarray(a)
    b = np.asarray(b)
    scale = np.max(np.abs(b)) if b.size else 0.0
    diff = np.max(np.abs(a - b)) if b.size else 0.0
    return diff / scale if scale > 0 else diff
