"""Turned, stretched and mirrored crops of an image, cut inside the graph.

Image coordinates are in pixels, x right and y down, with the top-left pixel's centre at (0.5, 0.5). A crop's own
coordinates run from -0.5 to 0.5. A set of crops is an array (count, 3, 2) whose rows are each crop's x axis, its
y axis and its centre in the image, so that `(x, y, 1) @ image_from_crop` is a point of the image.
"""

import numpy as np

from graph import concat, ints, op, stack


def whole(side):
    """The crop that is all of a square image."""
    return np.array([[side, 0], [0, side], [side / 2, side / 2]])


def square(centre, across):
    """The square crop about `centre` whose x axis is the vector `across`."""
    return stack([across, across[::-1] * [-1, 1], centre])


def flipped(crop, facing):
    """The crop itself for a `facing` of 1, its mirror image for -1."""
    return crop * (facing * [[1], [0], [0]] + [[0], [1], [1]])


def view(width=1.0, height=None, x=0.0, y=0.0, turn=0.0):
    """A crop of a crop: `view(...) @ crop`. A negative width mirrors; `turn` is in degrees, clockwise."""
    height = height or abs(width)
    cos, sin = np.cos(np.radians(turn)), np.sin(np.radians(turn))
    return np.array([[width * cos, width * sin, 0], [-height * sin, height * cos, 0], [x, y, 1]])


def cut(image, image_side, crops, side, with_mirrors=False):
    """The (count, channels, side, side) pixels of some crops of one square image, black outside it, and the crops.

    `with_mirrors` appends the mirror image of each, which is far cheaper than cutting it.
    """
    steps = (np.arange(side) + 0.5) / side - 0.5
    axes = crops * (2 / image_side) - [[0, 0], [0, 0], [1, 1]]
    columns = (np.stack([steps, 0 * steps, 0 * steps], 1) @ axes).reshape(-1, 1, 2 * side)
    rows = op("Tile", np.stack([0 * steps, steps, 0 * steps + 1], 1) @ axes, ints([1, 1, side]))
    pixels = op("GridSample", image, (rows + columns).reshape(1, -1, side, 2))
    pixels = pixels.reshape(0, 0, -1, side, side)[0].transpose(1, 0, 2, 3)  # 0 keeps a size
    if with_mirrors:
        return concat([pixels, pixels[:, :, :, ::-1]]), concat([crops, view(-1) @ crops])
    return pixels, crops


def to_image(points, crops):
    """(count, n, 2) points, each set in its own crop's coordinates, as points of the image."""
    return points @ crops[:, :2] + crops[:, 2:]


def from_image(points, crop):
    """(n, 2) points of the image in one crop's coordinates."""
    axes = crop[:2]
    return (points - crop[2]) @ (axes / (axes * axes).sum(1, keep=True)).transpose(1, 0)
