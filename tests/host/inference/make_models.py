"""Writes the tiny models of TellurQuorvaneInferenceTest into the folder given. Most outputs are constants."""

import sys
from pathlib import Path

from onnx import TensorProto, helper, save

DETECTOR = {"any_name": ["batch", 128, 128, 3]}
LANDMARKS = {"cam_matrix": [1, 3, 3], "image": [1, 3, 256, 256], "model3d": [1, 98, 3]}
SEGMENTATION = {"any_name": [1, 3, 320, 320]}

# For each model: its inputs, and its outputs in order. An output is a number, or the name of an input to repeat.
MODELS = {
    "detector": (DETECTOR, {"classificators": 2.0, "regressors": 1.0}),
    "detector_other_names": (DETECTOR, {"boxes": 1.0, "scores": 2.0}),
    "detector_integer_regressors": (DETECTOR, {"boxes": 1.0, "scores": 2.0, "regressors": 7}),
    "detector_one_output": (DETECTOR, {"regressors": 1.0}),
    "landmarks": (LANDMARKS, {"pose": "cam_matrix", "landmarks": "model3d"}),
    "landmarks_no_pose": (LANDMARKS, {"landmarks": 1.0, "other": 2.0}),
    "landmarks_other_names": (LANDMARKS, {"points": 1.0, "pose": 2.0}),
    "landmarks_other_input": ({"picture": [1, 3, 256, 256], "model3d": [1, 98, 3], "cam_matrix": [1, 3, 3]},
                              {"landmarks": 1.0}),
    "landmarks_other_size": ({**LANDMARKS, "image": [1, 3, 128, 128]}, {"landmarks": 1.0}),
    "segmentation": (SEGMENTATION, {"d0": "any_name", "d1": 2.0}),
    "segmentation_integer": (SEGMENTATION, {"d0": 7, "d1": 2.0}),
}


def model(inputs, outputs):
    nodes, declared = [], []
    for name, source in outputs.items():
        element = TensorProto.INT64 if isinstance(source, int) else TensorProto.FLOAT
        declared.append(helper.make_tensor_value_info(name, element, None))
        if isinstance(source, str):
            nodes.append(helper.make_node("Identity", [source], [name]))
        else:
            value = helper.make_tensor(name, element, [1], [source])
            nodes.append(helper.make_node("Constant", [], [name], value=value))
    inputs = [helper.make_tensor_value_info(name, TensorProto.FLOAT, shape) for name, shape in inputs.items()]
    return helper.make_model(helper.make_graph(nodes, "test", inputs, declared),
                             opset_imports=[helper.make_opsetid("", 16)])


folder = Path(sys.argv[1])
folder.mkdir(exist_ok=True)
for model_name, ends in MODELS.items():
    save(model(*ends), str(folder / f"{model_name}.onnx"))
