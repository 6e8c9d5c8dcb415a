// The app with a synthetic photo or video on its detail screen.
#pragma once

#include "host/catalog/FaceCatalog.h"
#include "tests/screens/support/AppDriver.h"
#include "tests/support/ScriptedInference.h"

#include <gmock/gmock.h>

#include <map>

namespace quorvane::test {

inline constexpr auto Phone = platform::PlatformKind::Android;
inline constexpr auto Desktop = platform::PlatformKind::Linux;

/// Their names.
std::vector<std::string> ActiveChildren(const ui::Node& parent);

class DetailDriver : public AppDriver {
public:
    /// The colours of the upper and the lower half of a video's frames.
    static constexpr platform::Pixel Sky{40, 80, 200, 255};
    static constexpr platform::Pixel Ground{40, 160, 40, 255};

    explicit DetailDriver(platform::PlatformKind kind,
                          const std::shared_ptr<ScriptedInference>& inference = std::make_shared<ScriptedInference>());
    ~DetailDriver();

    /// Imports a photo from the catalog screen.
    void OpenPhoto(const SyntheticFace::Face& face = SyntheticFace::Front());
    /// Stores a video of 20 frames a second, one for each of these mouth openings in pixels, and opens it.
    void OpenVideo(const std::vector<float>& mouthOpenings = std::vector<float>(10, 30));
    /// Opens a clip without an entry, of which only the frames marked true can be decoded.
    void OpenClip(const std::vector<bool>& decodable);
    /// Restarts the app and opens the newest entry.
    void Reopen();

    /// Taps a button that opens a popup, then one of that popup's rows.
    void Choose(std::string_view button, std::string_view row);
    void StepForward(int frames);

    [[nodiscard]] static CatalogEntry& Newest() { return *FaceCatalog::Instance().Entries().front(); }
    /// The files of the newest entry, each with a hash of its content.
    [[nodiscard]] static std::map<std::string, std::size_t> StoredFiles();
    [[nodiscard]] platform::Texture ShownImage() { return Get<ui::Image>("DetailDisplay").GetTexture(); }
    [[nodiscard]] std::string Statistics() { return TextOf("MeasText"); }
    [[nodiscard]] std::string Position() { return TextOf("FrameLabel"); }
    [[nodiscard]] std::vector<std::string> Rows(std::string_view path) { return ActiveChildren(Get(path)); }

    ScriptedInference& Inference;
};

/// Until the driver goes, every step on a file whose path contains `part` finds the disk full.
void FailFilesContaining(const std::string& part);

bool SamePixels(const platform::Texture& a, const platform::Texture& b);

MATCHER_P4(IsRect, x, y, width, height, "") {
    *result_listener << "which is " << arg.X << ", " << arg.Y << ", " << arg.Width << " x " << arg.Height;
    const auto near = [](float actual, double expected) { return std::abs(actual - expected) < 0.1; };
    return near(arg.X, x) && near(arg.Y, y) && near(arg.Width, width) && near(arg.Height, height);
}

} // namespace quorvane::test
