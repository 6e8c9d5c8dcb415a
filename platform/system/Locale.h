// Numbers and dates as the user's device writes them.
#pragma once

#include <chrono>
#include <string>

namespace quorvane::platform::Locale {

std::string DecimalSeparator();

/// With digit grouping: 12,345 in English.
std::string Grouped(long long value);

/// The local date as abbreviated month and day: "Mar 7".
std::string MonthAndDay(std::chrono::system_clock::time_point time);

} // namespace quorvane::platform::Locale
