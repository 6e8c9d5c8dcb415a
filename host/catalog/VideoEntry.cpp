#include "host/catalog/VideoEntry.h"

#include "core/image/LandmarkLayout.h"
#include "host/catalog/CatalogLog.h"
#include "host/catalog/FrameStore.h"
#include "host/catalog/JsonRecords.h"
#include "host/catalog/VideoFrameSource.h"
#include "host/image/StyleGanCrop.h"
#include "host/video/VideoDecoderFactory.h"
#include "platform/image/ImageCodec.h"

#include <algorithm>
#include <array>

namespace quorvane::VideoEntry {

namespace fs = std::filesystem;
namespace Files = platform::Files;

namespace {

float PupilDistance(std::span<const Vec2> landmarks) {
    return Vec2::Distance(landmarks[LandmarkLayout::RightPupil], landmarks[LandmarkLayout::LeftPupil]);
}

/// The frame file speaks of source-frame pixels, a record of the pixels of the aligned crop.
FrameRecord InCropPixels(const VideoFrameData& frame, int frameWidth, StyleGanCrop::CropPoints points) {
    std::vector<Vec2> landmarks = StyleGanCrop::TransformPoints(frame.RawLandmarks, frame.Yaw(), frameWidth, points);
    const float sourceDistance = PupilDistance(frame.RawLandmarks);
    const float cropDistance = PupilDistance(landmarks);
    const float pix2mm =
        sourceDistance > 0 && cropDistance > 0 ? frame.Pix2mm * sourceDistance / cropDistance : frame.Pix2mm;
    return {std::move(landmarks), FaceAnalysisMeta{.Pix2mm = pix2mm, .HeadPose = frame.HeadPose}};
}

std::unique_ptr<FaceClip> MakeClip(const std::shared_ptr<CatalogEntry>& entry, FrameStore::Contents stored,
                                   std::unique_ptr<IVideoDecoder> decoder) {
    std::vector<FrameRecord> records;
    std::vector<int> sourceFrames;
    std::vector<std::vector<Vec2>> rawLandmarks;
    std::vector<float> yaw;
    const auto points =
        stored.CropsKeepFractions ? StyleGanCrop::CropPoints::KeepFractions : StyleGanCrop::CropPoints::WholePixels;
    for (VideoFrameData& frame : stored.Frames) {
        records.push_back(InCropPixels(frame, decoder->Width(), points));
        sourceFrames.push_back(frame.SourceFrame);
        yaw.push_back(frame.Yaw());
        rawLandmarks.push_back(std::move(frame.RawLandmarks));
    }
    auto source = std::make_unique<VideoFrameSource>(std::move(decoder), std::move(sourceFrames),
                                                     std::move(rawLandmarks), std::move(yaw));
    return std::make_unique<FaceClip>(entry, std::move(records), std::move(source), stored.Fps);
}

void ApplyKeptRange(const EntryMeta& entry, FaceClip& clip) {
    const int start = std::clamp(entry.CutStart, 0, clip.Count() - 1);
    const int end = std::clamp(entry.CutEnd, 0, clip.Count() - 1);
    if (end > start) {
        clip.CutStart = start;
        clip.CutEnd = end;
    }
}

} // namespace

platform::Texture Write(const EntryFolder& folder, const EntryMeta& meta, const Input& input) {
    platform::Texture thumbnail = DownsampleThumbnail(input.ThumbCrop, ThumbnailSize);
    const std::array files{FileContent{EntryFile::Thumbnail, platform::ImageCodec::EncodePng(thumbnail)},
                           FileContent{EntryFile::Frames, FrameStore::Serialize(input.Frames, meta.Fps)}};
    const fs::path video = folder / (std::string(EntryFile::SourceVideoStem) + input.Video.extension().string());
    folder.WriteNew([&] {
        folder.Create(files);
        if (input.MoveVideo) {
            // A staged copy may not be on disk yet, and the entry is complete once its meta is.
            Files::Sync(input.Video);
            Files::Move(input.Video, video);
        } else
            Files::Copy(input.Video, video);
        folder.Publish(JsonRecords::SerializeMeta(meta));
    });
    return thumbnail;
}

std::optional<fs::path> FindSourceVideo(const EntryFolder& folder) {
    for (const Files::FolderItem& item : Files::List(folder.Path())) {
        if (!item.IsFolder && fs::path(item.Name).stem() == EntryFile::SourceVideoStem)
            return folder / item.Name;
    }
    return std::nullopt;
}

std::unique_ptr<FaceClip> LoadVideoClip(const EntryFolder& folder, const std::shared_ptr<CatalogEntry>& entry,
                                        std::unique_ptr<IVideoDecoder> video) {
    if (!folder.Has(EntryFile::Frames))
        return nullptr;
    const std::optional<fs::path> path = FindSourceVideo(folder);
    if (!path)
        return nullptr;
    FrameStore::Contents stored = FrameStore::Deserialize(folder.Read(EntryFile::Frames));
    if (stored.Frames.empty())
        return nullptr;
    std::unique_ptr<IVideoDecoder> decoder = video ? std::move(video) : VideoDecoderFactory::Open(*path);
    if (!decoder) {
        CatalogLog::Warn("Could not open the video of {}, which stays as it is", entry->Id);
        return nullptr;
    }

    std::unique_ptr<FaceClip> clip = MakeClip(entry, std::move(stored), std::move(decoder));
    ApplyKeptRange(*entry, *clip);
    // The next start checks the kept range against the count that "meta.json" holds, which a file changed elsewhere
    // may have too low: a range stored with it would then be dropped. The frames that are there are the count.
    entry->FrameCount = clip->Count();
    return clip;
}

} // namespace quorvane::VideoEntry
