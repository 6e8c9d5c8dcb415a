// Loading, output fall-backs and the hand-over to the main thread, on the tiny models of make_models.py.
#include "host/inference/TellurQuorvaneInference.h"
#include "core/image/LandmarkLayout.h"

#include "tests/support/TestPlatform.h"

#include <gmock/gmock.h>

#include <fstream>
#include <future>

namespace quorvane {
namespace {

using namespace platform;
using namespace testing;
namespace fs = std::filesystem;

const std::string Tag = "[TellurQuorvaneInference] ";
const std::vector<float> DetectorInput(128 * 128 * 3);
const std::vector<float> LandmarkInput(3 * 256 * 256);
// The value is not zero, so that an echoed input can be told from an output that was never filled.
const std::vector<float> SegmentationInput(3 * 320 * 320, 0.25f);

/// Names from make_models.py; an empty name leaves the file out.
struct Models {
    std::string Detector = "detector";
    std::string Landmarks = "landmarks";
    std::string Segmentation = "segmentation";
};

// A platform with its own folder of models and a host that is not loaded yet, so that a test can
// change files or the device before it calls Load.
class Rig : public test::TestPlatform {
public:
    // Host is built before this body runs and so before the folder is set. That works because the
    // models are looked for in Load, not in the constructor.
    explicit Rig(const Models& models = {}) {
        Device::Current().ResourcesDir = Dir();
        Place(models.Detector, "blaze_face_short_range.onnx");
        Place(models.Landmarks, "spiga.onnx");
        Place(models.Segmentation, "u2net.onnx");
    }

    // The reference is good until a test resets Host.
    TellurQuorvaneInference& Load() {
        Host->Load();
        return *Host;
    }

