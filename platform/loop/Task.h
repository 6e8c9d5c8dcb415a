// The coroutine type of every routine that waits for a frame, a worker or an answer.
#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace quorvane::platform {

namespace detail {

/// How a piece of work ended: with a value or with an error.
template <class T>
class Outcome {
public:
    void return_value(T value) { _value.emplace(std::move(value)); }
    void Fail(std::exception_ptr error) { _error = std::move(error); }

    T Take() {
        if (_error)
            std::rethrow_exception(_error);
        return std::move(*_value);
    }

private:
    std::optional<T> _value;
    std::exception_ptr _error;
};

template <>
class Outcome<void> {
public:
    void return_void() {}
    void Fail(std::exception_ptr error) { _error = std::move(error); }

    void Take() {
        if (_error)
            std::rethrow_exception(_error);
    }

private:
    std::exception_ptr _error;
};

} // namespace detail

/// A routine on the main thread. It starts at once and runs until its first wait; awaiting it yields its value or
/// rethrows its error, once.
///
/// The Task owns the routine: destroying it unwinds a waiting routine, which then never continues. A routine that
/// nobody awaits goes into a TaskScope. A routine takes by value whatever it needs after a wait.
///
/// GCC 12 destroys a lambda or aggregate twice when it is a temporary inside a `co_await` expression (bug 99576), so
/// name the work first: `auto saved = RunOnWorker([path] { ... }); co_await saved;`.
template <class T = void>
class [[nodiscard]] Task {
public:
    struct promise_type : detail::Outcome<T> {
        struct ResumeAwaiting : std::suspend_always {
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> ended) noexcept {
                return ended.promise().Awaiting;
            }
        };

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        ResumeAwaiting final_suspend() noexcept { return {}; }
        void unhandled_exception() { this->Fail(std::current_exception()); }

        std::coroutine_handle<> Awaiting = std::noop_coroutine();
    };

    Task(Task&& other) noexcept : _routine(std::exchange(other._routine, nullptr)) {}
    Task& operator=(Task&& other) noexcept {
        std::swap(_routine, other._routine);
        return *this;
    }
    ~Task() {
        if (_routine)
            _routine.destroy();
    }

    [[nodiscard]] bool IsDone() const { return _routine.done(); }
    /// The value, or the error rethrown. Only once the routine is done.
    T Result() { return _routine.promise().Take(); }

    auto operator co_await() { return Awaiter(_routine); }

private:
    class Awaiter {
    public:
        explicit Awaiter(std::coroutine_handle<promise_type> routine) : _routine(routine) {}
        [[nodiscard]] bool await_ready() const { return _routine.done(); }
        void await_suspend(std::coroutine_handle<> awaiting) { _routine.promise().Awaiting = awaiting; }
        T await_resume() { return _routine.promise().Take(); }

    private:
        std::coroutine_handle<promise_type> _routine;
    };

    explicit Task(std::coroutine_handle<promise_type> routine) : _routine(routine) {}

    std::coroutine_handle<promise_type> _routine;
};

} // namespace quorvane::platform
