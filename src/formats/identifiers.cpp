// Identifiers whose grammar is a line of ABNF: UUIDs (RFC 4122 section 3,
// any version and variant, the nil UUID included), JSON pointers (RFC 6901
// section 3) and relative JSON pointers (draft-handrews-relative-json-pointer-01:
// a non-negative integer, then "#" or a JSON pointer).
#include "formats.h"
#include "text.h"

namespace tarnwick {
namespace formats {

bool is_uuid(const char* s, size_t n) {
  if (n != 36) return false;
  for (size_t i = 0; i < n; ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !is_hex(s[i])) return false;
  }
  return true;
}

// "~" only as "~0" or "~1"; every other character as it is.
bool is_json_pointer(const char* s, size_t n) {
  if (n && s[0] != '/') return false;
  for (size_t i = 0; i < n; ++i)
    if (s[i] == '~' && (i + 1 >= n || (s[i + 1] != '0' && s[i + 1] != '1'))) return false;
  return true;
}

bool is_relative_json_pointer(const char* s, size_t n) {
  size_t i = 0;
  while (i < n && is_digit(s[i])) ++i;
  if (i == 0 || (s[0] == '0' && i > 1)) return false;
  if (i < n && s[i] == '#') return i + 1 == n;
  return is_json_pointer(s + i, n - i);
}

}  // namespace formats
}  // namespace tarnwick
