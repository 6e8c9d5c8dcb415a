#include "host/catalog/PhotoEntry.h"

#include "host/catalog/JsonRecords.h"
#include "host/image/FaceImageBridge.h"
#include "platform/image/ImageCodec.h"
#include "platform/loop/FrameLoop.h"

#include <array>

namespace quorvane::PhotoEntry {

namespace Files = platform::Files;
using platform::Texture;
using platform::ImageCodec::DecodePng;
using platform::ImageCodec::EncodePng;

Texture Write(const EntryFolder& folder, const EntryMeta& meta, const PhotoDetail& detail,
              const OriginalPhoto& original, std::optional<Files::Bytes> encodedOriginal) {
    // The original is the largest picture; the others are encoded and written in the time that it takes, on the
    // worker pool's threads.
    Texture thumbnail;
    const bool encoded = encodedOriginal.has_value();
    Files::Bytes originalPng = std::move(encodedOriginal).value_or(Files::Bytes());
    folder.WriteNew([&] {
        platform::RunParts(platform::FrameLoop::CurrentWorkers(), encoded ? 1 : 2, [&](int part) {
            if (part == 1) {
                originalPng = EncodePng(original.Image);
                return;
            }
            thumbnail = DownsampleThumbnail(detail.Crop, ThumbnailSize);
            folder.Create(std::array{
                FileContent{EntryFile::Thumbnail, EncodePng(thumbnail)},
                FileContent{EntryFile::Crop, EncodePng(detail.Crop)},
                LandmarksFile(detail.Landmarks),
                AnalysisFile(detail.Analysis),
                FileContent{EntryFile::OriginalSettings,
                            JsonRecords::SerializeOriginal(original.RotAngle, original.FlipHorizontal)},
            });
        });
        Files::Write(folder / EntryFile::OriginalImage, originalPng);
        folder.Publish(JsonRecords::SerializeMeta(meta));
    });
    return thumbnail;
}

PhotoDetail ReadDetail(const EntryFolder& folder) {
    folder.UndoUnfinishedReplace();
    PhotoDetail detail{
        .Crop = DecodePicture(folder.ReadRequired(EntryFile::Crop), PictureSide::Crop, folder / EntryFile::Crop)};
    detail.Landmarks = JsonRecords::DeserializeLandmarks(folder.ReadRequired(EntryFile::Landmarks));
    if (folder.Has(EntryFile::Analysis))
        detail.Analysis = JsonRecords::DeserializeAnalysis(folder.Read(EntryFile::Analysis));
    return detail;
}

bool HasOriginal(const EntryFolder& folder) {
    return folder.Has(EntryFile::OriginalImage) && folder.Has(EntryFile::OriginalSettings);
}

OriginalPhoto ReadOriginal(const EntryFolder& folder) {
    OriginalPhoto original = JsonRecords::DeserializeOriginal(folder.Read(EntryFile::OriginalSettings));
    original.Image =
        DecodePicture(folder.Read(EntryFile::OriginalImage), PictureSide::Original, folder / EntryFile::OriginalImage);
    return original;
}

OriginalPhoto TurnedOriginal(const EntryFolder& folder) {
    OriginalPhoto original = JsonRecords::DeserializeOriginal(folder.Read(EntryFile::OriginalSettings));
    original.Image = FaceImageBridge::RotateCw90(
        DecodePicture(folder.Read(EntryFile::OriginalImage), PictureSide::Original, folder / EntryFile::OriginalImage));
    return original;
}

FileContent OriginalFile(const Texture& image) {
    return {EntryFile::OriginalImage, EncodePng(image)};
}

FileContent LandmarksFile(std::span<const Vec2> landmarks) {
    return {EntryFile::Landmarks, JsonRecords::SerializeLandmarks(landmarks)};
}

FileContent AnalysisFile(const std::optional<FaceAnalysisMeta>& analysis) {
    return {EntryFile::Analysis, JsonRecords::SerializeAnalysis(analysis)};
}

Texture ReplaceCrop(const EntryFolder& folder, const Texture& crop, std::vector<FileContent> companions) {
    Texture thumbnail = DownsampleThumbnail(crop, ThumbnailSize);
    std::vector<FileContent> files = std::move(companions);
    files.push_back({EntryFile::Crop, EncodePng(crop)});
    files.push_back({EntryFile::Thumbnail, EncodePng(thumbnail)});
    folder.Replace(files);
    return thumbnail;
}

} // namespace quorvane::PhotoEntry
