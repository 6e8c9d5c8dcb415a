"""Builds the three model files, or takes them from the cache, and installs them into a resources folder."""

import argparse
import sys
from pathlib import Path

import cache
import detector
import landmarks
import packages
import rewrite
import segmentation
from install import install

_MODELS = {"blaze_face_short_range": detector.build, "spiga": landmarks.build, "u2net": segmentation.build}


def _build_all(folder):
    for name, build in _MODELS.items():
        (folder / f"{name}.onnx").write_bytes(rewrite.faster(build()).SerializeToString())


def _write_stamp(stamp, files):
    """Writes a Makefile rule beside the stamp, so that the build tool comes back when a model file is removed."""
    def escaped(path):
        return str(path).replace(" ", "\\ ")

    stamp.with_suffix(".d").write_text(f"{escaped(stamp)}: {' '.join(map(escaped, files))}\n")
    stamp.touch()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("resources", type=Path, help="the folder to install into")
    parser.add_argument("--stamp", type=Path, help="a file to touch when done, for the build tool")
    arguments = parser.parse_args()

    sources = b"".join(path.read_bytes() for path in sorted(Path(__file__).parent.glob("*.py")))
    try:
        models = sorted(cache.folder("models", sources, _build_all).iterdir())
        for model in models:
            if not install(model, arguments.resources):
                print(f"Keeping your own {arguments.resources / model.name}")
    except (packages.FetchError, OSError) as error:
        sys.exit(f"quorvane: {error}")
    if arguments.stamp:
        _write_stamp(arguments.stamp, [arguments.resources / model.name for model in models])


if __name__ == "__main__":
    main()
