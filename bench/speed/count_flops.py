"""Counts the floating-point operations of ONNX models: two for each multiply-add of their convolutions and matrix
products, the work that dominates them. Each branch of an If is counted apart, as only one of them runs.

Usage: python3 count_flops.py MODEL.onnx...
"""
import sys

import numpy as np
import onnx
from onnx import shape_inference


def _shapes(graph, outer):
    shapes = dict(outer)
    for value in list(graph.value_info) + list(graph.input) + list(graph.output):
        shapes[value.name] = [d.dim_value for d in value.type.tensor_type.shape.dim]
    for initializer in graph.initializer:
        shapes[initializer.name] = list(initializer.dims)
    return shapes


def _count(graph, outer, name, counts):
    shapes = _shapes(graph, outer)
    total = 0
    for node in graph.node:
        if node.op_type == "If":
            for branch in node.attribute:
                _count(branch.g, shapes, f"{name} {node.name or 'If'}.{branch.name}", counts)
        elif node.op_type == "Conv":
            weight = shapes[node.input[1]]
            total += np.prod(shapes[node.output[0]]) * weight[1] * np.prod(weight[2:])
        elif node.op_type == "ConvTranspose":
            weight = shapes[node.input[1]]
            total += np.prod(shapes[node.input[0]]) * weight[1] * np.prod(weight[2:])
        elif node.op_type == "MatMul":
            total += np.prod(shapes[node.output[0]]) * shapes[node.input[0]][-1]
    counts[name] = 2 * int(total)


for path in sys.argv[1:]:
    counts = {}
    _count(shape_inference.infer_shapes(onnx.load(path)).graph, {}, "main", counts)
    for part, flops in counts.items():
        print(f"{path} {part}: {flops / 1e9:.4f} GFLOP")
