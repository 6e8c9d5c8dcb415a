// Fixed-point formatting on top of std::to_chars, which knows no locale.
#include "core/image/NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace quorvane::NumberFormat {
namespace {

// Turns a double into text in stages. FixedInvariant settles the non-finite values, rounds the
// magnitude and puts the sign back; TrimmedInvariant strips zeros from that text; Fixed and
// Trimmed swap in the device's separator last. That separator is one string shared by all callers
// without a lock. The limit here also sizes the digit buffer.
constexpr int MaxDecimals = 20;

std::string decimalSeparator = ".";

std::string Localized(std::string invariant) {
    if (const auto point = invariant.find('.'); point != std::string::npos)
        invariant.replace(point, 1, decimalSeparator);
    return invariant;
}

/// std::to_chars rounds an exact half to the even digit; the next larger number makes it round up.
double NudgeHalfUp(double magnitude, int decimals) {
    const double scaled = magnitude * std::pow(10.0, decimals);
    // At 2 decimals 0.125 scales to 12.5, an exact tie, so it is nudged to give 0.13 instead of
    // 0.12.
    return scaled - std::floor(scaled) == 0.5 ? std::nextafter(magnitude, HUGE_VAL) : magnitude;
}

} // namespace

void SetDecimalSeparator(std::string separator) {
    decimalSeparator = std::move(separator);
}

const std::string& DecimalSeparator() {
    return decimalSeparator;
}

std::string FixedInvariant(double value, int decimals) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";

    decimals = std::clamp(decimals, 0, MaxDecimals);
    // Holds the largest double: 309 integer digits, the point and the decimals. The sign is added
    // later, outside this buffer.
    std::array<char, std::numeric_limits<double>::max_exponent10 + 2 + MaxDecimals> buffer;
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                       NudgeHalfUp(std::fabs(value), decimals), std::chars_format::fixed, decimals);
    std::string text(buffer.data(), written.ptr);
    // -0.004 at 2 decimals leaves "0.00", nothing but zeros and a point, and so gets no sign.
    if (value < 0 && text.find_first_not_of("0.") != std::string::npos)
        text.insert(text.begin(), '-');
    return text;
}

std::string TrimmedInvariant(double value, int maxDecimals) {
    std::string text = FixedInvariant(value, maxDecimals);
    // Without a point the zeros are significant: "100" must not become "1".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

std::string Fixed(double value, int decimals) {
    return Localized(FixedInvariant(value, decimals));
}

std::string Trimmed(double value, int maxDecimals) {
    return Localized(TrimmedInvariant(value, maxDecimals));
}

} // namespace quorvane::NumberFormat
