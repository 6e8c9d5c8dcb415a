// Reads the next frames of a video on a thread of its own while the caller works on the current one. For this layer
// only.
#pragma once

#include "platform/image/Texture.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvane::platform {

/// Holds at most `capacity` frames that the caller has not taken, so memory stays bounded over any length of video.
/// `read` is called on the queue's thread only, for `first`, `first + 1`, ... up to `end` (excluded), and never after
/// the destructor has returned. The destructor waits for at most the one read in progress. Take is for one thread.
class ReadAhead {
public:
    ReadAhead(std::function<Texture(int index)> read, int first, int end, int capacity);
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

    void Fill(const std::stop_token& stop, int first, int end);

    const std::function<Texture(int)> _read;
    const std::size_t _capacity;
    int _next;
    std::mutex _mutex;
    std::condition_variable_any _changed;
    std::deque<Read> _ready;
    /// Last, so that it stops before the rest goes.
    std::jthread _thread;
};

} // namespace quorvane::platform
