"""spiga.onnx: 98 landmarks and the head's pose from a window about a face.

The face detector looks at the window again, to centre and level it and to tell a front view from a side view. The
face mesh then runs on several crops, whose answers are averaged. A side view is then fitted to its silhouette.
"""

import itertools

import numpy as np

import crops
import detector
import matte
import mesh
import silhouette
import wflw
from crops import view
from graph import Graph, branch, op, where

_WINDOW = 256

# The detector was trained on faces smaller than the one that fills the window.
_SEARCH_VIEWS = np.array([view(1.5)])
# Distances of the eyes between which a face counts as seen from the front only if the mesh network recognises it.
_SIDE_EYE_DISTANCE, _FRONT_EYE_DISTANCE = 0.2, 0.3

# The mesh network expects a margin of a quarter of the face on every side. Crops turned both ways err differently.
_ROUGH_VIEWS = np.array([view(1.5)])
_FRONT_VIEWS = np.array([view(1.45, 1.55, turn=turn) for turn in (-6, 6)])

_SIDE_SEARCH_VIEWS = np.array([view(size) for size in (2.2, 2.8, 3.4)])
# The mesh network recognises a profile best when that looks right, is widened, and has its features near the middle.
_SIDE_VIEWS = np.array([view(width, height, x, y) for width, height, x, y
                        in itertools.product((1.0, 1.25), (1.6, 1.85), (0.15, 0.25), (-0.03, 0.05))])
_LOGIT_SOFTENING = 8  # a crop counts e times more for every so much of its logit


def _mesh(image, image_from_crops, with_mirrors, refine, count=None):
    return mesh.run(*crops.cut(image, _WINDOW, image_from_crops, mesh.SIDE, with_mirrors, count), refine)


def _front(image, rough):
    # The network is slightly lopsided. Averaging each crop with its mirror image cancels that and, unlike any
    # smoothing, leaves the face's own asymmetry whole.
    points = _mesh(image, _FRONT_VIEWS @ mesh.frame(rough), with_mirrors=True, refine=True)[0].mean(0)
    return wflw.from_mesh() @ points[:, :2], mesh.pose(points)


def _side(image, first_box):
    face = detector.find(image, _WINDOW, _SIDE_SEARCH_VIEWS @ first_box)
    answers, logits = _mesh(image, _SIDE_VIEWS @ crops.flipped(face.box, face.facing), with_mirrors=False, refine=True,
                            count=len(_SIDE_VIEWS))
    points = (answers * op("Softmax", logits / _LOGIT_SOFTENING, axis=0).reshape(-1, 1, 1)).sum(0)
    fitted = silhouette.fit(points, matte.person(image, _WINDOW), _WINDOW, face.facing)
    return where(face.facing < 0, wflw.from_mesh("right"), wflw.from_mesh("left")) @ fitted, mesh.pose(points)


def build():
    with Graph() as graph:
        image = graph.input("image", [1, 3, _WINDOW, _WINDOW])
        # The mesh brings its own face model and needs no camera.
        graph.input("model3d", [1, 98, 3])
        graph.input("cam_matrix", [1, 3, 3])

        face = detector.find(image, _WINDOW, _SEARCH_VIEWS @ crops.whole(_WINDOW))
        rough, logits = _mesh(image, _ROUGH_VIEWS @ face.box, with_mirrors=True, refine=False)
        is_front = face.eye_distance > where(logits.mean() > 0, _SIDE_EYE_DISTANCE, _FRONT_EYE_DISTANCE)
        points, pose = branch(is_front, lambda: _front(image, rough.mean(0)), lambda: _side(image, face.box))

        # The app takes a coordinate times 256 as a pixel's index, not as a distance from the window's edge.
        return graph.model("MediaPipe's face mesh, wrapped to give WFLW landmarks; not the SPIGA network", {
            "landmarks": ((points - 0.5) / _WINDOW, [1, 98, 2]),
            "pose": (pose, [1, 3]),
        })
