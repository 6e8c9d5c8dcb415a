"""spiga.onnx: 98 landmarks and the head's pose from a window about a face."""

import numpy as np

import crops
import detector
import mesh
import wflw
from crops import view
from graph import Graph, branch, op, tensor

WINDOW = 256


def build():
    with Graph() as graph:
        image = graph.input("image", [1, 3, WINDOW, WINDOW])
        graph.input("model3d", [1, 98, 3])
        graph.input("cam_matrix", [1, 3, 3])

        whole = tensor(crops.whole(WINDOW)[None])
        _, sides, points = detector.find(*crops.cut(image, WINDOW, whole, detector.SIDE, with_mirrors=True))
        side, eye_distance = sides.mean(), (points[:, 1] - points[:, 2]).norm(1).mean()
        points = points.mean(0)
        forward = (points[1] + points[2] - points[5] - points[6]) / 2
        down = points[4] - (points[1] + points[2]) / 2 - 0.25 * forward
        across = down[::-1] * [1, -1] / down.norm()
        box = crops.upright(points[0], across * side)

        def front():
            rough, _ = mesh.run(*crops.cut(image, WINDOW, np.array([view(1.5)]) @ box, mesh.SIDE, True), False)
            views = np.array([view(1.4, 1.55), view(1.5)]) @ mesh.frame(rough.mean(0))
            return [mesh.run(*crops.cut(image, WINDOW, views, mesh.SIDE, True), True)[0].mean(0)]

        def profile():
            facing = op("Sign", (forward * across).sum()) * [[1], [0], [0]] + [[0], [1], [1]]
            views = np.array([view(width, height, x) for width in (1.15, 1.3) for height in (1.55, 1.8) for x in (0.15, 0.22)])
            return [mesh.run(*crops.cut(image, WINDOW, views @ (box * facing), mesh.SIDE), True)[0].mean(0)]

        points, = branch(eye_distance > 0.22 * side, front, profile)
        return graph.model("MediaPipe's face mesh, wrapped to give WFLW landmarks", {
            "landmarks": ((wflw.from_mesh() @ points[:, :2] - 0.5) / WINDOW, [1, 98, 2]),
            "pose": (mesh.pose(points), [1, 3]),
        })
