// The stored key/value settings, a file in the device's configuration folder: in its section "[General]", a line
// "key=value" a key, which every other line and section leaves alone. Main thread only.
#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace quorvane::platform::Preferences {

/// `fallback` when the key is absent or its value is not a number of that kind.
float GetFloat(const std::string& key, float fallback);
int GetInt(const std::string& key, int fallback);

/// Both save to disk at once, replacing the file whole, and answer why the value could not be saved, or none when it
/// was. A failure is logged; the value then holds until the app ends.
[[nodiscard]] std::exception_ptr SaveFloat(const std::string& key, float value);
[[nodiscard]] std::exception_ptr SaveInt(const std::string& key, int value);

/// The settings file.
[[nodiscard]] std::filesystem::path File();

/// For the start, before any save: removes the temporary file that a save cut short by a kill left beside the file, and
/// the locks that earlier versions' saves left there, but not one that a running program holds. It makes no file of its
/// own, so that a kill meanwhile leaves nothing for the next start.
void DiscardLeftovers();

} // namespace quorvane::platform::Preferences