    // Held by pointer so that a test can destroy the host while the platform lives on.
    std::unique_ptr<TellurQuorvaneInference> Host = std::make_unique<TellurQuorvaneInference>();

private:
    // The test model is copied under the name that the host looks for, so any model can stand in
    // any of the three places.
    void Place(const std::string& model, const std::string& file) const {
        if (!model.empty())
            fs::copy(fs::path(QUORVANE_TEST_MODELS_DIR) / (model + ".onnx"), Dir() / file);
    }
};

TEST(TellurQuorvaneInference, IsReadyOnceLoadedAndPassesArraysThrough) {
    Rig rig;
    EXPECT_FALSE(rig.Host->IsReady());
    // A run before Load answers with an empty optional and does not throw.
    EXPECT_FALSE(rig.Host->RunBlazeFace(DetectorInput));

    TellurQuorvaneInference& host = rig.Load();
    EXPECT_TRUE(host.IsReady());
    EXPECT_TRUE(host.IsU2NetReady());
    // This model returns its input, so a changed order or scale of the values would show.
    EXPECT_EQ(host.RunU2Net(SegmentationInput), SegmentationInput);
    EXPECT_THAT(rig.Logged(Log::Level::Info), ElementsAre(Tag + "graphics='software' shaderLevel=0 backend=CPU"));
    EXPECT_THAT(rig.Errors(), IsEmpty());
}

TEST(TellurQuorvaneInference, FeedsTheFaceModelAndTheCameraByName) {
    Rig rig;
    const auto [face, camera] = rig.Load().RunSpiga(LandmarkInput).value(); // the model repeats those two inputs
    // A 3 by 3 camera matrix, row by row: focal length 96 and centre (32, 32).
    EXPECT_THAT(camera, ElementsAre(96, 0, 32, 0, 96, 32, 0, 0, 1));
    ASSERT_EQ(face.size(), LandmarkLayout::Count * 3u);
    // Each landmark takes three numbers, depth first. The nose tip is the origin and alone has
    // depth 0; the others lie behind it, down to landmark 28. The second number runs from landmark
    // 32 up to landmark 0, the third from 35 up to 16, so swapped axes or a flipped sign would
    // fail.
    for (int row = 0; row < LandmarkLayout::Count; ++row) {
        const float depth = face[3 * row];
        EXPECT_EQ(depth == 0, row == LandmarkLayout::NoseTip) << row;
        EXPECT_THAT(depth, AllOf(Ge(face[3 * 28]), Le(0))) << row;
        EXPECT_THAT(face[3 * row + 1], AllOf(Ge(face[3 * 32 + 1]), Le(face[1]))) << row;
        EXPECT_THAT(face[3 * row + 2], AllOf(Ge(face[3 * 35 + 2]), Le(face[3 * 16 + 2]))) << row;
    }
}

TEST(TellurQuorvaneInference, StaysNotReadyWithoutARequiredModel) {
    // With both models left out, only the detector is reported: loading stops at the first
    // required model that it cannot find.
    const std::pair<Models, std::string> cases[] = {{{.Detector = "", .Landmarks = ""}, "blaze_face_short_range"},
                                                    {{.Landmarks = ""}, "spiga"}};
    for (const auto& [models, missing] : cases) {
        Rig rig(models);
        TellurQuorvaneInference& host = rig.Load();
        // The segmentation model is in its place here, yet it does not count as ready without the
        // two required ones.
        EXPECT_FALSE(host.IsReady() || host.IsU2NetReady());
        EXPECT_FALSE(host.RunBlazeFace(DetectorInput));
        EXPECT_FALSE(host.RunSpiga(LandmarkInput));
        EXPECT_THAT(rig.Errors(), ElementsAre(Tag + missing + " model not found in Resources/"));
        EXPECT_THAT(rig.Logged(Log::Level::Info), IsEmpty());
    }
}

TEST(TellurQuorvaneInference, IsReadyWithoutTheSegmentationModel) {
    Rig rig({.Segmentation = ""});
    TellurQuorvaneInference& host = rig.Load();
    EXPECT_TRUE(host.IsReady());
    EXPECT_FALSE(host.IsU2NetReady());
    EXPECT_THAT(host.RunU2Net(SegmentationInput), IsEmpty());
    // The wildcard stands for the graphics line, which is logged first. A missing segmentation
    // model is information, not an error.
    EXPECT_THAT(rig.Logged(Log::Level::Info),
                ElementsAre(_, Tag + "u2net model not found in Resources/ — lateral profile analysis disabled."));
    EXPECT_THAT(rig.Errors(), IsEmpty());
}

TEST(TellurQuorvaneInference, LogsAnUnusableFileAndTreatsItAsMissing) {
    const auto intact = [](const fs::path&) {};
    // The first four cases damage the file: emptied, cut in half, replaced by text, replaced by a
    // folder. An empty name leaves the place free for the damage to fill. The last three are
    // intact models that do not fit the landmark network's place.
    const std::pair<std::string, void (*)(const fs::path&)> cases[] = {
        {"landmarks", [](const fs::path& file) { fs::resize_file(file, 0); }},
        {"landmarks", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"", [](const fs::path& file) { std::ofstream(file) << "<html>Not Found</html>"; }},
        {"", [](const fs::path& file) { fs::create_directory(file); }},
        {"landmarks_other_input", intact},
        {"landmarks_other_size", intact},
        {"segmentation", intact},
    };
    for (const auto& [model, damage] : cases) {
        Rig rig({.Landmarks = model});
        // The damage has to be done before Load, which reads the file.
        damage(rig.Dir() / "spiga.onnx");
        EXPECT_FALSE(rig.Load().IsReady());
        // Two errors in this order: one that names the bad file, then the same message as for a
        // missing one.
        EXPECT_THAT(rig.Errors(), ElementsAre(HasSubstr("spiga.onnx"), Tag + "spiga model not found in Resources/"));
    }
}

TEST(TellurQuorvaneInference, ChoosesTheGpuOnlyWhenItIsRealAndCapable) {
    // Level 35 is the lowest that gets the GPU, and 34 falls just short. The last three show that
    // a level of 50 does not help a virtual, software or nameless device.
    const std::tuple<std::string, int, std::string> cases[] = {{"Mali-G78", 35, "GPU"},
                                                               {"Mali-G78", 34, "CPU"},
                                                               {"Oracle VirtualBox Adapter", 50, "CPU"},
                                                               {"SWIFTSHADER", 50, "CPU"},
                                                               {"", 50, "CPU"}};
    for (const auto& [name, level, backend] : cases) {
        Rig rig;
        // The device is set before Load, where the backend is chosen and logged.
        Device::Current().GraphicsDeviceName = name;
        Device::Current().GraphicsShaderLevel = level;
        rig.Load();
        EXPECT_THAT(rig.Logged(Log::Level::Info), ElementsAre(EndsWith("backend=" + backend))) << name << level;
    }
}

TEST(TellurQuorvaneInference, ReadsDetectorOutputsByNameThenByPosition) {
    for (const char* model : {"detector", "detector_other_names", "detector_integer_regressors"}) {
        Rig rig({.Detector = model});
        // All three models must give the same pair, 1 and then 2, although their outputs differ in
        // name or type.
        EXPECT_THAT(rig.Load().RunBlazeFace(DetectorInput), Optional(FieldsAre(ElementsAre(1), ElementsAre(2))))
            << model;
    }
}

TEST(TellurQuorvaneInference, AnswersAProfilesLandmarkRunAsAnyOtherEvenWhenItsFileHasGone) {
    // Turns an answer into plain vectors that can be compared. No answer becomes two empty ones,
    // so the test first asserts that the plain run gave landmarks; otherwise two failures would
    // match.
    const auto answer = [](const std::optional<IQuorvaneInference::SpigaOutput>& output) {
        return output ? std::pair(output->Landmarks, output->HeadPose)
                      : std::pair<std::vector<float>, std::vector<float>>();
    };
    for (const bool fileGone : {false, true}) {
        Rig rig;
        TellurQuorvaneInference& host = rig.Load();
        const auto plain = answer(host.RunSpiga(LandmarkInput));
        ASSERT_FALSE(plain.first.empty());
        if (fileGone)
            fs::remove(rig.Dir() / "spiga.onnx");
        // Asked once from a worker and once from the main thread, after the file may have gone:
        // whatever a profile run needs from it must have been read by Load.
        EXPECT_EQ(answer(rig.Await(RunOnWorker([&] { return host.RunSpigaOnProfile(LandmarkInput); }))), plain);
        EXPECT_EQ(answer(host.RunSpigaOnProfile(LandmarkInput)), plain);
        EXPECT_THAT(rig.Errors(), IsEmpty());
    }
    Rig rig({.Landmarks = ""});
    EXPECT_FALSE(rig.Load().RunSpigaOnProfile(LandmarkInput));
}

TEST(TellurQuorvaneInference, AnswersLandmarksWithoutAPose) {
    Rig rig({.Landmarks = "landmarks_no_pose"});
    // The pose is optional: landmarks without one are still an answer, and nothing is logged.
    EXPECT_THAT(rig.Load().RunSpiga(LandmarkInput), Optional(FieldsAre(ElementsAre(1), IsEmpty())));
    EXPECT_THAT(rig.Errors(), IsEmpty());
}

TEST(TellurQuorvaneInference, LogsAMissingOutputAndAnswersNothing) {
    // These models load without an error; the trouble shows only when a run reads the outputs, so
    // the errors come in the order of the calls.
    Rig rig({"detector_one_output", "landmarks_other_names", "segmentation_integer"});
    TellurQuorvaneInference& host = rig.Load();
    EXPECT_FALSE(host.RunBlazeFace(DetectorInput));
    EXPECT_FALSE(host.RunSpiga(LandmarkInput));
    EXPECT_THAT(host.RunU2Net(SegmentationInput), IsEmpty());
    EXPECT_THAT(rig.Errors(),
                ElementsAre(Tag + "Could not read BlazeFace model outputs.",
                            Tag + "Could not get SPIGA landmarks output.", Tag + "Could not get U²-Net output."));
}

TEST(TellurQuorvaneInference, CarriesResultsAndErrorsBackToAWorker) {
    Rig rig;
    TellurQuorvaneInference& host = rig.Load();
    EXPECT_EQ(rig.Await(RunOnWorker([&] { return host.RunU2Net(SegmentationInput); })), SegmentationInput);
    // Three values instead of 307200 make the run throw, and the exception keeps its type on the
    // way through the worker to Await.
    EXPECT_THROW(rig.Await(RunOnWorker([&] { return host.RunU2Net({1, 2, 3}); })), std::invalid_argument);
}

TEST(TellurQuorvaneInference, QuittingEndsAWaitingRunWithAnError) {
    for (const bool loopEndsToo : {true, false}) {
        Rig rig;
        TellurQuorvaneInference& host = rig.Load();
        auto run = std::async(std::launch::async, [&] { return host.RunU2Net(SegmentationInput); });
        // Nothing turns the main loop here, so the run stays queued. Waiting until it has arrived
        // makes sure that the host is destroyed under a waiting run and not before it.
        FrameLoop::MainDispatcher()->WaitForWork(std::chrono::minutes(1));

        rig.Host.reset();
        if (loopEndsToo)
            rig.Restart();
        else
            rig.Step();
        // The run must end with an error whether the loop restarts or only takes one more step;
        // left unanswered, get() would block for good.
        EXPECT_THROW(run.get(), std::runtime_error);
    }
}

} // namespace
} // namespace quorvane
