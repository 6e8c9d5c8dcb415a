"""Fits the face mesh of a side view to the person's silhouette.

The mesh network has hardly seen true profiles and misses lips and chin by up to a centimetre. The silhouette shows
them sharply, as a row of bulges and hollows, but cannot say which is which. Together they can.

Everything here is in centimetres of an average face, in a level frame in which the face looks towards +x.
"""

import numpy as np

import crops
import mesh
from graph import concat, op, stack, tensor

_FRAME_CM = 20
_ROW_COUNT = 160
_ROWS = ((np.arange(_ROW_COUNT) + 0.5) / _ROW_COUNT - 0.5) * _FRAME_CM
_BAND = (-5, 5)  # the outline is sought this far behind and before the root of the nose
_NOSE_ROOT, _CHIN_BOTTOM = 168, 152

# From top to bottom: the mesh point, whether the outline bulges (1) or is hollow (-1) there, and over what reach.
_FEATURES = [
    (_NOSE_ROOT, -1, 1.25),
    (1, 1, 1.0),  # tip of the nose
    (2, -1, 0.625),  # under the nose
    (11, 1, 0.5),  # upper lip
    (16, 1, 0.5),  # lower lip
    (18, -1, 0.875),  # fold under the lip
    (_CHIN_BOTTOM, 1, 1.0),
]
_CLEAR_BULGE = 0.25  # a bulge of this height counts half as much as any can
_EVIDENCE = 12  # the log-odds of a very clear bulge
_MESH_ERROR = 0.9
_SPACING_ERROR = 0.2  # of the mesh's distance between neighbouring features
_LONGEST_PULL = 1.5


def fit(points, mask, mask_side, facing):
    """The (470, 2) image points of a mesh, moved so that its midline lies on the edge of the person's `mask`."""
    frame = _frame(points, facing)
    flat = crops.from_image(points[:, :2], frame) * _FRAME_CM
    outline = _outline(mask, mask_side, frame)

    features = flat[[point for point, _, _ in _FEATURES]]
    chances = _locate(outline, features[:, 1])
    pulls = (chances @ stack([outline, _ROWS], 1) - features).clip(-_LONGEST_PULL, _LONGEST_PULL)
    flat = flat + _interpolate(flat[:, 1:], features[:, 1], pulls)

    # The network draws the hidden eye and cheek as if the head were turned less, out in the air before the face.
    edge = _interpolate(flat[:, 1:], tensor(_ROWS), outline.reshape(-1, 1))
    x = flat[:, :1] - (flat[:, :1] - edge).clip(0, _LONGEST_PULL)
    return concat([x, flat[:, 1:]], 1) / _FRAME_CM @ frame[:2] + frame[2]


def _frame(points, facing):
    """The crop that reaches from the forehead to below the chin, with the root of the nose on its middle column."""
    down = mesh.head_axes(points)[1, :2]
    down = down / down.norm()
    root = points[_NOSE_ROOT, :2]
    height = ((points[_CHIN_BOTTOM, :2] - root) * down).sum()
    average_height = mesh.canonical()[_CHIN_BOTTOM, 1] - mesh.canonical()[_NOSE_ROOT, 1]
    across = down[::-1] * [1, -1] * height * (_FRAME_CM / average_height)
    return crops.flipped(crops.square(root + down * height / 2, across), facing)


def _outline(mask, mask_side, frame):
    """How far forward the person reaches in each row."""
    pixels, _ = crops.cut(mask, mask_side, frame.reshape(1, 3, 2), _ROW_COUNT)
    in_band = (_ROWS > _BAND[0]) & (_ROWS < _BAND[1])
    solid = (3 * pixels[0, 0] - 1).clip(0, 1)  # leaves out what the network only half takes for the person
    return solid @ (in_band * _FRAME_CM / _ROW_COUNT) + _BAND[0]


def _bulge_matrix(reach):
    """Takes an outline to how far each row stands before the rows `reach` above and below it."""
    rows = np.arange(_ROW_COUNT)
    step = round(reach / _FRAME_CM * _ROW_COUNT)
    unit = np.eye(_ROW_COUNT)
    return unit - (unit[(rows - step).clip(min=0)] + unit[(rows + step).clip(max=rows[-1])]) / 2


def _locate(outline, mesh_rows):
    """For each feature, the probability that it lies in each row: a hidden Markov chain, solved forward and back."""
    bulges = np.array([sign * _bulge_matrix(reach) for _, sign, reach in _FEATURES]) @ outline
    strays = (_ROWS - mesh_rows.reshape(-1, 1)) / _MESH_ERROR
    evidence = op("Softmax", _EVIDENCE * bulges / (abs(bulges) + _CLEAR_BULGE) - strays * strays / 2, axis=1)

    spacings = (mesh_rows[1:] - mesh_rows[:-1]).clip(0.5, _FRAME_CM).reshape(-1, 1, 1)
    stretches = ((_ROWS - _ROWS[:, None]) / spacings - 1) / _SPACING_ERROR
    steps = op("Exp", -stretches * stretches / 2)  # from one feature's row to the next one's

    from_above, from_below = [tensor(np.ones(_ROW_COUNT))], [tensor(np.ones(_ROW_COUNT))]
    for i in range(len(_FEATURES) - 1):
        from_above.append(_normalised((from_above[-1] * evidence[i]) @ steps[i]))
        from_below.append(_normalised(steps[-1 - i] @ (from_below[-1] * evidence[-1 - i])))
    return _normalised(stack(from_above) * evidence * stack(from_below[::-1]))


def _normalised(weights):
    weights = weights + 1e-30  # never all zero
    return weights / weights.sum(-1, keep=True)


def _interpolate(places, knots, values):
    """The (n, columns) values at (n, 1) places, linear between increasing knots and constant beyond them."""
    shares = ((places - knots[:-1]) / (knots[1:] - knots[:-1]).clip(1e-3, _FRAME_CM)).clip(0, 1)
    return values[0] + shares @ (values[1:] - values[:-1])
