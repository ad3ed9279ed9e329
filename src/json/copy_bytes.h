// A copy of a few bytes without a call: most strings and member names of a
// document are short, and a call of memcpy costs more than their bytes.
#ifndef TARNWICK_JSON_COPY_BYTES_H
#define TARNWICK_JSON_COPY_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarnwick {

inline void copy_bytes(char* to, const char* from, size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {  // two words that may overlap
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

}  // namespace tarnwick

#endif  // TARNWICK_JSON_COPY_BYTES_H
