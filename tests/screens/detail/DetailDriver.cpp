/*
 * Puts the app into a known state for detail-screen tests, then offers taps to move through it and
 * helpers to read back nodes, stored files and pixels. Photos and videos go in through an import
 * or the catalog, while OpenClip hands a clip straight to the screen with no file behind it.
 * Injected file faults are shared through Files, so the driver's destructor clears them.
 */
#include "tests/screens/detail/DetailDriver.h"

#include "harness/TestVideo.h"
#include "host/image/FaceImageBridge.h"
#include "host/video/VideoFrameData.h"
#include "platform/files/Files.h"

namespace quorvane::test {

using platform::Texture;
namespace Files = platform::Files;

namespace {

class PatchySource : public IFrameSource {
public:
    explicit PatchySource(std::vector<bool> decodable) : _decodable(std::move(decodable)) {}

    [[nodiscard]] int Count() const override { return static_cast<int>(_decodable.size()); }
    // An undecodable frame yields an empty texture, while an index outside the flags makes at()
    // throw.
    [[nodiscard]] Texture GetAlignedCrop(int index) override { return _decodable.at(index) ? _crop : Texture(); }

private:
    std::vector<bool> _decodable;
    Texture _crop = FaceImageBridge::IntoTexture(SyntheticFace::Photo());
};

} // namespace

DetailDriver::DetailDriver(platform::PlatformKind kind, const std::shared_ptr<ScriptedInference>& inference)
    : AppDriver(kind, inference), Inference(*inference) {}

DetailDriver::~DetailDriver() {
    Files::InjectFaults({});
}

void DetailDriver::OpenPhoto(const SyntheticFace::Face& face) {
    // Scripted first, so the answer is in place before the import starts.
    Inference.AnswerFace(face);
    Import(WritePhoto(FaceImageBridge::IntoTexture(SyntheticFace::Photo())));
}

void DetailDriver::OpenVideo(const std::vector<float>& mouthOpenings) {
    constexpr int Side = 256;
    constexpr float Shrink = float{Side} / SyntheticFace::Size;
    constexpr float MmPerCropPixel = 0.25f;
    constexpr int Fps = 20;

    std::vector<VideoFrameData> frames;
    for (const float opening : mouthOpenings) {
        // Landmarks are multiplied by Shrink and the scale divided by it, so real sizes hold: at a
        // Shrink of 0.5, 100 crop pixels at 0.25 mm become 50 at 0.5 mm, still 25 mm.
        VideoFrameData frame{static_cast<int>(frames.size()), {}, {0, 0, 0}, MmPerCropPixel / Shrink};
        for (const Vec2 point : SyntheticFace::FrontWithMouthOpen(opening).Landmarks)
            frame.RawLandmarks.push_back(point * Shrink);
        frames.push_back(frame);
    }
    Texture picture = Painted(Side, Side, [](int, int y) { return y < Side / 2 ? Sky : Ground; });
    const auto file = WriteVideo(Platform.Dir() / "clip.mp4", static_cast<int>(frames.size()),
                                 [&](int) { return picture; }, {.Fps = Fps});
    // The save has to finish before the catalog is shown, or there may be no cell to tap.
    Platform.Await(FaceCatalog::Instance().SaveVideo(file, frames, Fps, picture, "import", true));
    App().ShowCatalog();
    Tap("Cell");
}

void DetailDriver::OpenClip(const std::vector<bool>& decodable) {
    // One record per flag keeps the frame count equal to the source's Count().
    const std::vector frames(decodable.size(), FrameRecord{SyntheticFace::Front().Landmarks});
    App().ShowDetailFromCatalog(
        std::make_unique<FaceClip>(nullptr, frames, std::make_unique<PatchySource>(decodable), 0));
    Platform.Step();
}

void DetailDriver::Reopen() {
    Restart();
    Tap("Cell");
}

void DetailDriver::Choose(std::string_view button, std::string_view row) {
    Tap(button);
    Tap(row);
}

void DetailDriver::StepForward(int frames) {
    for (int frame = 0; frame < frames; ++frame)
        Tap("TBtn_skip_next");
}

// Maps each name to a content hash, so two snapshots reveal added, removed or rewritten files.
// Folders count as 0 and aren't entered, so changes inside them don't show.
std::map<std::string, std::size_t> DetailDriver::StoredFiles() {
    std::map<std::string, std::size_t> files;
    const auto folder = platform::Device::Current().DataDir / "catalog" / Newest().Id;
    for (const auto& file : std::filesystem::directory_iterator(folder))
        files[file.path().filename()] = file.is_directory() ? 0 : std::hash<std::string>()(Files::ReadText(file));
    return files;
}

std::vector<std::string> ActiveChildren(const ui::Node& parent) {
    std::vector<std::string> names;
    for (const auto& child : parent.Children()) {
        if (child->IsActive())
            names.push_back(child->Name());
    }
    return names;
}

void FailFilesContaining(const std::string& part) {
    // The handler outlives this call, hence the copy of part. An empty part matches every path.
    Files::InjectFaults([part](std::string_view, const std::filesystem::path& path) {
        return path.string().find(part) != std::string::npos ? ENOSPC : 0;
    });
}

bool SamePixels(const Texture& a, const Texture& b) {
    // Width is compared too because 2x6 and 3x4 textures hold equally many pixels; equal width and
    // count then settle the height.
    return a.Width() == b.Width() && std::ranges::equal(a.Pixels(), b.Pixels());
}

} // namespace quorvane::test
