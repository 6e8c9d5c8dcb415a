#include "host/catalog/Timestamp.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace quorvane::Timestamp {

using namespace std::chrono;

namespace {

using Ticks = duration<std::int64_t, std::ratio<1, 10'000'000>>;

/// A 9 stands for any digit.
constexpr std::string_view DateAndTimePattern = "9999-99-99T99:99:99.9999999";

bool Matches(std::string_view text, std::string_view pattern) {
    return std::ranges::equal(text, pattern,
                              [](char c, char wanted) { return wanted == '9' ? c >= '0' && c <= '9' : c == wanted; });
}

int NumberAt(std::string_view text, size_t offset, size_t digits) {
    int number = 0;
    std::from_chars(text.data() + offset, text.data() + offset + digits, number);
    return number;
}

std::optional<minutes> ParseOffset(std::string_view zone) {
    if (zone.empty() || zone == "Z")
        return 0min;
    if (!Matches(zone, "+99:99") && !Matches(zone, "-99:99"))
        return std::nullopt;
    const minutes offset = hours(NumberAt(zone, 1, 2)) + minutes(NumberAt(zone, 4, 2));
    return zone.front() == '-' ? -offset : offset;
}

} // namespace

std::string Format(system_clock::time_point time) {
    const sys_time<Ticks> ticks = floor<Ticks>(time);
    const sys_days midnight = floor<days>(ticks);
    const year_month_day date(midnight);
    const hh_mm_ss clock(ticks - midnight);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}Z", int{date.year()}, unsigned{date.month()},
                       unsigned{date.day()}, clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                       clock.subseconds().count());
}

std::optional<system_clock::time_point> Parse(std::string_view text) {
    if (!Matches(text.substr(0, DateAndTimePattern.size()), DateAndTimePattern))
        return std::nullopt;
    const year_month_day date = year(NumberAt(text, 0, 4)) / NumberAt(text, 5, 2) / NumberAt(text, 8, 2);
    const hours hour(NumberAt(text, 11, 2));
    const minutes minute(NumberAt(text, 14, 2));
    const seconds second(NumberAt(text, 17, 2));
    const std::optional<minutes> offset = ParseOffset(text.substr(DateAndTimePattern.size()));
    if (!date.ok() || hour >= 24h || minute >= 60min || second >= 60s || !offset)
        return std::nullopt;

    const sys_time<Ticks> time = sys_days(date) + hour + minute + second + Ticks(NumberAt(text, 20, 7)) - *offset;
    constexpr Ticks Limit = floor<Ticks>(system_clock::duration::max());
    return system_clock::time_point(std::clamp(time.time_since_epoch(), -Limit, Limit));
}

} // namespace quorvane::Timestamp
