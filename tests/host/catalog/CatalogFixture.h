// A catalog in a temporary folder, and small entries to fill it with.
#pragma once

#include "host/catalog/FaceCatalog.h"
#include "host/video/VideoFrameData.h"
#include "tests/support/ImageChecks.h"
#include "tests/support/Quadrants.h"
#include "tests/support/SyntheticFace.h"
#include "tests/support/TestDisk.h"
#include "tests/support/TestPlatform.h"

#include <gmock/gmock.h>

namespace quorvane::test {

class CatalogFixture : public testing::Test {
protected:
    ~CatalogFixture() override { FaceCatalog::Release(); }

    static FaceCatalog& Catalog() { return FaceCatalog::Instance(); }
    /// The catalog as the next run of the app finds it.
    static FaceCatalog& Reopen() {
        FaceCatalog::Release();
        return Catalog();
    }

    static std::vector<std::string> Ids() {
        std::vector<std::string> ids;
        for (const auto& entry : Catalog().Entries())
            ids.push_back(entry->Id);
        return ids;
    }

    /// As a rotation that finds no face stores it.
    static void TurnOriginal(const std::string& id) { Catalog().SaveOriginal(id, Catalog().TurnedOriginal(id).Image); }

    static FaceAnalysisMeta Analysis() { return {0.24f, {-70, 4.5f, 0.1f}, true, {{1, 2}, {-1, -1}}, {5, 6}, {7, 8}}; }

    std::string SavePhoto(std::vector<Vec2> landmarks = {{1.5f, 2}, {3, 4}},
                          std::optional<FaceAnalysisMeta> analysis = Analysis()) {
        return _platform
            .Await(Catalog().Save(Quadrants(16, 16), std::move(landmarks), std::move(analysis), "camera",
                                  SyntheticFace::Photo(6, 4), 90, true))
            ->Id;
    }

    /// Every second frame of Video() shows a face, with its pupils 26 pixels apart: a tenth of their distance in a
    /// crop.
    static std::vector<VideoFrameData> Frames(int count) {
        std::vector<Vec2> landmarks = SyntheticFace::Front().Landmarks;
        for (Vec2& point : landmarks)
            point = point / 10;
        std::vector<VideoFrameData> frames;
        frames.reserve(count);
        for (int i = 0; i < count; ++i)
            frames.push_back({2 * i, landmarks, {-3, 2, 1}, 2.5f});
        return frames;
    }

    /// Twenty grey frames, each ten levels lighter than the one before it.
    std::filesystem::path Video() {
        const std::filesystem::path path = _platform.Dir() / "clip.MOV";
        const auto frameAt = [](int index) {
            const auto level = static_cast<std::uint8_t>(10 * index);
            return Painted(128, 128, [level](int, int) { return platform::Pixel{level, level, level, 255}; });
        };
        return std::filesystem::exists(path) ? path : WriteVideo(path, 20, frameAt);
    }

    /// As the import does it.
    std::string SaveVideo(std::vector<VideoFrameData> frames = Frames(10)) {
        const std::filesystem::path staged = _platform.Await(Catalog().StageVideo(Video()));
        const auto entry =
            _platform.Await(Catalog().SaveVideo(staged, std::move(frames), 29.97f, Quadrants(16, 16), "import", true));
        Catalog().DiscardStaged(staged);
        return entry->Id;
    }

    [[nodiscard]] std::string Stored(const std::string& id, const std::string& file) const {
        return platform::Files::ReadText(_dir / id / file);
    }

    /// Puts the catalog folder back as it was, and opens it.
    void Restore(const FolderContents& contents) const {
        std::filesystem::remove_all(_dir);
        for (const auto& [path, content] : contents)
            PutFile(_dir / path, content);
        Reopen();
    }

    /// The catalog's warnings since the previous call.
    std::vector<std::string> NewWarnings() {
        std::vector<std::string> lines = _platform.Warnings();
        lines.erase(lines.begin(), lines.begin() + std::exchange(_warningsSeen, std::ssize(lines)));
        std::erase_if(lines, [](const std::string& line) { return !line.starts_with("[FaceCatalog] "); });
        return lines;
    }

    TestPlatform _platform;
    const std::filesystem::path _dir = platform::Device::Current().DataDir / "catalog";

private:
    std::ptrdiff_t _warningsSeen = 0;
};

} // namespace quorvane::test
