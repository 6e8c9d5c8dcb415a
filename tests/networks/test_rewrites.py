"""The faster forms of the default models' graphs give the plain forms' answers, run by the app's own runtime."""

import sys
import unittest
from collections import Counter
from pathlib import Path
from unittest import mock

import numpy as np
import skimage.data

sys.path.insert(0, str(Path(__file__).parents[2] / "networks"))

import convert
import crops
import landmarks
import rewrite
import runtime
from crops import view
import graph
from graph import Graph, ints, op, tensor

_TOLERANCE = 1e-6


def _face_window():
    """The 256-pixel window about the face of the portrait that every test machine has, 0..1, channels first."""
    window = skimage.data.astronaut()[2:258, 97:353] / 255
    return window.transpose(2, 0, 1)[None].astype(np.float32)


def _model(build, inputs):
    """A model of the values that `build` makes of the named inputs' values, each output named by its place."""
    with Graph() as graph:
        values = build(*(graph.input(name, list(array.shape)) for name, array in inputs.items()))
        return graph.model("test", {f"out{i}": (value, shape) for i, (value, shape) in enumerate(values)})


def _kinds(model):
    """How many nodes of each kind the model has, its branches' included."""
    kinds = Counter()
    rewrite._each_graph(model.graph, lambda graph: kinds.update(node.op_type for node in graph.node))
    return kinds


