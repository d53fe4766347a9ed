// Real numbers as the kernel's 32-bit program values: fixed point with 16
// fraction bits (Q16.16), from -32768 to just below 32768 in steps of
// 1/65536. Every operation is exact integer arithmetic that saturates at the
// ends of the range instead of wrapping, so a program's value is the same on
// every machine and compiler, and no value is ever "not a number".
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "kernel/programs/function_sets.h"

namespace regression {

using vorlo::gp_value;

inline constexpr int fraction_bits = 16;
inline constexpr gp_value fixed_one = gp_value{1} << fraction_bits;

inline constexpr gp_value saturate(std::int64_t v) {
  constexpr std::int64_t lowest = std::numeric_limits<gp_value>::min();
  constexpr std::int64_t highest = std::numeric_limits<gp_value>::max();
  return static_cast<gp_value>(v < lowest ? lowest : v > highest ? highest : v);
}

inline constexpr gp_value fixed_add(gp_value a, gp_value b) {
  return saturate(std::int64_t{a} + b);
}
inline constexpr gp_value fixed_sub(gp_value a, gp_value b) {
  return saturate(std::int64_t{a} - b);
}
// The product rounds toward minus infinity (arithmetic shift).
inline constexpr gp_value fixed_mul(gp_value a, gp_value b) {
  return saturate((std::int64_t{a} * b) >> fraction_bits);
}
// Protected division: dividing by zero gives 1.
inline constexpr gp_value fixed_div(gp_value a, gp_value b) {
  if (b == 0) return fixed_one;
  return saturate((std::int64_t{a} * fixed_one) / b);
}

inline double to_real(gp_value v) { return static_cast<double>(v) / fixed_one; }
inline gp_value to_fixed(double r) { return saturate(std::llround(r * fixed_one)); }

}  // namespace regression
