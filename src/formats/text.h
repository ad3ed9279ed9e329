// Small readers shared by the checkers: ASCII classes and UTF-8 decoding.
#ifndef TARNWICK_FORMATS_TEXT_H
#define TARNWICK_FORMATS_TEXT_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {
namespace formats {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

const uint32_t kBadCodePoint = 0xFFFFFFFF;

// The code point at s[*i] (advancing *i past it), or kBadCodePoint for bytes
// that are not well-formed UTF-8 (advancing by one).
inline uint32_t next_code_point(const char* s, size_t n, size_t* i) {
  const unsigned char c = static_cast<unsigned char>(s[*i]);
  if (c < 0x80) return ++*i, c;
  size_t len;
  uint32_t cp, min;
  if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F, min = 0x80;
  else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F, min = 0x800;
  else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07, min = 0x10000;
  else return ++*i, kBadCodePoint;
  if (*i + len > n) return ++*i, kBadCodePoint;
  for (size_t k = 1; k < len; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[*i + k]);
    if ((d & 0xC0) != 0x80) return ++*i, kBadCodePoint;
    cp = (cp << 6) | (d & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return ++*i, kBadCodePoint;
  *i += len;
  return cp;
}

// The code points of s, false when it is not well-formed UTF-8.
inline bool decode_utf8(const char* s, size_t n, std::vector<uint32_t>* out) {
  out->clear();
  for (size_t i = 0; i < n;) {
    const uint32_t cp = next_code_point(s, n, &i);
    if (cp == kBadCodePoint) return false;
    out->push_back(cp);
  }
  return true;
}

}  // namespace formats
}  // namespace tarnwick

#endif  // TARNWICK_FORMATS_TEXT_H
