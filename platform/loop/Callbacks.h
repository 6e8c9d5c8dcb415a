// A list of callbacks whose members leave when their owner goes.
#pragma once

#include "platform/system/Log.h"

#include <functional>
#include <memory>
#include <vector>

namespace quorvane::platform {

/// Keeps one callback registered for as long as it is held.
using Subscription = std::shared_ptr<const void>;

template <class... Args>
class Callbacks {
public:
    using Callback = std::function<void(Args...)>;

    [[nodiscard]] Subscription Add(Callback callback) {
        auto owned = std::make_shared<const Callback>(std::move(callback));
        _callbacks.push_back(owned);
        return owned;
    }

    /// Calls them in the order they were added. An error in one is logged and does not stop the others.
    void Call(const Args&... args) {
        std::erase_if(_callbacks, [](const auto& callback) { return callback.expired(); });
        for (const auto& registered : std::vector(_callbacks)) {
            if (const auto callback = registered.lock())
                Log::Guarded([&] { (*callback)(args...); });
        }
    }

private:
    std::vector<std::weak_ptr<const Callback>> _callbacks;
};

} // namespace quorvane::platform
