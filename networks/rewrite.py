"""Rewrites a finished model into one that computes the same, in less time.

Only the default models are rewritten, after they are built; a model file that a user puts in place is left alone.
"""

from collections import Counter

import numpy as np
import onnx
from onnx import helper, numpy_helper

# The runtime lays feature maps out in blocks of this many channels, and works on whole blocks.
_CHANNEL_BLOCK = 16


def faster(model):
    """The model with its padded residuals split (see `split_padded_residuals`), in its branches too."""
    _each_graph(model.graph, split_padded_residuals)
    onnx.checker.check_model(model)
    return model


def _each_graph(graph, rewrite):
    rewrite(graph)
    for node in graph.node:
        for attribute in node.attribute:
            if attribute.type == onnx.AttributeProto.GRAPH:
                _each_graph(attribute.g, rewrite)


def split_padded_residuals(graph):
    """Splits each convolution whose sum with its block's input, padded with zero channels, ends a residual block.

    Add(Conv(x, w), Pad(input)) becomes Concat(Conv(x, w[:n]) + input, Conv(x, w[n:])), n being the input's channels:
    the runtime fuses the first sum into its convolution, and the zero channels are never made or added. Where either
    part is no whole number of channel blocks, the split would cost more than it saves, and the graph is left as it is.
    """
    constants = {constant.name: constant for constant in graph.initializer}
    made_by = {output: node for node in graph.node for output in node.output}
    reads = _reads(graph.node) + Counter(output.name for output in graph.output)
    nodes, replaced = [], []
    for node in graph.node:
        split = _split(node, made_by, reads, constants) if node.op_type == "Add" else None
        nodes.extend(split or [node])
        if split:
            replaced.extend(made_by[name] for name in node.input)

    # The replaced convolutions, and pads that nothing else reads, go, and so do the constants only they read.
    reads = _reads(nodes) + Counter(output.name for output in graph.output)
    nodes = [node for node in nodes
             if not any(node is old for old in replaced) or any(reads[name] for name in node.output)]
    reads = _reads(nodes)
    del graph.node[:]
    graph.node.extend(nodes)
    del graph.initializer[:]
    graph.initializer.extend(constant for name, constant in constants.items() if reads[name])


def _reads(nodes):
    """How often each name is read by the nodes, their branches' nodes included."""
    counts = Counter()
    for node in nodes:
        counts.update(node.input)
        for attribute in node.attribute:
            if attribute.type == onnx.AttributeProto.GRAPH:
                counts += _reads(attribute.g.node)
    return counts


def _split(add, made_by, reads, constants):
    """The nodes that stand for `add`, or None when it is no padded residual that splits into whole blocks."""
    producers = [made_by.get(name) for name in add.input]
    if None in producers or {node.op_type for node in producers} != {"Conv", "Pad"}:
        return None
    conv, pad = producers if producers[0].op_type == "Conv" else producers[::-1]
    added = _channels_padded(pad, constants)
    weights, bias = (_array(constants, name) for name in (list(conv.input[1:]) + [""])[:2])
    if added is None or weights is None or reads[conv.output[0]] != 1 or _attribute(conv, "group", 1) != 1:
        return None
    kept = len(weights) - added
    if added <= 0 or kept <= 0 or added % _CHANNEL_BLOCK or kept % _CHANNEL_BLOCK:
        return None

    name = add.output[0]
    parts = []
    for part, rows in (("residual", slice(None, kept)), ("added", slice(kept, None))):
        inputs = [conv.input[0], _new_constant(constants, f"{name}_{part}_weights", weights[rows])]
        if bias is not None:
            inputs.append(_new_constant(constants, f"{name}_{part}_bias", bias[rows]))
        parts.append(helper.make_node("Conv", inputs, [f"{name}_{part}"], name=f"{name}_{part}_conv",
                                      **{attribute.name: helper.get_attribute_value(attribute)
                                         for attribute in conv.attribute}))
    summed = helper.make_node("Add", [parts[0].output[0], pad.input[0]], [f"{name}_summed"])
    return [parts[0], summed, parts[1], helper.make_node("Concat", [summed.output[0], parts[1].output[0]], [name],
                                                         axis=1)]


def _channels_padded(pad, constants):
    """How many zero channels `pad` appends to a 4-D feature map and nothing else, or None."""
    if _attribute(pad, "mode", b"constant") != b"constant" or len(pad.input) < 2:
        return None
    amounts = _array(constants, pad.input[1])
    value = _array(constants, pad.input[2]) if len(pad.input) > 2 and pad.input[2] else np.zeros(1)
    if amounts is None or value is None or amounts.shape != (8,) or np.any(value != 0):
        return None
    expected = np.zeros(8, np.int64)
    expected[5] = amounts[5]
    return int(amounts[5]) if np.array_equal(amounts, expected) else None


def _array(constants, name):
    return numpy_helper.to_array(constants[name]) if name in constants else None


def _attribute(node, name, default):
    for attribute in node.attribute:
        if attribute.name == name:
            return helper.get_attribute_value(attribute)
    return default


def _new_constant(constants, name, array):
    constants[name] = numpy_helper.from_array(np.ascontiguousarray(array), name)
    return name
