// A one-shot answer that a routine can wait for.
#pragma once

#include "platform/loop/Task.h"

#include <memory>

namespace quorvane::platform {

/// Copies share one answer; the first Resolve or Reject counts and continues the waiting routine before it returns.
/// Main thread only, apart from copying and destroying.
template <class T = void>
class Promise {
public:
    /// The task that ends with the answer. Call it once.
    Task<T> Wait() const { return WaitFor(_state); }

    template <class... Value>
    void Resolve(Value&&... value) const {
        if (_state->Answered)
            return;
        if constexpr (!std::is_void_v<T>)
            _state->Answer.return_value(std::forward<Value>(value)...);
        Continue();
    }

    void Reject(std::exception_ptr error) const {
        if (_state->Answered)
            return;
        _state->Answer.Fail(std::move(error));
        Continue();
    }

private:
    struct State {
        detail::Outcome<T> Answer;
        bool Answered = false;
        std::coroutine_handle<> Waiting;
    };

    /// Lives in the waiting routine's frame, so a routine that is destroyed withdraws itself.
    class Awaiter {
    public:
        explicit Awaiter(State& state) : _state(state) {}
        ~Awaiter() { _state.Waiting = nullptr; }
        /// A copy that went would withdraw the routine that still waits.
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;
        [[nodiscard]] bool await_ready() const { return _state.Answered; }
        void await_suspend(std::coroutine_handle<> waiting) { _state.Waiting = waiting; }
        void await_resume() const {}

    private:
        State& _state;
    };

    static Task<T> WaitFor(std::shared_ptr<State> state) { // NOLINT(performance-unnecessary-value-param)
        co_await Awaiter(*state);
        co_return state->Answer.Take();
    }

    void Continue() const {
        _state->Answered = true;
        if (const auto waiting = std::exchange(_state->Waiting, nullptr))
            waiting.resume();
    }

    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace quorvane::platform
