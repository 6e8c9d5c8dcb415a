"""blaze_face_short_range.onnx: the face detector."""

import numpy as np

import convert
import crops
import weights
from graph import Graph, concat, op

SIDE = 128


def _anchors():
    """The centre of each of the 896 anchors, in the input's crop coordinates."""
    def grid(cells, per_cell):
        centres = (np.mgrid[:cells, :cells][::-1].reshape(2, -1).T + 0.5) / cells - 0.5
        return centres.repeat(per_cell, 0)
    return np.vstack([grid(16, 2), grid(8, 6)])


def find(pixels, image_from_crops):
    """The likeliest face of each crop of a 0..1 image: its logit, its box's side in pixels, and (count, 7, 2) points.

    The points are the box's centre, the two eyes, the nose, the mouth and the two ears. Of each pair, the one on
    the crop's left comes first.
    """
    outputs = convert.run(weights.blaze_face(), pixels * 2 - 1)
    logits = outputs["classificators"].transpose(0, 2, 1)
    rows = outputs["regressors"] / SIDE + np.hstack([_anchors(), np.zeros((896, 2)), np.tile(_anchors(), 6)])
    best = (op("Softmax", logits * 2, axis=2) @ rows).reshape(-1, 8, 2)
    sides = best[:, 1, 1] * image_from_crops[:, 1].norm(1)
    return logits.max(1, 2), sides, crops.to_image(concat([best[:, :1], best[:, 2:]], 1), image_from_crops)


def build():
    with Graph() as graph:
        image = graph.input("input", [1, SIDE, SIDE, 3])
        outputs = convert.run(weights.blaze_face(), image.transpose(0, 3, 1, 2))
        return graph.model("MediaPipe's short-range BlazeFace", {
            "regressors": (outputs["regressors"], [1, 896, 16]),
            "classificators": (outputs["classificators"], [1, 896, 1]),
        })
