"""The include check: which includes it lets through and which it stops."""

import contextlib
import importlib.machinery
import importlib.util
import io
import tempfile
import unittest
from pathlib import Path


def load_check():
    loader = importlib.machinery.SourceFileLoader("layers", str(Path(__file__).parents[2] / "scripts" / "layers"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("layers", loader))
    loader.exec_module(module)
    return module


layers = load_check()


class LayersTest(unittest.TestCase):
    def test_an_include_climbs_unless_its_folder_is_below_the_includer(self):
        cases = [  # (including file, included header, whether it climbs)
            ("host/catalog/FaceCatalog.cpp", "platform/files/Files.h", False),
            ("host/catalog/FaceCatalog.cpp", "core/image/Vec2.h", False),
            ("platform/video/VideoReader.cpp", "core/image/Vec2.h", True),
            ("platform/video/VideoReader.cpp", "host/video/IVideoDecoder.h", True),
            ("screens/shell/AppController.cpp", "app/Application.h", True),
            ("app/main.cpp", "harness/RealApp.h", True),
            ("core/image/Vec2.cpp", "core/image/NumberFormat.h", False),
            ("core/image/Vec2.cpp", "core/render/FaceRenderer.h", True),
            ("core/measures/PlacementMeasures.cpp", "core/face/PupilScale.h", False),
            ("core/measures/PlacementMeasures.cpp", "core/pipeline/FacePipeline.h", True),
            ("core/pipeline/FacePipeline.cpp", "core/measures/FaceMeasureContext.h", False),
            ("core/lateral/LateralCropper.cpp", "core/measures/MeasureLateral.h", True),
            ("core/unplaced/Thing.cpp", "core/image/Vec2.h", True),
            ("bench/speed/Main.cpp", "app/Application.h", False),
            ("bench/speed/Main.cpp", "harness/RealApp.h", False),
            ("bench/speed/Main.cpp", "tests/support/TestPlatform.h", True),
            ("harness/RealApp.cpp", "screens/shell/Theme.h", False),
            ("harness/RealApp.cpp", "tests/support/TestDisk.h", True),
            ("tests/platform/video/ReadAheadTest.cpp", "tests/support/TestPlatform.h", False),
            ("tests/platform/video/ReadAheadTest.cpp", "harness/TestVideo.h", False),
            ("tests/platform/video/ReadAheadTest.cpp", "host/video/VideoAnalyzer.h", True),
            ("tests/core/DetectorsTest.cpp", "core/pipeline/FacePipeline.h", False),
            ("tests/core/DetectorsTest.cpp", "platform/files/Files.h", True),
            ("tests/support/FakeCameras.h", "core/image/Vec2.h", False),
            ("tests/support/FakeCameras.h", "host/video/VideoAnalyzer.h", True),
            ("tests/app/ProgramTest.cpp", "app/Application.h", False),
            ("host/video/VideoAnalyzer.cpp", "../platform/files/Files.h", True),
            ("host/video/VideoAnalyzer.cpp", "VideoAnalyzer.h", True),
        ]
        for file, included, climbs in cases:
            with self.subTest(file=file, included=included):
                self.assertEqual(layers.climbs(file, included) is not None, climbs)

    def test_a_library_header_is_seen_only_where_its_layer_may_see_it(self):
        cases = [  # (including file, header, whether it is refused)
            ("core/image/Vec2.cpp", "cmath", False),
            ("core/image/Vec2.cpp", "string_view", False),
            ("core/image/Vec2.cpp", "fmt/format.h", True),
            ("core/image/Vec2.cpp", "immintrin.h", True),
            ("core/pipeline/FacePipeline.cpp", "QImage", True),
            ("host/video/VideoAnalyzer.cpp", "libavcodec/avcodec.h", True),
            ("host/catalog/FaceCatalog.cpp", "nlohmann/json.hpp", False),
            ("host/catalog/FaceCatalog.cpp", "fmt/format.h", False),
            ("screens/shell/AppController.cpp", "QWidget", True),
            ("screens/detail/VideoExport.cpp", "QCoro/QCoroTask", True),
            ("screens/shell/AppController.cpp", "onnxruntime_cxx_api.h", True),
            ("platform/video/VideoReader.cpp", "libavformat/avformat.h", False),
            ("platform/inference/Session.cpp", "onnxruntime_cxx_api.h", False),
            ("app/main.cpp", "QApplication", False),
            ("tests/core/DetectorsTest.cpp", "gtest/gtest.h", False),
            ("bench/speed/Main.cpp", "QApplication", False),
        ]
        for file, header, refused in cases:
            with self.subTest(file=file, header=header):
                self.assertEqual(layers.hidden(file, header) is not None, refused)

    def test_each_kind_of_include_is_told_with_its_line(self):
        text = '#include "core/image/Vec2.h"\n#include <vector>\n  #  include <QImage>\n#include "host/video/X.h"\n'
        self.assertEqual(list(layers.faults_in("core/image/Thing.cpp", text)), [
            "core/image/Thing.cpp:3: QImage is not of the standard library, which alone core/ stands on",
            "core/image/Thing.cpp:4: host/video/X.h climbs from core/ into host/",
        ])

    def test_an_include_is_read_as_the_compiler_reads_it(self):
        climbing = "host/video/X.h climbs from platform/ into host/"
        cases = [  # (text of platform/video/Y.cpp, the report's lines)
            ('#include <host/video/X.h>\n', [f"1: {climbing}"]),
            ('#include <platform/files/Files.h>\n#include <vector>\n', []),
            ('/* the decoder */ #include "host/video/X.h"\n', [f"1: {climbing}"]),
            ('#include \\\n  "host/video/X.h"\n#include "host/video/X.h"\n', [f"1: {climbing}", f"3: {climbing}"]),
            ('# \\\ninclude "host/video/X.h"\n', [f"1: {climbing}"]),
            ('%:include "host/video/X.h"\n', [f"1: {climbing}"]),
            ('// #include "host/video/X.h"\n', []),
            ('/* Once:\n#include "host/video/X.h"\n*/\n#include "host/video/X.h"\n', [f"4: {climbing}"]),
            ('const char* open = "/*";\n#include "host/video/X.h"\n', [f"2: {climbing}"]),
            ('auto usage = R"x(\n#include "host/video/X.h"\n)x";\n#include "host/video/X.h"\n', [f"4: {climbing}"]),
            ("int many = 1'000'000; /*\n#include \"host/video/X.h\"\n*/\n", []),
            ('#define DECODER "host/video/X.h"\n#include DECODER\n',
             ["2: DECODER names its header by a macro, which hides the header from this check"]),
        ]
        for text, report in cases:
            with self.subTest(text=text):
                self.assertEqual(list(layers.faults_in("platform/video/Y.cpp", text)),
                                 [f"platform/video/Y.cpp:{line}" for line in report])

    def test_a_file_is_named_from_the_current_folder_or_whole(self):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder).resolve()
            (root / "core" / "image").mkdir(parents=True)
            (root / "core" / "image" / "A.cpp").write_text('#include "core/image/B.h"\n#include "host/x.h"\n')
            (root / "core" / "image" / "B.h").write_text('#include "core/image/C.h"\n#include <vector>\n')
            report = "core/image/A.cpp:2: host/x.h climbs from core/ into host/\n"
            cases = [  # (current folder, file named, report, exit status)
                (root, "core/image/A.cpp", report, 1),
                (root / "core", "image/A.cpp", report, 1),
                (root.parent, str(root / "core" / "image" / "A.cpp"), report, 1),
                (root.parent, str(root / "core" / "image" / "B.h"), "", 0),
                (root / "core", "../../elsewhere.cpp", "", 1),
            ]
            for folder, name, expected, status in cases:
                with self.subTest(folder=folder, name=name), contextlib.chdir(folder):
                    with contextlib.redirect_stdout(io.StringIO()) as out, contextlib.redirect_stderr(io.StringIO()):
                        self.assertEqual(layers.main([name], root), status)
                    self.assertEqual(out.getvalue(), expected)


if __name__ == "__main__":
    unittest.main()
