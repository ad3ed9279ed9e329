// The length of a string for "minLength" and "maxLength": its code points,
// where each byte outside a well-formed UTF-8 sequence counts
// as one.
#ifndef TARNWICK_EVALUATE_CODE_POINTS_H
#define TARNWICK_EVALUATE_CODE_POINTS_H

#include <cstddef>
#include <cstdint>

namespace tarnwick {
namespace evaluate {

inline uint32_t count_code_points(const char* s, uint32_t length) {
  uint32_t count = 0;
  uint32_t i = 0;
  while (i < length) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t n = 1;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    }
    if (n > 1) {
      bool whole = length - i >= n;
      for (uint32_t k = 1; whole && k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        whole = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
      }
      if (!whole) n = 1;
    }
    i += n;
    ++count;
  }
  return count;
}

}  // namespace evaluate
}  // namespace tarnwick

#endif  // TARNWICK_EVALUATE_CODE_POINTS_H
