"""u2net.onnx: the mask of the person in a profile crop."""

import numpy as np

import convert
import weights
from graph import Graph, concat, ints, op, stack

SIDE = 320
_MEAN, _DEVIATION = np.array([[0.485, 0.456, 0.406], [0.229, 0.224, 0.225]]).reshape(2, 3, 1, 1)
_THRESHOLD = 32 / 255


def _resized(images, side):
    return op("Resize", images, None, None, ints([1, images.channels, side, side]), mode="linear")


def _box(x, radius):
    for kernel, pads in ([1, 2 * radius + 1], [0, radius] * 2), ([2 * radius + 1, 1], [radius, 0] * 2):
        x = op("AveragePool", x, kernel_shape=kernel, pads=pads)
    return x


def _guided(image, mask, radius, epsilon):
    def cross(a, b):
        return a[:, [1, 2, 0]] * b[:, [2, 0, 1]] - a[:, [2, 0, 1]] * b[:, [1, 2, 0]]
    colour, share = _box(image, radius), _box(mask, radius)
    covariance = _box(image * mask, radius) - colour * share
    rows = [_box(image * image[:, c:c + 1], radius) - colour * colour[:, c:c + 1] + epsilon * np.eye(3)[c].reshape(3, 1, 1) for c in range(3)]
    adjugate = [cross(rows[1], rows[2]), cross(rows[2], rows[0]), cross(rows[0], rows[1])]
    slope = concat([(row * covariance).sum(1, keep=True) for row in adjugate], 1) / (adjugate[0] * rows[0]).sum(1, keep=True)
    offset = share - (slope * colour).sum(1, keep=True)
    return (_box(slope, radius) * image).sum(1, keep=True) + _box(offset, radius)


def build():
    with Graph() as graph:
        image = graph.input("input", [1, 3, SIDE, SIDE]) * _DEVIATION + _MEAN
        small = op("Resize", image, None, [1, 1, 0.8, 0.8], mode="linear")
        mask, = convert.run(weights.selfie_segmentation(), small).values()
        mask = _guided(image, op("Resize", mask, None, [1, 1, 1.25, 1.25], mode="linear"), 6, 1e-4).clip(0, 1)
        inside = -op("MaxPool", -mask, kernel_shape=[5, 5], pads=[2] * 4)
        mask = 2 * _THRESHOLD * mask + (1 - 2 * _THRESHOLD) * (2 * inside - 1).clip(0, 1)
        return graph.model("MediaPipe's selfie segmentation", {"mask": (mask, [1, 1, SIDE, SIDE])})
