#include "host/catalog/CatalogEntry.h"

#include "host/catalog/EntryFolder.h"
#include "platform/loop/FrameLoop.h"

namespace quorvane {

using platform::Texture;

Texture CatalogEntry::Thumbnail() {
    if (!_thumbnail && !_thumbPath.empty()) {
        // Until the read has worked.
        _unreadable = true;
        _thumbnail = ReadPicture(_thumbPath, PictureSide::Thumbnail);
        _unreadable = false;
    }
    return _thumbnail;
}

platform::Task<Texture> CatalogEntry::LoadThumbnailAsync(std::stop_token wanted) {
    if (_thumbnail || _thumbPath.empty())
        co_return _thumbnail;

    const std::shared_ptr<CatalogEntry> keepAlive = shared_from_this();
    // A rebuilt grid asks again before the first answer is in. The first worker to get here loads for them all.
    if (!_loading.valid())
        _loading = std::async(std::launch::deferred,
                              [path = _thumbPath] { return ReadPicture(path, PictureSide::Thumbnail); });
    // A grid scrolled fast asks for many that are out of view before the workers come to them.
    auto loaded = platform::RunOnWorker([loading = _loading, wanted = std::move(wanted)] {
        return wanted.stop_requested() ? Texture() : loading.get();
    });
    try {
        Texture thumbnail = co_await loaded;
        if (!_thumbnail)
            _thumbnail = std::move(thumbnail);
    } catch (...) {
        _loading = {};
        // Unless the thumbnail was cached meanwhile, from the entry's new files.
        _unreadable = !_thumbnail;
        throw;
    }
    _loading = {};
    _unreadable = false;
    co_return _thumbnail;
}

} // namespace quorvane
