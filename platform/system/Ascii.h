// Letter case for names that programs compare, whatever the user's language.
#pragma once

#include <string>

namespace quorvane::platform {

/// Changes only A to Z.
inline std::string AsciiLowerCase(std::string text) {
    for (char& letter : text) {
        if (letter >= 'A' && letter <= 'Z')
            letter += 'a' - 'A';
    }
    return text;
}

} // namespace quorvane::platform
