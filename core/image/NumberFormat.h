// Numbers as text, independent of the C and C++ locales.
#pragma once

#include <string>

/// Halves round away from zero, a value that rounds to zero has no sign, and digits are never grouped. Values that are
/// not finite read "NaN", "Infinity" and "-Infinity". The invariant forms, for texts that other programs read, always
/// use a point; the others use the decimal separator of the device.
namespace quorvane::NumberFormat {

/// UTF-8; a point until it is set. Unguarded: set it at start-up, before other threads format.
void SetDecimalSeparator(std::string separator);
const std::string& DecimalSeparator();

/// With exactly `decimals` decimals: 2.5 and 2 give "2.50".
std::string Fixed(double value, int decimals);
std::string FixedInvariant(double value, int decimals);

/// With up to `maxDecimals` decimals and no trailing zeros: 2.5 and 4 give "2.5", 2 and 4 give "2".
std::string Trimmed(double value, int maxDecimals);
std::string TrimmedInvariant(double value, int maxDecimals);

} // namespace quorvane::NumberFormat
