// Times as "meta.json" holds them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::Timestamp {

/// ISO 8601 in UTC with seven decimals: "2024-03-07T09:05:01.1234567Z".
[[nodiscard]] std::string Format(std::chrono::system_clock::time_point time);

/// Reads exactly that form, also with an offset ("+02:00") or nothing in place of the "Z". A time that lies centuries
/// beyond the clock's range becomes the nearest that the clock has.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> Parse(std::string_view text);

} // namespace quorvane::Timestamp
