// Numbers on the values that were written: reading a number's text into the
// integer or the correctly rounded double it denotes, and "multipleOf" decided
// on decimal values. Nothing here knows R or the validator.
#ifndef TARNWICK_NUMBERS_H
#define TARNWICK_NUMBERS_H

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__)
#define TARNWICK_NOINLINE __attribute__((noinline))
#else
#define TARNWICK_NOINLINE
#endif

namespace tarnwick {

// What a JSON number's text denotes, in the kind of event rapidjson's reader
// would give it: a non-negative integer below 2^32 is kUint, below 2^64
// kUint64; a negative one from -2^31 kInt, from -2^63 kInt64; everything else
// (a fraction, an exponent, an integer beyond 64 bits) kDouble.
struct NumberValue {
  enum Kind { kUint, kUint64, kInt, kInt64, kDouble, kOutOfRange } kind;
  uint64_t magnitude;  // of an integer kind
  double d;            // of kDouble
};

// Reads the `length` bytes at `text`, which the reader has already found to
// be a well-formed JSON number, on the long way: any number of digits, any
// exponent. Doubles are rounded to nearest (ties to even), as std::from_chars
// does; a magnitude below the least subnormal comes out as a zero of the
// number's sign, one above the greatest double as kOutOfRange.
inline NumberValue read_any_number(const char* text, size_t length) {
  const char* const end = text + length;
  const bool minus = length > 0 && text[0] == '-';
  NumberValue value;
  value.magnitude = 0;
  value.d = 0;
  const char* p = text + (minus ? 1 : 0);
  bool whole = true;
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    if (digit > 9) break;
    if (value.magnitude > (UINT64_MAX - digit) / 10) {
      whole = false;
      break;
    }
    value.magnitude = value.magnitude * 10 + digit;
  }
  if (whole && p == end) {
    if (!minus) {
      value.kind = value.magnitude <= UINT32_MAX ? NumberValue::kUint : NumberValue::kUint64;
      return value;
    }
    if (value.magnitude <= (uint64_t(1) << 31)) {
      value.kind = NumberValue::kInt;
      return value;
    }
    if (value.magnitude <= (uint64_t(1) << 63)) {
      value.kind = NumberValue::kInt64;
      return value;
    }
  }
  value.kind = NumberValue::kDouble;
  if (std::from_chars(text, end, value.d).ec == std::errc()) return value;
  // Out of range: tiny or huge, told apart by the power of ten of the first
  // significant digit (the digits of "0.000123e-400" start at 10^-404).
  long long integer_digits = 0, leading_zeros = 0, exponent = 0;
  bool seen_point = false, significant = false;
  for (p = text + (minus ? 1 : 0); p < end && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      seen_point = true;
      continue;
    }
    if (!seen_point) ++integer_digits;
    if (!significant && *p == '0')
      ++leading_zeros;
    else
      significant = true;
  }
  if (p < end) {
    ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    for (; p < end && exponent < 100000000; ++p) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
  }
  if (integer_digits - leading_zeros + exponent <= 0) {
    value.d = minus ? -0.0 : 0.0;
  } else {
    value.kind = NumberValue::kOutOfRange;
  }
  return value;
}

// *value = read_any_number(text, length), and `length`: kept out of line and
// called last, so that scan_number, which seldom needs it, keeps no frame.
TARNWICK_NOINLINE inline size_t read_any_number_into(const char* text, size_t length, NumberValue* value) {
  *value = read_any_number(text, length);
  return length;
}

// The bytes from the first of a number that scan_number may read: its
// digits are read 8 bytes at a time, which past 19 digits and a point stops
// by the 29th byte; then 'e', a sign, 4 digits and the byte after the number
// end by the 28th.
const size_t kNumberScanBytes = 32;

// The 8 bytes at `p` as one word, the first in the lowest byte (one load on
// a little-endian machine), each XORed with '0': digits become 0 to 9, and
// no other byte does.
inline uint64_t eight_digits_at(const char* p) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
  const uint64_t word = uint64_t(b[0]) | uint64_t(b[1]) << 8 | uint64_t(b[2]) << 16 | uint64_t(b[3]) << 24 |
                        uint64_t(b[4]) << 32 | uint64_t(b[5]) << 40 | uint64_t(b[6]) << 48 | uint64_t(b[7]) << 56;
  return word ^ 0x3030303030303030u;
}

