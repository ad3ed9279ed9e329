// The length of a run of bytes a JSON string holds as they stand (not '"',
// '\\' or below 0x20), found 16 bytes at a time where the machine has SSE2
// (every x86-64), a byte at a time elsewhere and for the last bytes before
// the end.
#ifndef TARNWICK_JSON_PLAIN_RUN_H
#define TARNWICK_JSON_PLAIN_RUN_H

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick {

// The bytes a string copies as they stand: not '"', '\\' or below 0x20.
struct PlainStringBytes {
  bool plain[256];
};
constexpr PlainStringBytes make_plain_string_bytes() {
  PlainStringBytes t{};
  for (int u = 0; u < 256; ++u) t.plain[u] = u >= 0x20 && u != '"' && u != '\\';
  return t;
}
inline const PlainStringBytes& plain_string_bytes() {
  static constexpr PlainStringBytes table = make_plain_string_bytes();
  return table;
}

inline bool is_plain_string_byte(char c) { return plain_string_bytes().plain[static_cast<unsigned char>(c)]; }

// The first byte of [p, end) that is not plain, or `end`; every byte of
// [p, end) is readable, and none past it is read.
inline const char* end_of_plain_run(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i below_space = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // min(x, 0x1F) == x: x is at most 0x1F, unsigned.
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                      _mm_cmpeq_epi8(_mm_min_epu8(x, below_space), x));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  while (p < end && is_plain_string_byte(*p)) ++p;
  return p;
}

}  // namespace tarnwick

#endif  // TARNWICK_JSON_PLAIN_RUN_H
