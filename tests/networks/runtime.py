"""Runs an ONNX model in memory through the app's own ONNX Runtime library, by its C interface.

The library is named by QUORVANE_ONNXRUNTIME. The runtime's table of functions only ever grows at its end, so a
function's place in it never changes.
"""

import ctypes
import os

import numpy as np

_API_VERSION = 16
_FLOAT = 1
_FUNCTIONS = {  # place in the table, result, arguments
    "GetErrorMessage": (2, ctypes.c_char_p, [ctypes.c_void_p]),
    "CreateEnv": (3, ctypes.c_void_p, [ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p]),
    "CreateSessionFromArray": (8, ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t,
                                                    ctypes.c_void_p, ctypes.c_void_p]),
    "Run": (9, ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t,
                                 ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p]),
    "CreateSessionOptions": (10, ctypes.c_void_p, [ctypes.c_void_p]),
    "SetIntraOpNumThreads": (24, ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_int]),
    "CreateTensorWithDataAsOrtValue": (49, ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t,
                                                            ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int,
                                                            ctypes.c_void_p]),
    "GetTensorMutableData": (51, ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_void_p]),
    "GetDimensionsCount": (61, ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_void_p]),
    "GetDimensions": (62, ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]),
    "GetTensorTypeAndShape": (65, ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_void_p]),
    "CreateCpuMemoryInfo": (69, ctypes.c_void_p, [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]),
    "ReleaseEnv": (92, None, [ctypes.c_void_p]),
    "ReleaseStatus": (93, None, [ctypes.c_void_p]),
    "ReleaseMemoryInfo": (94, None, [ctypes.c_void_p]),
    "ReleaseSession": (95, None, [ctypes.c_void_p]),
    "ReleaseValue": (96, None, [ctypes.c_void_p]),
    "ReleaseTensorTypeAndShapeInfo": (99, None, [ctypes.c_void_p]),
    "ReleaseSessionOptions": (100, None, [ctypes.c_void_p]),
}


class _ApiBase(ctypes.Structure):
    _fields_ = [("GetApi", ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_uint32)),
                ("GetVersionString", ctypes.CFUNCTYPE(ctypes.c_char_p))]


def library():
    """The library's path, or None when the tests were not told it."""
    return os.environ.get("QUORVANE_ONNXRUNTIME")


class Runtime:
    def __init__(self, path):
        base = ctypes.CDLL(path).OrtGetApiBase
        base.restype = ctypes.POINTER(_ApiBase)
        table = ctypes.cast(base().contents.GetApi(_API_VERSION), ctypes.POINTER(ctypes.c_void_p))
        self._api = {name: ctypes.CFUNCTYPE(result, *arguments)(table[place])
                     for name, (place, result, arguments) in _FUNCTIONS.items()}
        self._env = self._made("CreateEnv", 4, b"tests")  # 4: fatal errors only; the others come back as status
        self._memory = self._made("CreateCpuMemoryInfo", 0, 0)

    def run(self, model, inputs, outputs, threads=1):
        """The named outputs of a model (a ModelProto) for inputs given by name, as float32 arrays."""
        options = self._made("CreateSessionOptions")
        self._call("SetIntraOpNumThreads", options, threads)
        data = model.SerializeToString()
        session = self._made("CreateSessionFromArray", self._env, data, len(data), options)
        self._api["ReleaseSessionOptions"](options)
        try:
            return self._run(session, inputs, outputs)
        finally:
            self._api["ReleaseSession"](session)

    def _run(self, session, inputs, outputs):
        arrays = [np.ascontiguousarray(array, np.float32) for array in inputs.values()]
        shapes = [np.asarray(array.shape, np.int64) for array in arrays]
        values = [self._made("CreateTensorWithDataAsOrtValue", self._memory, array.ctypes.data, array.nbytes,
                             shape.ctypes.data, len(shape), _FLOAT) for array, shape in zip(arrays, shapes)]
        answers = (ctypes.c_void_p * len(outputs))()
        try:
            self._call("Run", session, None, _names(inputs), (ctypes.c_void_p * len(values))(*values), len(values),
                       _names(outputs), len(outputs), answers)
            return [self._read(answer) for answer in answers]
        finally:
            for value in [*values, *answers]:
                if value:
                    self._api["ReleaseValue"](value)

    def _read(self, value):
        info = self._made("GetTensorTypeAndShape", value)
        count = ctypes.c_size_t()
        self._call("GetDimensionsCount", info, ctypes.byref(count))
        shape = (ctypes.c_int64 * count.value)()
        self._call("GetDimensions", info, shape, count.value)
        self._api["ReleaseTensorTypeAndShapeInfo"](info)
        data = ctypes.c_void_p()
        self._call("GetTensorMutableData", value, ctypes.byref(data))
        size = int(np.prod(shape))
        return np.ctypeslib.as_array(ctypes.cast(data, ctypes.POINTER(ctypes.c_float)), (size,)).reshape(shape).copy()

    def _made(self, function, *arguments):
        made = ctypes.c_void_p()
        self._call(function, *arguments, ctypes.byref(made))
        return made

    def _call(self, function, *arguments):
        status = self._api[function](*arguments)
        if status:
            message = self._api["GetErrorMessage"](status).decode()
            self._api["ReleaseStatus"](status)
            raise RuntimeError(f"{function}: {message}")


def _names(items):
    return (ctypes.c_char_p * len(items))(*(name.encode() for name in items))
