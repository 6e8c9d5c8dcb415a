// One pixel.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>

namespace quorvane {

/// Four bytes in the memory order R, G, B, A. Like an `int`, it is left uninitialised by default so that large buffers
/// are written only once; `Rgba32{}` is all zero.
struct Rgba32 {
    std::uint8_t R, G, B, A;

    Rgba32() = default;
    constexpr Rgba32(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) : R(r), G(g), B(b), A(a) {}

    friend constexpr bool operator==(Rgba32, Rgba32) = default;

    constexpr std::uint32_t GetHashCode() const { return std::bit_cast<std::uint32_t>(*this); }

    std::string ToString() const {
        return "(" + std::to_string(R) + "," + std::to_string(G) + "," + std::to_string(B) + "," + std::to_string(A) +
               ")";
    }
};

static_assert(sizeof(Rgba32) == 4 && std::is_trivial_v<Rgba32>);

} // namespace quorvane
