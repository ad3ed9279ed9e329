// A node's checks of numbers as comparisons of doubles, where that is
// exact: every bound it has is a double exactly, and it has no
// "multipleOf". A number that is a double exactly (any double; an integer
// of magnitude at most 2^53) then gets the verdict the exact checks of
// number_checks.h would give; any other number, and any failure, goes to
// those checks.
#ifndef TARNWICK_EVALUATE_NUMBER_BOUNDS_H
#define TARNWICK_EVALUATE_NUMBER_BOUNDS_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "../program/program.h"

namespace tarnwick {
namespace evaluate {

struct NumberBounds {
  bool usable = false;
  bool integers = false;  // "type" takes integers
  bool doubles = false;   // "type" takes every number (not only those with a zero fraction)
  // Every bound folded into one closed interval: for a double x, x > b
  // exactly when x >= the next double above b (and x < b when x <= the one
  // below), so strict bounds become closed ones and the highest low bound
  // and lowest high bound are the only ones left.
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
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
    if (l.low)
      nb.low = std::max(nb.low, l.strict ? std::nextafter(x, std::numeric_limits<double>::infinity()) : x);
    else
      nb.high = std::min(nb.high, l.strict ? std::nextafter(x, -std::numeric_limits<double>::infinity()) : x);
  }
  nb.usable = true;
  return nb;
}

// Whether `x`, a number that is a double exactly, is within the bounds.
inline bool within(const NumberBounds& nb, double x) { return x >= nb.low && x <= nb.high; }

}  // namespace evaluate
}  // namespace tarnwick

#endif  // TARNWICK_EVALUATE_NUMBER_BOUNDS_H