// How many bytes of `x` (from eight_digits_at), from the lowest, are digits.
// A byte that is no digit is 10 or more; adding 0x76 to its low 7 bits, or
// its own high bit, then sets its high bit, with no carry to the next byte.
inline unsigned leading_digits(uint64_t x) {
  const uint64_t others = (((x & 0x7F7F7F7F7F7F7F7Fu) + 0x7676767676767676u) | x) & 0x8080808080808080u;
  if (others == 0) return 8;
#if defined(__GNUC__)
  return static_cast<unsigned>(__builtin_ctzll(others)) >> 3;
#else
  unsigned n = 0;
  while (!(others & (uint64_t(0x80) << (8 * n)))) ++n;
  return n;
#endif
}

// The number the lowest `n` (1 to 8) digits of `x` write, the lowest byte the
// first digit. Shifted up to the top bytes, they are the last of 8 digits
// after leading zeros; then neighbouring digits pair up into bytes (10a + b),
// and the four pairs are weighed 10^6, 10^4, 10^2, 1 by two multiplications
// whose upper halves add up to the number.
inline uint64_t digits_value(uint64_t x, unsigned n) {
  x <<= 8 * (8 - n);
  x = x * 10 + (x >> 8);  // byte 2k: digit 2k and digit 2k + 1 as one number
  const uint64_t pairs = 0x000000FF000000FFu;
  return ((x & pairs) * (100 + (uint64_t(1000000) << 32)) + ((x >> 16) & pairs) * (1 + (uint64_t(10000) << 32))) >>
         32;
}

const uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Appends the run of digits at `p` to `m`, which holds `count` digits, and
// moves `p` past it; false (with `p` and `m` anywhere) when `m` would pass 19
// digits.
inline bool append_digits(const char*& p, uint64_t& m, unsigned& count) {
  for (;;) {
    const uint64_t x = eight_digits_at(p);
    const unsigned n = leading_digits(x);
    if (count + n > 19) return false;
    if (n == 0) return true;
    m = m * kPowersOfTen[n] + digits_value(x, n);
    count += n;
    p += n;
    if (n < 8) return true;
  }
}

// scan_short_number for every number it reads (scan_short_number takes the
// common shapes itself).
TARNWICK_NOINLINE inline size_t scan_any_short_number(const char* text, NumberValue* value) {
  const char* p = text;
  const bool minus = *p == '-';
  p += minus;
  uint64_t m = 0;
  unsigned count = 1;  // digits in m
  if (*p == '0') {     // the whole integer part
    ++p;
  } else {
    const uint64_t x = eight_digits_at(p);
    count = leading_digits(x);
    if (count == 0) return 0;
    m = digits_value(x, count);
    p += count;
    if (count == 8 && !append_digits(p, m, count)) return 0;
  }
  bool whole = true;
  int exponent = 0;
  if (*p == '.') {
    const char* const fraction = ++p;
    const uint64_t x = eight_digits_at(p);
    const unsigned n = leading_digits(x);
    if (n == 0 || count + n > 19) return 0;
    m = m * kPowersOfTen[n] + digits_value(x, n);
    count += n;
    p += n;
    if (n == 8 && !append_digits(p, m, count)) return 0;
    exponent = -static_cast<int>(p - fraction);
    whole = false;
  }
  if ((*p | 0x20) == 'e') {
    ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    unsigned digit = static_cast<unsigned char>(*p) - unsigned('0');
    if (digit > 9) return 0;
    unsigned e = 0;
    const char* const last = p + 4;
    do {
      if (p == last) return 0;
      e = e * 10 + digit;
      ++p;
    } while ((digit = static_cast<unsigned char>(*p) - unsigned('0')) <= 9);
    if (negative)
      exponent -= static_cast<int>(e);
    else if (e > 308)
      return 0;
    else
      exponent += static_cast<int>(e);
    whole = false;
  }
  const size_t length = static_cast<size_t>(p - text);
  value->magnitude = m;
  if (whole) {
    if (!minus) {
      value->kind = m <= UINT32_MAX ? NumberValue::kUint : NumberValue::kUint64;
      return length;
    }
    if (m <= (uint64_t(1) << 63)) {
      value->kind = m <= (uint64_t(1) << 31) ? NumberValue::kInt : NumberValue::kInt64;
      return length;
    }
    // Below -2^63: the double nearest to the integer, which the conversion
    // of m rounds to.
    value->kind = NumberValue::kDouble;
    value->d = -static_cast<double>(m);
    return length;
  }
  // Digits within 53 bits and a power of ten within 10^+-22 are both exact
  // doubles, and one multiplication or division rounds correctly.
  static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (m <= (uint64_t(1) << 53) && exponent >= -22 && exponent <= 22) {
    const double mantissa = static_cast<double>(m);
    const double d = exponent >= 0 ? mantissa * kPowers[exponent] : mantissa / kPowers[-exponent];
    value->kind = NumberValue::kDouble;
    value->d = minus ? -d : d;
    return length;
  }
  return read_any_number_into(text, length, value);
}

