"""Writes ONNX graphs as ordinary expressions: `(a @ b + 1)[:, 0]` adds four nodes.

Numbers, lists and arrays become float32 constants; wrap indices and shapes in `ints`.
"""

import itertools

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 16
_END = np.iinfo(np.int64).max


class Graph:
    """A model's main graph, or the body of one of its branches. Nodes go to the innermost one."""

    _open = []
    _numbers = None

    def __init__(self):
        self._nodes, self._inputs, self._constants = [], [], {}

    def __enter__(self):
        if not Graph._open:
            Graph._numbers = itertools.count()
        Graph._open.append(self)
        return self

    def __exit__(self, *exception):
        Graph._open.pop()

    def input(self, name, shape):
        self._inputs.append(helper.make_tensor_value_info(name, TensorProto.FLOAT, shape))
        return Value(name)

    def model(self, description, outputs):
        """The finished model. `outputs` maps each output's name to its value and shape."""
        declared = []
        for name, (value, shape) in outputs.items():
            self._nodes.append(helper.make_node("Reshape", [value.name, ints(shape).name], [name]))
            declared.append(helper.make_tensor_value_info(name, TensorProto.FLOAT, shape))
        model = helper.make_model(self._finish(declared), producer_name="Quorvane", doc_string=description,
                                  opset_imports=[helper.make_opsetid("", OPSET)])
        onnx.checker.check_model(model)
        return model

    def _body(self, results):
        return self._finish([onnx.ValueInfoProto(name=op("Identity", result).name) for result in results])

    def _finish(self, outputs):
        """Leaves out the nodes and constants that no output depends on."""
        needed, nodes = {output.name for output in outputs}, []
        for node in reversed(self._nodes):
            if needed.intersection(node.output):
                nodes.append(node)
                needed.update(_names_read(node))
        constants = [constant for constant in self._constants.values() if constant.name in needed]
        return helper.make_graph(nodes[::-1], Value().name, self._inputs, outputs, constants)


def _names_read(node):
    yield from node.input
    for attribute in node.attribute:
        for inner in attribute.g.node:
            yield from _names_read(inner)


def ints(values):
    """A constant of indices or sizes."""
    return _constant(np.asarray(values, np.int64))


def tensor(item):
    """`item` as a value of the graph."""
    return item if isinstance(item, Value) else _constant(np.asarray(item, np.float32))


def shared(item):
    """`item` as a constant that the main graph holds once for all its branches, for data that is not a weight."""
    return _constant(np.asarray(item, np.float32), Graph._open[0])


def _constant(array, graph=None):
    # Each body keeps its own constants: the runtime only repacks weights that lie in the graph that uses them.
    constants = (graph or Graph._open[-1])._constants
    key = (array.dtype, array.shape, array.tobytes())
    if key not in constants:
        constants[key] = numpy_helper.from_array(array, Value().name)
    return Value(constants[key].name)


def op(kind, *inputs, results=None, **attributes):
    """Adds one node and returns its value, or a list of `results` values. An input of None is left out."""
    outputs = [Value() for _ in range(results or 1)]
    names = ["" if item is None else tensor(item).name for item in inputs]
    Graph._open[-1]._nodes.append(helper.make_node(kind, names, [value.name for value in outputs], **attributes))
    return outputs if results else outputs[0]


def _binary(kind):
    return (lambda a, b: op(kind, a, b)), (lambda a, b: op(kind, b, a))


def _reduction(kind):
    def reduce(value, *axes, keep=False):
        axes = {"axes": axes} if axes else {}
        return op(kind, value, keepdims=int(keep), **axes)
    return reduce


class Value:
    """A tensor in the graph being written. It broadcasts and is indexed like a NumPy array."""

    __array_ufunc__ = None  # makes `array * value` come here

    def __init__(self, name=None):
        self.name = name or f"v{next(Graph._numbers)}"

    __add__, __radd__ = _binary("Add")
    __sub__, __rsub__ = _binary("Sub")
    __mul__, __rmul__ = _binary("Mul")
    __truediv__, __rtruediv__ = _binary("Div")
    __matmul__, __rmatmul__ = _binary("MatMul")
    __lt__, __gt__ = _binary("Less")
    __and__, __rand__ = _binary("And")
    mean, min, max, norm = map(_reduction, ("ReduceMean", "ReduceMin", "ReduceMax", "ReduceL2"))

    def __neg__(self):
        return op("Neg", self)

    def __abs__(self):
        return op("Abs", self)

    def __getitem__(self, key):
        """Each axis takes a slice, an index, a list of indices or an index computed in the graph."""
        value = self
        for axis, item in reversed(list(enumerate(key if isinstance(key, tuple) else (key,)))):
            if not isinstance(item, slice):
                value = op("Gather", value, item if isinstance(item, Value) else ints(item), axis=axis)
            elif item != slice(None):
                step = item.step or 1
                start, stop = (0, _END) if step > 0 else (-1, -_END)
                bounds = (start if item.start is None else item.start, stop if item.stop is None else item.stop)
                value = op("Slice", value, *(ints([number]) for number in (*bounds, axis, step)))
        return value

    def sum(self, *axes, keep=False):
        return op("ReduceSum", self, ints(axes) if axes else None, keepdims=int(keep))

    def clip(self, low, high):
        return op("Clip", self, low, high)

    def reshape(self, *shape):
        return op("Reshape", self, ints(shape))

    def transpose(self, *axes):
        return op("Transpose", self, perm=axes)


def concat(items, axis=0):
    return op("Concat", *items, axis=axis)


def stack(items, axis=0):
    return concat([op("Unsqueeze", item, ints([axis])) for item in items], axis)


def cross(a, b, axis=0):
    """The cross product of 3-vectors that lie along `axis`."""
    def rolled(value, order):
        return op("Gather", value, ints(order), axis=axis)
    return rolled(a, [1, 2, 0]) * rolled(b, [2, 0, 1]) - rolled(a, [2, 0, 1]) * rolled(b, [1, 2, 0])


def where(condition, if_true, if_false):
    return op("Where", condition, if_true, if_false)


def branch(condition, if_true, if_false):
    """Runs one of two functions that each return the same number of values; the other costs nothing."""
    bodies = []
    for function in (if_true, if_false):
        with Graph() as body:
            bodies.append(body._body(function()))
    return op("If", condition, results=len(bodies[0].output), then_branch=bodies[0], else_branch=bodies[1])
