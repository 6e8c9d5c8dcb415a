"""u2net.onnx: the mask of the person in a profile crop."""

import numpy as np

import matte
from graph import Graph, ints, op

_SIDE = 320
_MEAN, _DEVIATION = np.array([[0.485, 0.456, 0.406], [0.229, 0.224, 0.225]]).reshape(2, 3, 1, 1)

# The app enlarges the mask to 1024 pixels, cuts it at this level and closes it, which moves every edge by one of
# those pixels to the right and down.
_CUT_LEVEL = 32 / 255
_CLOSING_SHIFT = _SIDE / 1024


def _shifted_against_closing(mask):
    taps = [1 - _CLOSING_SHIFT, _CLOSING_SHIFT]
    padded = op("Pad", mask, ints([0, 0, 0, 0, 0, 0, 1, 1]), mode="edge")
    return op("Conv", padded, np.outer(taps, taps).reshape(1, 1, 2, 2))


def _cut_at_half(mask):
    """Scales the mask so that its half level is the app's cut.

    It stays linear across the edge, where the app interpolates, and rises to 1 only well inside.
    """
    least_nearby = -op("MaxPool", -mask, kernel_shape=[5, 5], pads=[2] * 4)
    return 2 * _CUT_LEVEL * mask + (1 - 2 * _CUT_LEVEL) * op("Relu", 2 * least_nearby - 1)


def build():
    with Graph() as graph:
        image = graph.input("input", [1, 3, _SIDE, _SIDE]) * _DEVIATION + _MEAN
        mask = _cut_at_half(_shifted_against_closing(matte.person(image, _SIDE)))
        return graph.model("MediaPipe's selfie segmentation with a guided filter; not the U2-Net network",
                           {"mask": (mask, [1, 1, _SIDE, _SIDE])})
