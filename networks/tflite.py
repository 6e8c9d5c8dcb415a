"""Reads a TensorFlow Lite file into plain tensors and operators."""

from dataclasses import dataclass

import numpy as np
from flatbuffers import flexbuffers, number_types
from flatbuffers.table import Table

_BUILTIN_OPERATORS = {
    0: "ADD", 1: "AVERAGE_POOL_2D", 2: "CONCATENATION", 3: "CONV_2D", 4: "DEPTHWISE_CONV_2D", 6: "DEQUANTIZE",
    14: "LOGISTIC", 17: "MAX_POOL_2D", 18: "MUL", 19: "RELU", 22: "RESHAPE", 23: "RESIZE_BILINEAR", 34: "PAD",
    45: "STRIDED_SLICE", 54: "PRELU", 117: "HARD_SWISH",
}
_ELEMENT_TYPES = {0: np.float32, 1: np.float16, 2: np.int32}


class Record:
    """One table of a FlatBuffer. Fields are addressed by their number in TensorFlow Lite's schema."""

    def __init__(self, data, position):
        self._table = Table(data, position)

    def _offset(self, field):
        return self._table.Offset(4 + 2 * field)

    def _scalar(self, field, flags):
        offset = self._offset(field)
        return self._table.Get(flags, self._table.Pos + offset) if offset else 0

    def _vector(self, field, flags):
        offset = self._offset(field)
        return self._table.GetVectorAsNumpy(flags, offset) if offset else np.empty(0, np.uint8)

    def byte(self, field):
        return self._scalar(field, number_types.Int8Flags)

    def integer(self, field):
        return self._scalar(field, number_types.Int32Flags)

    def integers(self, field):
        return self._vector(field, number_types.Int32Flags).tolist()

    def blob(self, field):
        return self._vector(field, number_types.Uint8Flags).tobytes()

    def record(self, field):
        offset = self._offset(field)
        return Record(self._table.Bytes, self._table.Indirect(self._table.Pos + offset)) if offset else None

    def records(self, field):
        offset = self._offset(field)
        start = self._table.Vector(offset)
        return [Record(self._table.Bytes, self._table.Indirect(start + 4 * i))
                for i in range(self._table.VectorLen(offset))]


@dataclass
class Tensor:
    name: str
    shape: list  # feature maps are channels-last
    data: np.ndarray | None  # None unless the tensor is a constant


@dataclass
class Operator:
    kind: str
    inputs: list  # indices into Network.tensors
    outputs: list
    options: Record | None  # of a built-in operator
    custom_options: bytes

    def named_options(self):
        """The options of a custom operator that keeps them as a FlexBuffer map."""
        return flexbuffers.Loads(self.custom_options)


@dataclass
class Network:
    tensors: list
    operators: list  # in the order they run
    inputs: list
    outputs: list


def _read_tensor(record, buffers):
    shape = record.integers(0)
    content = buffers[record.integer(2)].blob(0)
    data = np.frombuffer(content, _ELEMENT_TYPES[record.byte(1)]).reshape(shape) if content else None
    return Tensor(record.blob(3).decode(), shape, data)


def _read_kind(record):
    # Old files keep a built-in operator's number in a byte, new ones in an integer.
    return record.blob(1).decode() or _BUILTIN_OPERATORS[max(record.byte(0), record.integer(3))]


def read(data):
    """The first graph of the file whose bytes are `data`."""
    model = Record(data, int.from_bytes(data[:4], "little"))
    kinds = [_read_kind(record) for record in model.records(1)]
    buffers = model.records(4)
    graph = model.records(2)[0]
    operators = [Operator(kinds[op.integer(0)], op.integers(1), op.integers(2), op.record(4), op.blob(5))
                 for op in graph.records(3)]
    tensors = [_read_tensor(record, buffers) for record in graph.records(0)]
    return Network(tensors, operators, graph.integers(1), graph.integers(2))
