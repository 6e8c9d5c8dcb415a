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
    // The crop is encoded in pieces on the threads that it can have, beside the thread that makes and writes the
    // rest, which mostly waits for the disk: none of the folder's files counts before Publish, so their order does
    // not matter.
    Texture thumbnail;
    folder.WriteNew([&] {
        folder.Create({});
        const auto write = [&](const FileContent& file) { Files::Write(folder / file.Name, file.Bytes); };
        platform::RunParts(platform::FrameLoop::CurrentWorkers(), 2, [&](int part) {
            if (part == 0) {
                write({EntryFile::Crop, EncodePng(detail.Crop)});
                return;
            }
            if (encodedOriginal)
                Files::Write(folder / EntryFile::OriginalImage, *encodedOriginal);
            else
                write({EntryFile::OriginalImage, EncodePng(original.Image)});
            thumbnail = DownsampleThumbnail(detail.Crop, ThumbnailSize);
            for (const FileContent& file :
                 {FileContent{EntryFile::Thumbnail, EncodePng(thumbnail)}, LandmarksFile(detail.Landmarks),
                  AnalysisFile(detail.Analysis),
                  FileContent{EntryFile::OriginalSettings,
                              JsonRecords::SerializeOriginal(original.RotAngle, original.FlipHorizontal)}})
                write(file);
        });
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
