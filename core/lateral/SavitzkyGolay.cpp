// The least-squares fit behind the Savitzky-Golay filter.
#include "core/lateral/SavitzkyGolay.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace quorvane::SavitzkyGolay {
namespace {

using Row = std::vector<double>;
using Matrix = std::vector<Row>;

double Power(double base, int exponent) {
    double result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= base;
    return result;
}

double Dot(const Row& a, std::span<const double> b) {
    return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
}

/// Gauss-Jordan elimination with partial pivoting.
Matrix Invert(Matrix m) {
    const std::size_t size = m.size();
    for (std::size_t i = 0; i < size; ++i) {
        m[i].resize(2 * size);
        m[i][size + i] = 1;
    }
    for (std::size_t j = 0; j < size; ++j) {
        const auto magnitude = [j](const Row& row) { return std::fabs(row[j]); };
        const auto row = m.begin() + static_cast<std::ptrdiff_t>(j);
        std::iter_swap(row, std::ranges::max_element(row, m.end(), {}, magnitude));
        const double pivot = m[j][j];
        for (double& value : m[j])
            value /= pivot;
        for (std::size_t i = 0; i < size; ++i) {
            const double factor = m[i][j];
            if (i == j || factor == 0)
                continue;
            for (std::size_t k = 0; k < 2 * size; ++k)
                m[i][k] -= factor * m[j][k];
        }
    }
    for (Row& row : m)
        row.erase(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(size));
    return m;
}

/// Row i turns a window's samples into the fit's coefficient of t^i, with t counted from the window's centre.
Matrix ComputePseudoInverse(int window, int polyOrder) {
    const int terms = polyOrder + 1;
    const int half = (window - 1) / 2;
    Matrix powers(terms, Row(window));
    for (int i = 0; i < terms; ++i)
        for (int k = 0; k < window; ++k)
            powers[i][k] = Power(k - half, i);

    Matrix normal(terms, Row(terms));
    for (int i = 0; i < terms; ++i)
        for (int j = 0; j < terms; ++j)
            normal[i][j] = Dot(powers[i], powers[j]);

    const Matrix inverse = Invert(std::move(normal));
    Matrix pseudoInverse(terms, Row(window));
    for (int i = 0; i < terms; ++i)
        for (int k = 0; k < window; ++k)
            for (int j = 0; j < terms; ++j)
                pseudoInverse[i][k] += inverse[i][j] * powers[j][k];
    return pseudoInverse;
}

Row PolyFit(std::span<const double> samples, const Matrix& pseudoInverse) {
    Row coefficients(pseudoInverse.size());
    std::ranges::transform(pseudoInverse, coefficients.begin(),
                           [samples](const Row& row) { return Dot(row, samples); });
    return coefficients;
}

double EvaluateDerivative(const Row& coefficients, int deriv, double t) {
    double sum = 0;
    for (int i = deriv; i < std::ssize(coefficients); ++i) {
        double fallingFactorial = 1;
        for (int k = 0; k < deriv; ++k)
            fallingFactorial *= i - k;
        sum += fallingFactorial * coefficients[i] * Power(t, i - deriv);
    }
    return sum;
}

} // namespace

std::vector<double> Filter(std::span<const double> x, int windowLength, int polyOrder, int deriv) {
    const int n = static_cast<int>(x.size());
    const int longestOdd = n % 2 == 1 ? n : n - 1;
    const int window = std::max(n < windowLength ? longestOdd : windowLength, 1);
    const int half = (window - 1) / 2;
    const Matrix pseudoInverse = ComputePseudoInverse(window, polyOrder);

    std::vector<double> result(n);
    for (int i = 0; i < n; ++i) {
        const int start = std::clamp(i - half, 0, n - window);
        result[i] = EvaluateDerivative(PolyFit(x.subspan(start, window), pseudoInverse), deriv, i - start - half);
    }
    return result;
}

} // namespace quorvane::SavitzkyGolay
