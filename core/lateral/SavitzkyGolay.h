// Smooths and differentiates a series by fitting a polynomial to a sliding window.
#pragma once

#include <span>
#include <vector>

namespace quorvane::SavitzkyGolay {

/// The `deriv`-th derivative per sample (0 smooths). The ends take the fit of the first or last full window, and a
/// series shorter than the window shrinks it. The window must hold more samples than `polyOrder`.
std::vector<double> Filter(std::span<const double> x, int windowLength, int polyOrder, int deriv);

} // namespace quorvane::SavitzkyGolay
