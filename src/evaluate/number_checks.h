// Numbers against the bounds and divisors of a schema, compared exactly:
// an integer with a double bound without rounding the integer, "multipleOf"
// on decimal values (numbers.h).
#ifndef TARNWICK_EVALUATE_NUMBER_CHECKS_H
#define TARNWICK_EVALUATE_NUMBER_CHECKS_H

#include <cmath>
#include <cstdint>

#include "../json/numbers.h"
#include "../program/program.h"

namespace tarnwick {
namespace evaluate {

// The sign of i - d.
inline int compare_integer(int64_t i, double d) {
  if (d >= 9223372036854775808.0) return -1;
  if (d < -9223372036854775808.0) return 1;
  const double whole = std::floor(d);
  const int64_t k = static_cast<int64_t>(whole);
  if (i != k) return i < k ? -1 : 1;
  return d > whole ? -1 : 0;
}

inline int compare_integer(uint64_t u, double d) {
  if (d < 0) return 1;
  if (d >= 18446744073709551616.0) return -1;
  const double whole = std::floor(d);
  const uint64_t k = static_cast<uint64_t>(whole);
  if (u != k) return u < k ? -1 : 1;
  return d > whole ? -1 : 0;
}

// The sign of a value minus a bound.
inline int compare_to_bound(int64_t value, const program::Bound& b) {
  if (b.is_int64) return value < b.i ? -1 : (value > b.i ? 1 : 0);
  if (b.is_uint64) return -1;  // value <= max(int64_t) < bound
  return compare_integer(value, b.d);
}
inline int compare_to_bound(uint64_t value, const program::Bound& b) {
  if (b.is_uint64) return value < b.u ? -1 : (value > b.u ? 1 : 0);
  if (b.is_int64) return 1;  // value >= 0 > bound
  return compare_integer(value, b.d);
}
inline int compare_to_bound(double value, const program::Bound& b) {
  if (b.is_int64) return -compare_integer(b.i, value);
  if (b.is_uint64) return -compare_integer(b.u, value);
  return value < b.d ? -1 : (value > b.d ? 1 : 0);
}

inline Decimal divisor_decimal(const program::Bound& divisor) {
  return divisor.is_uint64 ? decimal_of(divisor.u) : decimal_of(divisor.d);
}

inline bool is_multiple(uint64_t magnitude, const program::Bound& divisor) {
  if (divisor.is_uint64) return magnitude % divisor.u == 0;
  return is_decimal_multiple(decimal_of(magnitude), divisor_decimal(divisor));
}

inline bool is_multiple(double d, const program::Bound& divisor) {
  return is_decimal_multiple(decimal_of(d), divisor_decimal(divisor));
}

}  // namespace evaluate
}  // namespace tarnwick

#endif  // TARNWICK_EVALUATE_NUMBER_CHECKS_H
