"""Tells a person from the backdrop, to a fraction of a pixel where their colours differ."""

import numpy as np

import convert
import weights
from graph import concat, cross, op

_NETWORK_SIDE = 256
_RADIUS = 5  # in pixels; about how far the network's edge may lie from the true one
_NOISE_VARIANCE = 1e-4


def person(image, side):
    """The (1, 1, side, side) share of each pixel of a 0..1 image that shows a person."""
    small = _scaled(image, _NETWORK_SIDE / side)
    masks, = convert.run(weights.selfie_segmentation(), concat([small, small[:, :, :, ::-1]])).values()
    mask = _scaled((masks[:1] + masks[1:, :, :, ::-1]) / 2, side / _NETWORK_SIDE)
    return _guided_filter(image, mask).clip(0, 1)


def _scaled(images, factor):
    return op("Resize", images, None, [1, 1, factor, factor], mode="linear")


def _guided_filter(image, mask):
    """Refits the mask, in every neighbourhood, as a linear function of colour (He, Sun and Tang, 2010)."""
    mean_colour, mean_mask = _local_mean(image), _local_mean(mask)
    rows = [_local_mean(image * image[:, [channel]]) - mean_colour * mean_colour[:, [channel]]
            + _NOISE_VARIANCE * np.eye(3)[channel].reshape(3, 1, 1) for channel in range(3)]
    slope = _solve(rows, _local_mean(image * mask) - mean_colour * mean_mask)
    return _dot(_local_mean(slope), image) + _local_mean(mean_mask - _dot(slope, mean_colour))


def _local_mean(images):
    size = 2 * _RADIUS + 1
    along_rows = op("AveragePool", images, kernel_shape=[1, size], pads=[0, _RADIUS] * 2)
    return op("AveragePool", along_rows, kernel_shape=[size, 1], pads=[_RADIUS, 0] * 2)


def _solve(rows, right):
    """Cramer's rule for one symmetric 3 x 3 system a pixel."""
    cofactors = [cross(rows[i - 2], rows[i - 1], axis=1) for i in range(3)]
    return concat([_dot(row, right) for row in cofactors], 1) / _dot(cofactors[0], rows[0])


def _dot(a, b):
    return (a * b).sum(1, keep=True)