// scan_number where the kNumberScanBytes bytes from `text` are readable. The
// shapes of most numbers in data, an integer of up to 7 digits with up to 7
// after a point and no exponent, are read here in one word each, with few
// registers; the rest by scan_any_short_number. Both give the same value.
inline size_t scan_short_number(const char* text, NumberValue* value) {
  const char* p = text;
  const bool minus = *p == '-';
  p += minus;
  uint64_t m = 0;
  unsigned n = 1;  // digits of the integer part
  if (*p != '0') {
    const uint64_t x = eight_digits_at(p);
    n = leading_digits(x);
    if (n == 0) return 0;
    if (n == 8) return scan_any_short_number(text, value);
    m = digits_value(x, n);
  }
  p += n;
  if (*p == '.') {
    const uint64_t x = eight_digits_at(p + 1);
    const unsigned f = leading_digits(x);
    if (f == 0) return 0;
    if (f == 8 || (p[1 + f] | 0x20) == 'e') return scan_any_short_number(text, value);
    // Under 10^14 digits and 10^-f: both exact doubles, one correctly
    // rounded division.
    m = m * kPowersOfTen[f] + digits_value(x, f);
    static const double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    const double d = static_cast<double>(m) / kPowers[f];
    value->kind = NumberValue::kDouble;
    value->magnitude = m;
    value->d = minus ? -d : d;
    return static_cast<size_t>(p + 1 + f - text);
  }
  if ((*p | 0x20) == 'e') return scan_any_short_number(text, value);
  // Under 10^7: a kUint, or from -10^7 a kInt.
  value->kind = minus ? NumberValue::kInt : NumberValue::kUint;
  value->magnitude = m;
  return static_cast<size_t>(p - text);
}

// scan_number over fewer than kNumberScanBytes bytes: over a copy of them
// followed by spaces, where a number that reaches the spaces is not read.
TARNWICK_NOINLINE inline size_t scan_number_in_copy(const char* text, const char* end, NumberValue* value) {
  if (end <= text) return 0;
  const size_t shown = static_cast<size_t>(end - text);
  char copy[kNumberScanBytes];
  std::memcpy(copy, text, shown);
  std::memset(copy + shown, ' ', kNumberScanBytes - shown);
  const size_t n = scan_short_number(copy, value);
  return n < shown ? n : 0;
}

// Reads the JSON number that starts at `text` in one pass, when it is short:
// at most 19 digits before the exponent, and an exponent of at most 4 digits
// that is not above +308. The bytes [text, end) must be readable and the
// number must end before `end`. Returns the number's length and sets *value
// as read_any_number would; returns 0, leaving *value unspecified, for
// anything else: text that is not a whole well-formed number (an error, or
// a number that may go on past `end`), and the long numbers.
//
// Within these bounds the reader's own pass over the number could not have
// failed: its "too big" checks start at 309 integer digits or an exponent
// above 308.
inline size_t scan_number(const char* text, const char* end, NumberValue* value) {
  if (end - text >= static_cast<std::ptrdiff_t>(kNumberScanBytes)) return scan_short_number(text, value);
  return scan_number_in_copy(text, end, value);
}

// Reads the `length` bytes at `text`, which the reader has already found to
// be a well-formed JSON number: scan_number's one pass over a copy when the
// number is short, read_any_number otherwise.
inline NumberValue read_number(const char* text, size_t length) {
  NumberValue value;
  if (length < kNumberScanBytes) {
    char copy[kNumberScanBytes];
    std::memcpy(copy, text, length);
    std::memset(copy + length, ' ', kNumberScanBytes - length);
    if (scan_short_number(copy, &value) == length) return value;
  }
  return read_any_number(text, length);
}

