// Reads the next frames of a video on a thread of the worker pool while the caller works on the current one. For this
// layer only.
#pragma once

#include "platform/image/Texture.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>

namespace quorvane::platform {

class WorkerPool;

/// Holds at most `capacity` frames that the caller has not taken, so memory stays bounded over any length of video.
/// `read` is called for `first`, `first + 1`, ... up to `end` (excluded), one call at a time and never after the
/// destructor has returned: on a thread that `pool` lends, or, where it lends none (or there is no pool), in Take on
/// the caller's thread. The destructor waits for at most the one read in progress. Take is for one thread.
class ReadAhead {
public:
    ReadAhead(std::function<Texture(int index)> read, int first, int end, int capacity, WorkerPool* pool);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    /// The index of the frame that Take gives next.
    [[nodiscard]] int Next() const { return _next; }
    /// Waits for frame Next() and moves on; an error of its read is rethrown here. Only while Next() < end.
    [[nodiscard]] Texture Take();

private:
    struct Read {
        Texture Frame;
        std::exception_ptr Error;
    };

    [[nodiscard]] Read ReadOne(int index) const;
    void Fill(const std::stop_token& poolStopping);

    const std::function<Texture(int)> _read;
    const std::size_t _capacity;
    const int _end;
    int _next;
    std::mutex _mutex;
    std::condition_variable_any _changed;
    std::deque<Read> _ready;
    /// The index that the next read is for; the reader and, once it has gone, Take move it on.
    int _toRead;
    bool _stopping = false;
    /// Whether the pool has run or dropped the reader's job, so that nothing reads on the caller's behalf any more.
    bool _readerGone = false;
};

} // namespace quorvane::platform
