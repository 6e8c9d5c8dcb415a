"""The trained networks and the canonical face, read out of their packages."""

from functools import cache

import numpy as np

import packages
import tflite


def _packed(start, end):
    """One file of the face mesh package's archive; the package's loader script lists the ranges."""
    return packages.FACE_MESH.read("face_mesh_solution_packed_assets.data")[start:end]


@cache
def blaze_face():
    return tflite.read(_packed(3757224, 3986256))


@cache
def face_mesh():
    return tflite.read(_packed(0, 2495952))


@cache
def selfie_segmentation():
    return tflite.read(packages.SELFIE_SEGMENTATION.read("selfie_segmentation.tflite"))


@cache
def canonical_face():
    """The 468 mesh points of an average face looking at the camera, in centimetres: x right, y down, z away."""
    # A protocol buffer: after 8 bytes of headings come x, y, z, u and v of each point, each behind a one-byte tag.
    fields = np.frombuffer(_packed(3737848, 3757224), [("tag", "u1"), ("value", "<f4")], count=468 * 5, offset=8)
    return fields["value"].reshape(468, 5)[:, :3] * np.array([1.0, -1.0, -1.0])