@unittest.skipUnless(runtime.library(), "QUORVANE_ONNXRUNTIME names no ONNX Runtime library to run the models")
class RewriteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.runtime = runtime.Runtime(runtime.library())

    def answers(self, model, inputs):
        return self.runtime.run(model, inputs, [output.name for output in model.graph.output])

    def assertSameAnswers(self, plain, faster, inputs):
        for expected, actual in zip(self.answers(plain, inputs), self.answers(faster, inputs), strict=True):
            np.testing.assert_allclose(actual, expected, rtol=0, atol=_TOLERANCE)

    def test_a_padded_residual_splits_its_convolution_where_both_parts_fill_whole_blocks(self):
        random = np.random.default_rng(1)
        cases = [  # channels in, channels added, a second reader of the convolution, inside a branch; split
            (16, 16, False, False, True),
            (32, 32, False, True, True),
            (64, 64, False, False, True),
            (24, 4, False, False, False),
            (64, 8, False, False, False),
            (16, 16, True, False, False),
        ]
        for channels, added, read_twice, in_branch, splits in cases:
            with self.subTest(channels=channels, added=added, read_twice=read_twice, in_branch=in_branch):
                weights = random.normal(size=(channels + added, channels, 1, 1))
                bias = random.normal(size=channels + added)

                def block(x):
                    branch = op("Conv", op("Relu", x), weights, bias)
                    padded = op("Pad", x, ints([0, 0, 0, 0, 0, added, 0, 0]))
                    return branch + padded, branch

                def build(x):
                    shape = [1, channels + added, 6, 5]
                    if in_branch:
                        return [(graph.branch(tensor(1) > 0, lambda: block(x)[:1], lambda: block(x)[:1])[0], shape)]
                    summed, branch = block(x)
                    return [(summed, shape)] + ([(branch * 2, shape)] if read_twice else [])

                inputs = {"x": random.normal(size=(1, channels, 6, 5))}
                plain, faster = _model(build, inputs), rewrite.faster(_model(build, inputs))
                self.assertEqual("Pad" not in _kinds(faster), splits)
                self.assertSameAnswers(plain, faster, inputs)

    def test_a_constant_crop_on_pixel_centres_is_sliced_as_sampling_cuts_it(self):
        whole = crops.whole(256)
        cases = [  # crops of the window, sampled so many to a side; sliced
            (view(1.5) @ whole, 128, True),  # three pixels a sample, reaching out on every side
            (view(0.5, x=0.25, y=-0.125) @ whole, 128, True),
            (view(1.0, x=0.5) @ whole, 256, True),  # half of it outside
            (view(1.0) @ whole, 128, False),  # two pixels a sample, each between four centres
            (view(1.0, x=1.5) @ whole, 256, False),  # none of it inside
            (view(-1.0) @ whole, 256, False),  # mirrored
            (view(1.0, turn=90) @ whole, 256, False),
            (view(1.0, 1.5) @ whole, 128, False),  # stretched
            (view(1.0, x=0.5 / 256) @ whole, 256, False),  # half a pixel aside
            (view(1.5) @ whole, 100, False),  # 3.84 pixels a sample
        ]
        image = {"image": _face_window()}
        for crop, side, sliced in cases:
            with self.subTest(crop=crop.tolist(), side=side):
                def cut(known):
                    return lambda image: [(crops.cut(image, 256, known(crop[None]), side)[0], [1, 3, side, side])]

                constant = _model(cut(np.asarray), image)
                self.assertEqual("GridSample" not in _kinds(constant), sliced)
                if sliced:
                    self.assertSameAnswers(_model(cut(tensor), image), constant, image)

    def test_crops_sampled_one_by_one_are_the_crops_of_one_grid(self):
        box = np.array([[110, 20], [-20, 110], [120, 136]])  # a square, turned, whose crops reach out of the window
        cases = [  # crops of the window, sampled so many to a side
            (np.array([view(w, h, x, y) for w, h, x, y in ((1.0, 1.6, 0.15, -0.03), (1.25, 1.85, 0.25, 0.05),
                                                           (-1.0, 1.0, 0.0, 0.0), (2.5, 2.5, 0.4, 0.6))]) @ box, 192),
            (np.array([view(1.5, turn=turn) for turn in (-6, 6, 30)]) @ box, 17),
            (view(1.0)[None] @ box, 64),
        ]
        image = {"image": _face_window()}
        for known, side in cases:
            with self.subTest(count=len(known), side=side):
                def cut(count):
                    return lambda image: [(crops.cut(image, 256, tensor(known), side, count=count)[0],
                                           [len(known), 3, side, side])]

                apart = _model(cut(len(known)), image)
                self.assertEqual(_kinds(apart)["GridSample"], len(known))
                self.assertSameAnswers(_model(cut(None), image), apart, image)

    def test_the_landmark_network_answers_a_face_as_its_plain_graph_does(self):
        """Each faster form on its own; a crop's pixels can differ by more, where a sample's place rounds otherwise."""
        inputs = {"image": _face_window(), "model3d": np.zeros((1, 98, 3)), "cam_matrix": np.eye(3)[None]}
        faster = rewrite.faster(landmarks.build())
        cases = {  # how the plain graph is built, and a kind of node of which it has more
            "residuals split": (landmarks.build, "Pad"),
            "constant crop sliced": (_plain(mock.patch.object(crops, "_sliced", lambda *_: None)), "GridSample"),
            "grid made by one product": (_plain(mock.patch.object(crops, "_sampled", _grid_of_rows_and_columns)),
                                         "Tile"),
            "PReLU in two passes": (_plain(mock.patch.dict(convert._OPERATORS, PRELU=_prelu_in_three_passes)), None),
        }
        for name, (build, kind) in cases.items():
            with self.subTest(name):
                plain = build() if kind == "Pad" else rewrite.faster(build())
                if kind:
                    self.assertGreater(_kinds(plain)[kind], _kinds(faster)[kind])
                (points, pose), (faster_points, faster_pose) = self.answers(plain, inputs), self.answers(faster, inputs)
                self.assertLess(abs(pose[0, 0]), 20, "the window shows a face from the front")
                np.testing.assert_allclose(faster_points, points, rtol=0, atol=_TOLERANCE)
                # in radians, as the graph works them out
                np.testing.assert_allclose(np.radians(faster_pose), np.radians(pose), rtol=0, atol=_TOLERANCE)


    def test_the_landmark_network_answers_a_side_view_as_its_plain_graph_does(self):
        """With its side crops cut in one grid; the front of the portrait is taken as a side view."""
        inputs = {"image": _face_window(), "model3d": np.zeros((1, 98, 3)), "cam_matrix": np.eye(3)[None]}
        sampled = crops._sampled
        as_side = mock.patch.multiple(landmarks, _SIDE_EYE_DISTANCE=1, _FRONT_EYE_DISTANCE=1)  # no eyes so far apart
        in_one_grid = mock.patch.object(crops, "_sampled", lambda *arguments: sampled(*arguments[:4]))
        with as_side:
            faster = rewrite.faster(landmarks.build())
            with in_one_grid:
                plain = rewrite.faster(landmarks.build())
        self.assertGreater(_kinds(faster)["GridSample"], _kinds(plain)["GridSample"])
        for expected, actual in zip(self.answers(plain, inputs), self.answers(faster, inputs), strict=True):
            np.testing.assert_allclose(actual, expected, rtol=0, atol=_TOLERANCE)


def _plain(patch):
    """Builds the landmark network with a function replaced."""
    def build():
        with patch:
            return landmarks.build()
    return build


def _prelu_in_three_passes(layer, x, slopes):
    """slope x + (1 - slope) relu(x)."""
    slopes = slopes.reshape(-1, 1, 1, 1)
    return op("Conv", x, slopes, group=len(slopes)) + op("Conv", op("Relu", x), 1 - slopes, group=len(slopes))


def _grid_of_rows_and_columns(image, image_side, image_from_crops, side, count=None):
    """The crops' grid as two products, a Tile and a sum, all in one grid."""
    steps = (np.arange(side) + 0.5) / side - 0.5
    axes = image_from_crops * (2 / image_side) - [[0, 0], [0, 0], [1, 1]]
    columns = (np.stack([steps, 0 * steps, 0 * steps], 1) @ axes).reshape(-1, 1, 2 * side)
    rows = op("Tile", np.stack([0 * steps, steps, 0 * steps + 1], 1) @ axes, ints([1, 1, side]))
    pixels = op("GridSample", image, (rows + columns).reshape(1, -1, side, 2))
    return pixels.reshape(0, 0, -1, side, side)[0].transpose(1, 0, 2, 3)

if __name__ == "__main__":
    unittest.main()
