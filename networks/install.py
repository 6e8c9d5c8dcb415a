"""Copies built models into the resources folder without touching a user's own."""

import cache

_RECORD = ".built-models"  # the checksum of every model that a build has put there, one a line


def install(model, resources):
    """Copies the file `model` into `resources`. Returns False, and does nothing, if a user's file has its name."""
    resources.mkdir(parents=True, exist_ok=True)
    target, record = resources / model.name, resources / _RECORD
    data = model.read_bytes()
    ours = set(record.read_text().split()) if record.exists() else set()
    ours.add(cache.digest(data))
    if target.is_symlink() or (target.exists() and cache.digest(target.read_bytes()) not in ours):
        return False

    # The record goes first: stopped in between, the next build still knows either file as its own.
    _replace(record, "\n".join(sorted(ours)).encode())
    _replace(target, data)
    return True


def _replace(path, data):
    draft = path.with_name(path.name + ".draft")
    draft.write_bytes(data)
    draft.replace(path)
