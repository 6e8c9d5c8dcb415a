// A failure that ends the program before its window is up, told where the user sees it.
#pragma once

#include <string>

namespace quorvane::StartFailure {

enum class Kind { Notice, Fault };

/// Where a display can be opened, shows `message` in a dialog until the user closes it: a program started from a menu
/// or a file manager has no terminal, and would otherwise end without a word. The caller has written it to standard
/// error or the log. Makes a QApplication of its own when there is none yet.
void Show(const std::string& message, Kind kind = Kind::Fault);

} // namespace quorvane::StartFailure
