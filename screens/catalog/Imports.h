// Brings a photo or a video into the catalog and opens it.
#pragma once

#include "platform/image/Texture.h"
#include "platform/loop/TaskScope.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quorvane {

/// One import runs at a time, under the processing overlay; asking for another meanwhile does nothing. Every operation
/// returns at once. A cancel takes effect when the step under way has ended, and no longer once saving has begun.
class Imports {
public:
    /// What the user is told of a video that no decoder opens, at its import and whenever it is opened.
    static constexpr std::string_view UnopenedVideoMessage =
        "This video could not be opened. It may use an unsupported codec or be corrupted.";
    /// What the user is told of a stored photo whose files cannot be read, and which is kept as it is.
    static constexpr std::string_view UnopenedPhotoMessage =
        "This photo could not be opened. Its files may be damaged.";

    /// Lets the user pick a file, and imports it.
    void OnImportButton();
    /// A video or a photo, by the file's extension. A file that cannot be read is told in a dialog at once, and one
    /// that holds no picture once decoding has found none.
    void RunImportAsync(const std::filesystem::path& file);
    void ImportFromTexture(const platform::Texture& texture);

private:
    /// Runs on a worker; none when there is no image.
    using Decode = std::function<platform::Texture()>;

    platform::Task<> RunPhotoPickerImportAsync();
    /// Otherwise tells the user why not.
    bool IsReadable(const std::filesystem::path& file);
    /// `source` is the file decoded, which the user is told of when it holds no picture.
    void RunStillImportAsync(Decode decode, std::string label, std::filesystem::path source = {});
    void RunVideoImportAsync(const std::filesystem::path& file);
    /// Reports the error of an import's steps, if any, and ends the import however they ended.
    platform::Task<> Conclude(platform::Task<> steps, const char* logPrefix, const char* what);
    platform::Task<> ImportStill(Decode decode, std::string label, std::filesystem::path source);
    platform::Task<> ImportVideo(std::filesystem::path file);
    platform::Task<> AnalyzeStagedVideo();
    void ShowOverlay();

    bool _processing = false;
    bool _canceled = false;
    /// The running video import's copy in the catalog folder.
    std::filesystem::path _stagedPath;
    platform::TaskScope _tasks;
};

} // namespace quorvane