// A number as m * 10^e with m not divisible by 10 (or m == 0).
struct Decimal {
  uint64_t m;
  int e;
};

inline Decimal normalized(uint64_t m, int e) {
  if (m == 0) return Decimal{0, 0};
  while (m % 10 == 0) {
    m /= 10;
    ++e;
  }
  return Decimal{m, e};
}

// The magnitude of an integer, as written.
inline Decimal decimal_of(uint64_t magnitude) { return normalized(magnitude, 0); }

// The magnitude of a double as the shortest decimal that reads back as it,
// from the digits std::to_chars writes.
inline Decimal decimal_from_text(double d) {
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, d < 0 ? -d : d, std::chars_format::scientific);
  uint64_t m = 0;
  int digits_after_point = 0;
  const char* p = text;
  bool after_point = false;
  for (; p < r.ptr && *p != 'e'; ++p) {
    if (*p == '.') {
      after_point = true;
      continue;
    }
    m = m * 10 + static_cast<unsigned>(*p - '0');
    if (after_point) ++digits_after_point;
  }
  int exponent = 0;
  bool negative = false;
  if (p < r.ptr) ++p;
  if (p < r.ptr && (*p == '+' || *p == '-')) negative = *p++ == '-';
  for (; p < r.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  return normalized(m, (negative ? -exponent : exponent) - digits_after_point);
}

// The magnitude of a double as the shortest decimal that reads back as it:
// 0.1 is 1 * 10^-1, not the binary value 0.1000000000000000055...
inline Decimal decimal_of(double d) {
  if (d < 0) d = -d;
  // Most decimals in data have few digits after the point: m * 10^-k for the
  // least k whose m / 10^k gives d back. Both m < 2^50 and 10^k are exact
  // doubles, so the division is the correctly rounded reading of the decimal.
  static const double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (d < 1e15) {
    for (int k = 0; k < 16; ++k) {
      const double scaled = d * kPowers[k];
      if (scaled >= 1125899906842624.0) break;  // 2^50
      const double m = std::nearbyint(scaled);
      if (m / kPowers[k] == d) return normalized(static_cast<uint64_t>(m), -k);
    }
  }
  return decimal_from_text(d);
}

// x + y mod n, for x, y < n, without overflow.
inline uint64_t addmod(uint64_t x, uint64_t y, uint64_t n) {
  return x >= n - y ? x - (n - y) : x + y;
}

// a * b mod n in standard C++ (no 128-bit type): one product when it fits in
// 64 bits, otherwise doubling and adding over the bits of b.
inline uint64_t mulmod(uint64_t a, uint64_t b, uint64_t n) {
  a %= n;
  b %= n;
  if (a <= UINT32_MAX && b <= UINT32_MAX) return a * b % n;
  uint64_t result = 0;
  for (; b; b >>= 1) {
    if (b & 1) result = addmod(result, a, n);
    a = addmod(a, a, n);
  }
  return result;
}

// 10^k mod n.
inline uint64_t pow10mod(unsigned k, uint64_t n) {
  uint64_t result = 1 % n, base = 10 % n;
  for (; k; k >>= 1) {
    if (k & 1) result = mulmod(result, base, n);
    base = mulmod(base, base, n);
  }
  return result;
}

// Whether instance / divisor is an integer, both taken as the decimals they
// are; `divisor` is not zero. The quotient is (m_i / m_d) * 10^(e_i - e_d).
inline bool is_decimal_multiple(Decimal instance, Decimal divisor) {
  if (instance.m == 0) return true;
  const int k = instance.e - divisor.e;
  if (k >= 0) return mulmod(instance.m % divisor.m, pow10mod(static_cast<unsigned>(k), divisor.m), divisor.m) == 0;
  // m_i must be a multiple of m_d * 10^-k, which exceeds any 64-bit m_i
  // once -k passes 19.
  if (k < -19) return false;
  uint64_t factor = divisor.m;
  for (int j = 0; j < -k; ++j) {
    if (factor > instance.m / 10) return false;  // factor * 10 would exceed m_i
    factor *= 10;
  }
  return instance.m % factor == 0;
}

}  // namespace tarnwick

#endif  // TARNWICK_NUMBERS_H
