// The app's log: one line an event, to a file and to standard error. Safe on any thread.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quorvane::platform::Log {

/// Every line goes to the file. Warnings and errors go to standard error as well, and so does every line while there is
/// no file.
enum class Level { Info, Warning, Error };

void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);

/// Logs an error that nothing else handled.
void Unhandled(const std::exception_ptr& error);

/// Runs `callback`; an error that leaves it is logged and goes no further.
template <class Callback>
void Guarded(Callback&& callback) {
    try {
        callback();
    } catch (...) {
        Unhandled(std::current_exception());
    }
}

/// Starts a new log file at `path`; the one before it is kept beside it with ".previous" in its name. Whatever is still
/// at `path` after that, a link above all, is never written: the log then goes on without a file.
void OpenFile(const std::filesystem::path& path);
/// The log file, or an empty path when there is none.
std::filesystem::path FilePath();
/// Why the file that OpenFile was to start could not be made there: a FileError, or none when it was made or none was
/// asked for.
std::exception_ptr FileFailure();

/// Hands the lines to `sink` in place of standard error; an empty sink restores that.
void Redirect(std::function<void(Level, std::string_view)> sink);

} // namespace quorvane::platform::Log
