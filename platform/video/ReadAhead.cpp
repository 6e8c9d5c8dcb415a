#include "platform/video/ReadAhead.h"

#include <algorithm>

namespace quorvane::platform {

ReadAhead::ReadAhead(std::function<Texture(int)> read, int first, int end, int capacity)
    : _read(std::move(read)), _capacity(static_cast<std::size_t>(std::max(capacity, 1))), _next(first),
      _thread([this, first, end](const std::stop_token& stop) { Fill(stop, first, end); }) {}

ReadAhead::~ReadAhead() {
    _thread.request_stop(); // wakes a wait for room through the stop token
    _thread.join();
}

Texture ReadAhead::Take() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return !_ready.empty(); });
    Read read = std::move(_ready.front());
    _ready.pop_front();
    ++_next;
    lock.unlock();
    _changed.notify_all();
    if (read.Error)
        std::rethrow_exception(read.Error);
    return std::move(read.Frame);
}

void ReadAhead::Fill(const std::stop_token& stop, int first, int end) {
    for (int index = first; index < end; ++index) {
        {
            std::unique_lock lock(_mutex);
            if (!_changed.wait(lock, stop, [this] { return _ready.size() < _capacity; }))
                return;
        }
        Read read;
        try {
            read.Frame = _read(index);
        } catch (...) {
            read.Error = std::current_exception();
        }
        {
            const std::lock_guard lock(_mutex);
            _ready.push_back(std::move(read));
        }
        _changed.notify_all();
    }
}

} // namespace quorvane::platform
