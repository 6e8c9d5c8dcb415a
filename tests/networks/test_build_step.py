"""Fetching, caching and installing, with a stand-in for npm."""

import fcntl
import io
import os
import sys
import tarfile
import tempfile
import threading
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from unittest import mock

sys.path.insert(0, str(Path(__file__).parents[2] / "networks"))

import cache
from install import install
from packages import FetchError, Package


class BuildStepTest(unittest.TestCase):
    def setUp(self):
        self.dir = Path(self.enterContext(tempfile.TemporaryDirectory()))
        path = f"{self.dir}{os.pathsep}{os.environ['PATH']}"
        self.enterContext(mock.patch.dict(os.environ, XDG_CACHE_HOME=str(self.dir), PATH=path))

    def npm_does(self, script):
        (self.dir / "npm").write_text(f"#!/bin/sh\n{script}\n")
        (self.dir / "npm").chmod(0o755)

    def npm_serves(self, content):
        """Returns the checksum of the tarball."""
        tarball = self.dir / "served.tgz"
        with tarfile.open(tarball, "w:gz") as archive:
            member = tarfile.TarInfo("package/weights")
            member.size = len(content)
            archive.addfile(member, io.BytesIO(content))
        self.npm_does(f"cp '{tarball}' .")
        return cache.digest(tarball.read_bytes())

    def cached_folders(self):
        return [path for path in cache.root().iterdir() if path.is_dir()]

    def test_a_package_is_downloaded_once(self):
        package = Package("@some/net", "1.0", self.npm_serves(b"genuine"))
        self.assertEqual(package.read("weights"), b"genuine")
        self.npm_does("exit 1")
        self.assertEqual(package.read("weights"), b"genuine")

    def test_a_wrong_checksum_or_a_failed_download_leaves_nothing(self):
        package = Package("net", "1.0", self.npm_serves(b"genuine"))
        self.npm_serves(b"tampered")
        self.assertRaisesRegex(FetchError, "wrong checksum for net@1.0", package.read, "weights")
        self.npm_does("echo no route >&2; exit 1")
        self.assertRaisesRegex(FetchError, "could not download net@1.0:\nno route", package.read, "weights")
        self.assertEqual(self.cached_folders(), [])

    def test_concurrent_builds_share_one_finished_folder(self):
        builds, fills, locking = 4, [], []
        arrived = threading.Condition()
        real_flock = fcntl.flock

        def flock(file, operation):
            with arrived:
                locking.append(file)
                arrived.notify_all()
            real_flock(file, operation)

        def fill(folder):
            # Until every build has looked for the folder, found none and asked for the lock (or, without one, filled).
            with arrived:
                fills.append(folder)
                arrived.notify_all()
                arrived.wait_for(lambda: max(len(locking), len(fills)) >= builds)
            (folder / "model").write_text("whole")

        self.enterContext(mock.patch.object(cache.fcntl, "flock", flock))
        with ThreadPoolExecutor(builds) as pool:
            seen = pool.map(lambda _: (cache.folder("models", b"1", fill) / "model").read_text(), range(builds))
        self.assertEqual((list(seen), len(fills)), (["whole"] * builds, 1))
        cache.folder("models", b"2", fill)
        self.assertEqual(len(fills), 2)

    def test_installing_replaces_only_what_a_build_installed(self):
        model, installed = self.dir / "net.onnx", self.dir / "resources" / "net.onnx"

        def build(content):
            model.write_text(content)
            install(model, installed.parent)
            return installed.read_text()

        self.assertEqual([build("first"), build("second")], ["first", "second"])
        installed.write_text("the user's")
        self.assertEqual([build("second"), build("third")], ["the user's"] * 2)
        installed.unlink()
        self.assertEqual(build("third"), "third")


if __name__ == "__main__":
    unittest.main()
