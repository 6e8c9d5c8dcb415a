"""The 98 landmarks of the WFLW layout as weighted means of face mesh points."""

import numpy as np

import mesh

# From each temple down to the chin. The outline starts 70 % of the way to the second point.
_RIGHT_OUTLINE = [162, 127, 234, 93, 132, 58, 172, 136, 150, 149, 176, 148, 152]
_LEFT_OUTLINE = [389, 356, 454, 323, 361, 288, 397, 365, 379, 378, 400, 377, 152]
_OUTLINE_START = 0.7

# In a side view the far half of the outline is hidden. It is laid through the cheek instead, and from the lower lip
# on along the silhouette, because the profile analysis looks for the fold under the lip between the rows of
# landmarks 8 and 14 and for the chin's foremost point between those of 14 and 16.
_HIDDEN_OUTLINE = [(226, 446), (31, 261), (117, 346), (118, 347), (101, 330), (36, 266), (206, 426), (61, 291),
                   16, 17, (17, 18), 18, (18, 200), 200, (200, 200, 199), 175, 152]

# Landmarks 33 to 97. Several points stand for their mean.
_FEATURES = [
    (46, 70), (63, 105), (105, 66), (66, 107), 107, 55, 65, (52, 65), (53, 52),  # 33: right brow
    336, (296, 336), (334, 296), (293, 334), (276, 300), (283, 282), (282, 295), 295, 285,  # 42: left brow
    168, 197, 5, (4, 1), (98, 240), 97, 2, 326, (327, 460),  # 51: nose
    33, 160, (159, 158), 157, 133, (153, 154), 145, (163, 144),  # 60: right eye
    362, 384, (386, 385), 387, 263, (390, 373), 374, (380, 381),  # 68: left eye
    61, (40, 39), 37, 0, 267, (270, 269), 291, 321, (314, 405), 17, (84, 181), 91,  # 76: outer lips
    78, 81, 13, 311, 308, 402, 14, 178,  # 88: inner lips
    mesh.RIGHT_IRIS, mesh.LEFT_IRIS,  # 96: pupils
]


def _evenly_along(path):
    """The weights of 17 points spread evenly along a path, as an average face shows it from the front."""
    steps = np.linalg.norm(np.diff(mesh.canonical()[path, :2], axis=0), axis=1)
    reached = np.concatenate([[0], np.cumsum(steps)])
    places = np.linspace(_OUTLINE_START * steps[0], reached[-1], 17)
    return np.array([np.interp(places, reached, weight) for weight in np.eye(mesh.POINT_COUNT)[path].T]).T


def _means(table):
    return np.array([np.eye(mesh.POINT_COUNT)[np.atleast_1d(points)].mean(0) for points in table])


def from_mesh(hidden_side=None):
    """The (98, 470) matrix that takes mesh points to landmarks. A side view hides the subject's "right" or "left"."""
    right = _means(_HIDDEN_OUTLINE) if hidden_side == "right" else _evenly_along(_RIGHT_OUTLINE)
    left = _means(_HIDDEN_OUTLINE) if hidden_side == "left" else _evenly_along(_LEFT_OUTLINE)
    return np.vstack([right, left[-2::-1], _means(_FEATURES)])
