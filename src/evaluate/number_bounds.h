// A node's checks of numbers as comparisons of doubles, where that is
// exact: every bound it has is a double exactly, and it has no
// "multipleOf". A number that is a double exactly (any double; an integer
// of magnitude at most 2^53) then gets the verdict the exact checks of
// number_checks.h would give; any other number, and any failure, goes to
// those checks.
#ifndef TARNWICK_EVALUATE_NUMBER_BOUNDS_H
#define TARNWICK_EVALUATE_NUMBER_BOUNDS_H

#include <cstdint>

#include "../program/program.h"

namespace tarnwick {
namespace evaluate {

struct NumberBounds {
  bool usable = false;
  bool integers = false;  // "type" takes integers
  bool doubles = false;   // "type" takes every number (not only those with a zero fraction)
  uint8_t lows = 0, highs = 0;
  double low[2] = {0, 0}, high[2] = {0, 0};
  bool low_strict[2] = {false, false}, high_strict[2] = {false, false};
};

// The bound as a double, when it is one exactly.
inline bool exact_double(const program::Bound& b, double* out) {
  if (b.is_int64) {
    if (b.i > int64_t(1) << 53 || b.i < -(int64_t(1) << 53)) return false;
    *out = static_cast<double>(b.i);
    return true;
  }
  if (b.is_uint64) {
    if (b.u > uint64_t(1) << 53) return false;
    *out = static_cast<double>(b.u);
    return true;
  }
  *out = b.d;
  return true;
}

inline NumberBounds number_bounds_of(const program::Node& n) {
  NumberBounds nb;
  if (n.multiple_of.present) return nb;
  nb.integers = (n.types & (program::kIntegerType | program::kNumberType)) != 0;
  nb.doubles = (n.types & program::kNumberType) != 0;
  struct Limit {
    const program::Bound& bound;
    bool strict, low;
  } limits[] = {{n.minimum, n.exclusive_minimum, true},
                {n.maximum, n.exclusive_maximum, false},
                {n.exclusive_minimum_bound, true, true},
                {n.exclusive_maximum_bound, true, false}};
  for (const Limit& l : limits) {
    if (!l.bound.present) continue;
    double x;
    if (!exact_double(l.bound, &x)) return nb;
    if (l.low) {
      nb.low[nb.lows] = x;
      nb.low_strict[nb.lows++] = l.strict;
    } else {
      nb.high[nb.highs] = x;
      nb.high_strict[nb.highs++] = l.strict;
    }
  }
  nb.usable = true;
  return nb;
}

// Whether `x`, a number that is a double exactly, is within the bounds.
inline bool within(const NumberBounds& nb, double x) {
  for (uint8_t k = 0; k < nb.lows; ++k)
    if (nb.low_strict[k] ? !(x > nb.low[k]) : !(x >= nb.low[k])) return false;
  for (uint8_t k = 0; k < nb.highs; ++k)
    if (nb.high_strict[k] ? !(x < nb.high[k]) : !(x <= nb.high[k])) return false;
  return true;
}

}  // namespace evaluate
}  // namespace tarnwick

#endif  // TARNWICK_EVALUATE_NUMBER_BOUNDS_H
