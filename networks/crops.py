"""Turned, stretched and mirrored crops of an image, cut inside the graph.

Image coordinates are in pixels, x right and y down, with the top-left pixel's centre at (0.5, 0.5). A crop's own
coordinates run from -0.5 to 0.5. A set of crops is an array (count, 3, 2) whose rows are each crop's x axis, its
y axis and its centre in the image, so that `(x, y, 1) @ image_from_crop` is a point of the image.
"""

import numpy as np

from graph import concat, ints, op, shared, stack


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


def cut(image, image_side, crops, side, with_mirrors=False, count=None):
    """The (count, channels, side, side) pixels of some crops of one square image, black outside it, and the crops.

    `with_mirrors` appends the mirror image of each, which is far cheaper than cutting it. Crops given as an array,
    not as a value of the graph, are known when the graph is built, and are sliced from the image where they can be.
    Given their `count`, crops that are a value of the graph are each sampled on their own, which is faster for many
    (see `_sampled`).
    """
    pixels = _sliced(image, image_side, crops, side) if isinstance(crops, np.ndarray) else None
    if pixels is None:
        pixels = _sampled(image, image_side, crops, side, count)
    if with_mirrors:
        return concat([pixels, pixels[:, :, :, ::-1]]), concat([crops, view(-1) @ crops])
    return pixels, crops


def _sampled(image, image_side, crops, side, count=None):
    steps = (np.arange(side) + 0.5) / side - 0.5
    # Each sample's (x, y, 1) in its crop, row by row, times the crops' rows is where it lies in the image, in the
    # sampler's units: one product makes the whole grid.
    samples = np.stack([np.tile(steps, side), np.repeat(steps, side), np.ones(side * side)], 1)
    places = shared(samples) @ (crops * (2 / image_side) - [[0, 0], [0, 0], [1, 1]])
    if count:
        # The runtime works through all of one sampler's places on a single thread before it shares the channels out
        # among its threads. Sixteen crops of 192 pixels are cut a tenth faster one by one than in one grid on four
        # threads, and a fifth faster on one, into the same pixels.
        grids = op("Split", places.reshape(count, side, side, 2), axis=0, results=count)
        return concat([op("GridSample", image, grid) for grid in grids])
    pixels = op("GridSample", image, places.reshape(1, -1, side, 2))
    return pixels.reshape(0, 0, -1, side, side)[0].transpose(1, 0, 2, 3)  # 0 keeps a size


def _sliced(image, image_side, crops, side):
    """The pixels of crops that are upright, unmirrored and take every so many pixels, or None for any others.

    Each of their samples lies on a pixel's centre, where sampling only copies that pixel.
    """
    cuts = []
    for across, down, centre in crops:
        step = across[0] / side
        first = centre - across[0] / 2 + step / 2 - 0.5  # the first sample's pixel, across and down
        if across[1] or down[0] or down[1] != across[0] or step < 1 or step % 1 or np.any(first % 1):
            return None
        cut, pads = image, [0] * 8
        for axis, start in ((3, first[0]), (2, first[1])):
            indices = start + step * np.arange(side)
            inside = np.flatnonzero((indices >= 0) & (indices < image_side))
            if not inside.size:
                return None
            taken = slice(int(indices[inside[0]]), int(indices[inside[-1]]) + 1, int(step))
            cut = cut[(slice(None),) * axis + (taken,)]
            pads[axis], pads[4 + axis] = inside[0], side - 1 - inside[-1]
        cuts.append(op("Pad", cut, ints(pads)))
    return concat(cuts)


def to_image(points, crops):
    """(count, n, 2) points, each set in its own crop's coordinates, as points of the image."""
    return points @ crops[:, :2] + crops[:, 2:]


def from_image(points, crop):
    """(n, 2) points of the image in one crop's coordinates."""
    axes = crop[:2]
    return (points - crop[2]) @ (axes / (axes * axes).sum(1, keep=True)).transpose(1, 0)
