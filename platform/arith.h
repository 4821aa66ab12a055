#pragma once
// The arithmetic the formulas of this program are written in: "round" is half to even,
// "trunc" and "div" go toward zero. Conversions clamp instead of overflowing.
#include <cmath>
#include <cstdint>
#include <limits>

namespace glint {

namespace detail {
template <typename T>
inline T ClampToInt(double x) {
    if (std::isnan(x)) return 0;
    constexpr double lo = double(std::numeric_limits<T>::min());
    constexpr double hi = double(std::numeric_limits<T>::max());
    if (x <= lo) return std::numeric_limits<T>::min();
    if (x >= hi) return std::numeric_limits<T>::max();
    return T(x);
}
} // namespace detail

// Half to even (banker's rounding), as the Pascal Round of the default FPU mode.
inline int64_t Round64(double x) { return detail::ClampToInt<int64_t>(std::nearbyint(x)); }
inline int32_t Round(double x) { return detail::ClampToInt<int32_t>(std::nearbyint(x)); }
inline int64_t Trunc64(double x) { return detail::ClampToInt<int64_t>(std::trunc(x)); }
inline int32_t Trunc(double x) { return detail::ClampToInt<int32_t>(std::trunc(x)); }
inline double Frac(double x) { return x - std::trunc(x); }

// Integer division and remainder toward zero, as Pascal div and mod.
template <typename T>
constexpr T Div(T a, T b) { return a / b; }
template <typename T>
constexpr T Mod(T a, T b) { return a % b; }

} // namespace glint
