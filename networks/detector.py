"""blaze_face_short_range.onnx: the face detector."""

from dataclasses import dataclass

import numpy as np

import convert
import crops
import weights
from graph import Graph, Value, branch, concat, op, stack, where

_SIDE = 128

# A profile in a landscape photo fails the app's eye check and is then handed in lying on its side. The network
# barely recognises it so, and may prefer its ear. Answers between these logits get a second look.
_NO_FACE_LOGIT, _CLEAR_FACE_LOGIT = -1, 2
# Of several looks at a picture without a face, one often scores a little above 0.
_CONVINCING_LOGIT = 1


def _anchors():
    """The centre of each of the 896 anchors, in the input's crop coordinates."""
    def grid(cells, per_cell):
        centres = (np.mgrid[:cells, :cells][::-1].reshape(2, -1).T + 0.5) / cells - 0.5
        return centres.repeat(per_cell, 0)
    return np.vstack([grid(16, 2), grid(8, 6)])


def _rows(images):
    """For each image and anchor: x and y of the box's centre, its size, eyes, nose, mouth and ears; the logit."""
    outputs = convert.run(weights.blaze_face(), images)
    return concat([outputs["regressors"], outputs["classificators"]], 2)


@dataclass
class Face:
    box: Value  # a square crop, turned as the head is
    eye_distance: Value  # in sides of the box: about 0.45 from the front, below 0.2 from the side
    facing: Value  # 1 when the nose points to the box's right, else -1


def find(image, image_side, image_from_crops):
    """The likeliest face of a 0..1 image, averaged over some crops and their mirror images."""
    pixels, image_from_crops = crops.cut(image, image_side, image_from_crops, _SIDE, with_mirrors=True)
    rows = _rows(pixels * 2 - 1)
    places = rows[:, :, :16] / _SIDE + np.hstack([_anchors(), np.zeros((896, 2)), np.tile(_anchors(), 6)])
    # A soft choice of anchor does not jump from one video frame to the next.
    best = (op("Softmax", 2 * rows[:, :, 16:].transpose(0, 2, 1), axis=2) @ places).reshape(-1, 8, 2)
    side = (best[:, 1, 1] * image_from_crops[:, 1].norm(1)).mean()
    points = crops.to_image(best, image_from_crops)

    eyes, mouth, ears = points[:, 2:4].mean(0, 1), points[:, 5].mean(0), points[:, 6:].mean(0, 1)
    # The mouth stands forward of the eyes by about a quarter of their distance from the ears.
    down = mouth - eyes - (eyes - ears) / 4
    across = down[::-1] * [1, -1] / down.norm()
    return Face(box=crops.square(points[:, 0].mean(0), across * side),
                eye_distance=(points[:, 2] - points[:, 3]).norm(1).mean() / side,
                facing=where(((eyes - ears) * across).sum() > 0, 1, -1))


def _mirrored_back(rows):
    """The anchors' rows for a mirror image, as they would be for the image itself."""
    swapped = [0, 1, 2, 3, 6, 7, 4, 5, 8, 9, 10, 11, 14, 15, 12, 13, 16]  # the eyes and the ears change sides
    return rows[_anchor_order(_anchors() * [-1, 1]), swapped] * [-1, 1, 1, 1, *[-1, 1] * 6, 1]


def _transposed_back(rows):
    """Likewise for an image with its rows and columns exchanged, which mirrors it too."""
    swapped = [1, 0, 3, 2, 7, 6, 5, 4, 9, 8, 11, 10, 15, 14, 13, 12, 16]
    return rows[_anchor_order(_anchors()[:, ::-1]), swapped]


def _anchor_order(moved):
    """For each anchor, the one that a symmetry of the square moves onto it. Anchors of one cell keep their order."""
    order = np.empty(len(moved), int)
    order[np.lexsort(_anchors().T)] = np.lexsort(moved.T)
    return order


def _best_look(image, plain):
    """The most confident of the answers for the image, its mirror image, and both of them lying on their side."""
    transposed = image.transpose(0, 1, 3, 2)
    rows = _rows(concat([image[:, :, :, ::-1], transposed, transposed[:, :, :, ::-1]]))
    looks = stack([plain, _mirrored_back(rows[0]),
                   _transposed_back(rows[1]), _transposed_back(_mirrored_back(rows[2]))])
    logits = looks[:, :, 16].max(1)
    return where(logits.max() > _CONVINCING_LOGIT, looks[op("ArgMax", logits, keepdims=0)], plain)


def build():
    with Graph() as graph:
        image = graph.input("input", [1, _SIDE, _SIDE, 3]).transpose(0, 3, 1, 2)
        plain = _rows(image)[0]
        logit = plain[:, 16].max()
        doubtful = (logit > _NO_FACE_LOGIT) & (logit < _CLEAR_FACE_LOGIT)
        rows, = branch(doubtful, lambda: [_best_look(image, plain)], lambda: [plain])
        return graph.model("MediaPipe's short-range BlazeFace, with a second look at doubtful faces", {
            "regressors": (rows[:, :16], [1, 896, 16]),
            "classificators": (rows[:, 16], [1, 896, 1]),
        })
