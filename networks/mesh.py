"""The face mesh network on crops of an image: 468 points of the face and the two iris centres."""

from functools import cache

import numpy as np

import convert
import crops
import weights
from graph import concat, cross, op, stack, where

RIGHT_IRIS, LEFT_IRIS = 468, 469  # the subject's right and left
POINT_COUNT = 470
SIDE = 192
_UPPER_LIDS, _LOWER_LIDS, _OUTER_EYE_CORNERS = [159, 386], [145, 374], [33, 263]  # each right, then left


@cache
def canonical():
    """The points of an average face, each iris in the middle of its eye."""
    face = weights.canonical_face()
    return np.vstack([face, (face[_UPPER_LIDS] + face[_LOWER_LIDS]) / 2])


def _mirror_twins():
    """For each point, the number of its like on the other side of the face."""
    distances = np.linalg.norm(canonical()[:, None] * [-1, 1, 1] - canonical(), axis=2)
    return distances.argmin(1)


def _refined(outputs, coarse):
    """The points with the lips, eyes and irises that the network's close-up branches find."""
    regions = [operator.named_options()["subset_idxs"] for operator in weights.face_mesh().operators
               if operator.kind == "Landmarks2TransformMatrix"]
    names = ["output_lips", "output_left_eye", "output_right_eye"]  # left and right as seen in the image
    parts = [outputs[name].reshape(-1, len(region), 2) for name, region in zip(names, regions)]
    parts += [outputs[name].reshape(-1, 5, 2)[:, :1] for name in ("output_left_iris", "output_right_iris")]
    order = np.arange(POINT_COUNT)
    replaced = [*np.concatenate(regions), RIGHT_IRIS, LEFT_IRIS]
    order[replaced] = POINT_COUNT + np.arange(len(replaced))
    return concat([coarse, *parts], 1)[:, order]


def run(pixels, image_from_crops, refine):
    """Each crop's (470, 3) points in image pixels, z away from the camera, and its logit that it shows a face.

    A mirrored crop's points come back under the numbers they have in the image. Without `refine`, which
    looks closely at lips and eyes, a pass costs a third less.
    """
    outputs = convert.run(weights.face_mesh(), pixels)
    points = outputs["output_mesh_identity"].reshape(-1, 468, 3)
    points = concat([points, (points[:, _UPPER_LIDS] + points[:, _LOWER_LIDS]) / 2], 1)
    flat = _refined(outputs, points[:, :, :2]) if refine else points[:, :, :2]

    across, down = image_from_crops[:, 0], image_from_crops[:, 1]
    depth = points[:, :, 2:] * (across.norm(1) / SIDE).reshape(-1, 1, 1)
    points = concat([crops.to_image(flat / SIDE - 0.5, image_from_crops), depth], 2)
    mirrored = across[:, 0] * down[:, 1] < across[:, 1] * down[:, 0]
    points = where(mirrored.reshape(-1, 1, 1), points[:, _mirror_twins()], points)
    return points, outputs["conv_faceflag"].reshape(-1)


def head_axes(points):
    """The head's own right-to-left, downward and backward unit vectors, as the rows of a matrix in image space."""
    centred = canonical() - canonical().mean(0)
    fit = np.linalg.pinv(centred) @ points
    across = fit[0] / fit[0].norm()
    down = fit[1] - across * (fit[1] * across).sum()
    down = down / down.norm()
    return stack([across, down, cross(across, down)])


def pose(points):
    """Yaw (nose to the image's right), pitch (up) and roll (clockwise), in degrees."""
    axes = head_axes(points)
    yaw = _atan2(-axes[2, 0], axes[2, 2])
    pitch = op("Asin", axes[2, 1].clip(-1, 1))
    roll = _atan2(axes[0, 1], axes[1, 1])
    return stack([yaw, pitch, roll]) * (180 / np.pi)


def _atan2(y, x):
    return 2 * op("Atan", y / (stack([x, y]).norm() + x + 1e-12))


def frame(points):
    """The square crop, level with the eyes, that just holds a face's points."""
    flat = points[:, :2]
    along = flat[_OUTER_EYE_CORNERS[1]] - flat[_OUTER_EYE_CORNERS[0]]
    axes = crops.square(flat[0], along / along.norm())[:2]
    levelled = flat @ axes.transpose(1, 0)
    low, high = levelled.min(0), levelled.max(0)
    return crops.square((low + high) / 2 @ axes, axes[0] * (high - low).max())
