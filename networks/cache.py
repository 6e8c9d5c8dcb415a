"""A cache of finished folders, outside the source tree and shared by every checkout and build."""

import fcntl
import hashlib
import os
import shutil
from pathlib import Path


def root():
    return Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "quorvane"


def digest(data):
    return hashlib.sha256(data).hexdigest()


def folder(label, recipe, fill):
    """The folder that `fill(path)` makes, run only if no earlier build has made it from the same `recipe` bytes.

    The folder appears whole or not at all. A second build that asks meanwhile waits for the first.
    """
    finished = root() / f"{label}-{digest(recipe)[:16]}"
    if finished.is_dir():
        return finished

    root().mkdir(parents=True, exist_ok=True)
    with open(root() / f"{label}.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not finished.is_dir():
            draft = root() / f"{label}.draft"
            shutil.rmtree(draft, ignore_errors=True)  # left by a build that was killed
            draft.mkdir()
            try:
                fill(draft)
                draft.rename(finished)
            finally:
                shutil.rmtree(draft, ignore_errors=True)
    return finished
