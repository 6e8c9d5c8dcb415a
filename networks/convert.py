"""Writes a TensorFlow Lite network into the graph being built, for a batch of any size.

Feature maps are channels-first from the input to the first reshape, as ONNX's convolutions want them.
"""

import numpy as np

from graph import concat, ints, op, stack

_SAME_PADDING = 0
_PATCH = 16  # side of the patches that the face mesh cuts from its feature map


def run(network, images):
    """The network's outputs by name, for `images` of shape (batch, 3, height, width)."""
    values = {index: tensor.data for index, tensor in enumerate(network.tensors)}
    values[network.inputs[0]] = images
    for operator in network.operators:
        inputs = [values[index] for index in operator.inputs]
        layer = _Layer(operator, network.tensors[operator.inputs[0]].shape, network.tensors[operator.outputs[0]].shape)
        values[operator.outputs[0]] = _OPERATORS[operator.kind](layer, *inputs)
    return {network.tensors[index].name: values[index] for index in network.outputs}


class _Layer:
    """An operator with the channels-last shapes of its first input and its output."""

    def __init__(self, operator, input_shape, output_shape):
        self.operator, self.options = operator, operator.options
        self.input_shape, self.output_shape = input_shape, output_shape

    def window(self, kernel):
        """The attributes that convolutions and pools share. An odd padding has its extra pixel at the far end."""
        strides = [self.options.integer(2), self.options.integer(1)]
        padding = [0, 0]
        if self.options.byte(0) == _SAME_PADDING:
            padding = [max(0, (after - 1) * stride + size - before) for before, after, stride, size
                       in zip(self.input_shape[1:3], self.output_shape[1:3], strides, kernel)]
        return {"kernel_shape": kernel, "strides": strides,
                "pads": [total // 2 for total in padding] + [total - total // 2 for total in padding]}

    def refuse_activation(self, field):
        if self.options and self.options.byte(field):
            raise NotImplementedError(f"{self.operator.kind} with a fused activation")


def _convolution(layer, x, weights, bias):
    layer.refuse_activation(3)
    return op("Conv", x, weights.transpose(0, 3, 1, 2), bias, **layer.window(weights.shape[1:3]))


def _depthwise_convolution(layer, x, weights, bias):
    layer.refuse_activation(4)
    return op("Conv", x, weights.transpose(3, 0, 1, 2), bias, group=len(bias), **layer.window(weights.shape[1:3]))


def _transposed_convolution(layer, x, weights, bias):
    return op("ConvTranspose", x, weights.transpose(3, 0, 1, 2), bias, strides=[2, 2])


def _pool(kind):
    def pool(layer, x):
        layer.refuse_activation(5)
        return op(kind, x, **layer.window([layer.options.integer(4), layer.options.integer(3)]))
    return pool


def _arithmetic(kind):
    def arithmetic(layer, a, b):
        layer.refuse_activation(0)
        return op(kind, a, b)
    return arithmetic


def _prelu(layer, x, slopes):
    # The runtime's own PRelu leaves its vectorised memory layout and makes the whole mesh three times slower. As
    # x + (1 - slope) relu(-x), per-channel convolutions make it in two passes: the runtime fuses the Relu into the
    # first and the sum into the second.
    slopes = slopes.reshape(-1, 1, 1, 1)
    below = op("Relu", op("Conv", x, -np.ones_like(slopes), group=len(slopes)))
    return op("Conv", below, 1 - slopes, group=len(slopes)) + x


def _pad(layer, x, amounts):
    return op("Pad", x, ints(amounts[[0, 3, 1, 2]].T.ravel()))


def _reshape(layer, x, *_):
    channels_last = x.transpose(0, 2, 3, 1) if len(layer.input_shape) == 4 else x
    return channels_last.reshape(-1, *layer.output_shape[1:])


def _resize(layer, x, size):
    if not layer.options.byte(3):
        raise NotImplementedError("RESIZE_BILINEAR without half-pixel centres")
    return op("Resize", x, None, [1, 1, *(size / layer.input_shape[1:3])], mode="linear")


def _patch_transform(layer, points):
    """The 4 x 4 matrix that takes a patch's (x, y, 0, 1) onto the levelled, widened box of some points."""
    options = layer.operator.named_options()
    points = points[:, :, :2]
    along = points[:, options["right_rotation_idx"]] - points[:, options["left_rotation_idx"]]
    along = along / along.norm(1, keep=True)
    axes = stack([along, along[:, ::-1] * [-1, 1]], 1)
    levelled = points[:, options["subset_idxs"]] @ axes.transpose(0, 2, 1)
    low, high = levelled.min(1, keep=True), levelled.max(1, keep=True)
    size = (high - low) * [options["scale_x"], options["scale_y"]]
    steps, corner = size.transpose(0, 2, 1) / _PATCH * axes, (low + high - size) / 2 @ axes
    upper_rows = concat([steps, corner * 0, corner], 1).transpose(0, 2, 1)
    return np.eye(4, 2) @ upper_rows + np.diag([0, 0, 1, 1])


def _transform_points(layer, points, matrix):
    columns = matrix[:, :2].transpose(0, 2, 1)
    return points @ columns[:, :2] + columns[:, 3:]


def _sample_patch(layer, features, matrix):
    centres = np.mgrid[:_PATCH, :_PATCH][::-1].reshape(2, -1).T + 0.5
    places = _transform_points(layer, centres, matrix)
    grid = places * (2 / np.array(layer.input_shape[2:0:-1])) - 1
    return op("GridSample", features, grid.reshape(-1, _PATCH, _PATCH, 2))


_OPERATORS = {
    "ADD": _arithmetic("Add"),
    "AVERAGE_POOL_2D": _pool("AveragePool"),
    "CONCATENATION": lambda layer, *parts: concat(parts, layer.options.integer(0)),
    "CONV_2D": _convolution,
    "DEPTHWISE_CONV_2D": _depthwise_convolution,
    "DEQUANTIZE": lambda layer, weights: weights.astype(np.float32),
    "HARD_SWISH": lambda layer, x: x * op("HardSigmoid", x, alpha=1 / 6, beta=0.5),
    "LOGISTIC": lambda layer, x: op("Sigmoid", x),
    "MAX_POOL_2D": _pool("MaxPool"),
    "MUL": _arithmetic("Mul"),
    "PAD": _pad,
    "PRELU": _prelu,
    "RELU": lambda layer, x: op("Relu", x),
    "RESHAPE": _reshape,
    "RESIZE_BILINEAR": _resize,
    "STRIDED_SLICE": lambda layer, x, *bounds: x,  # the only one in these networks takes everything
    "Convolution2DTransposeBias": _transposed_convolution,
    "Landmarks2TransformMatrix": _patch_transform,
    "TransformLandmarks": _transform_points,
    "TransformTensorBilinear": _sample_patch,
}
