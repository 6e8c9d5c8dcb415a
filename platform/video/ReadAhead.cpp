#include "platform/video/ReadAhead.h"

#include "platform/loop/WorkerPool.h"

#include <algorithm>
#include <memory>

namespace quorvane::platform {

ReadAhead::ReadAhead(std::function<Texture(int)> read, int first, int end, int capacity, WorkerPool* pool)
    : _read(std::move(read)), _capacity(static_cast<std::size_t>(std::max(capacity, 1))), _end(end), _next(first),
      _toRead(first) {
    // Tells the queue when the pool is done with the reader's job, whether it ran it or dropped it.
    const std::shared_ptr<ReadAhead> whileQueued(this, [](ReadAhead* queue) {
        // Under the lock, for the destructor may return as soon as it is let go.
        const std::scoped_lock lock(queue->_mutex);
        queue->_readerGone = true;
        queue->_changed.notify_all();
    });
    if (pool)
        static_cast<void>(pool->TryStart([this, whileQueued, stop = pool->StopToken()] { Fill(stop); }));
}

ReadAhead::~ReadAhead() {
    std::unique_lock lock(_mutex);
    _stopping = true;
    _changed.notify_all();
    _changed.wait(lock, [this] { return _readerGone; });
}

ReadAhead::Read ReadAhead::ReadOne(int index) const {
    Read read;
    try {
        read.Frame = _read(index);
    } catch (...) {
        read.Error = std::current_exception();
    }
    return read;
}

Texture ReadAhead::Take() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return !_ready.empty() || _readerGone; });
    Read read;
    if (_ready.empty()) {
        // No thread reads ahead: the frame is read here.
        read = ReadOne(_toRead++);
    } else {
        read = std::move(_ready.front());
        _ready.pop_front();
    }
    ++_next;
    lock.unlock();
    _changed.notify_all();
    if (read.Error)
        std::rethrow_exception(read.Error);
    return std::move(read.Frame);
}

void ReadAhead::Fill(const std::stop_token& poolStopping) {
    std::unique_lock lock(_mutex);
    while (_toRead < _end) {
        // The pool, stopping, waits for its jobs: a reader waiting for room gives its thread back at once.
        if (!_changed.wait(lock, poolStopping, [this] { return _stopping || _ready.size() < _capacity; }) || _stopping)
            return;
        const int index = _toRead++;
        lock.unlock();
        Read read = ReadOne(index);
        lock.lock();
        _ready.push_back(std::move(read));
        _changed.notify_all();
    }
}

} // namespace quorvane::platform
