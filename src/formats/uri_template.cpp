// URI templates by the grammar of RFC 6570 section 2 (level 4; the
// apostrophe is a literal, as its errata have it): literals,
// and expressions of an optional operator and a list of variables, each
// with a prefix length (1 to 9999) or an explode mark.
#include <cstring>

#include "formats.h"
#include "text.h"

namespace tarnwick {
namespace formats {

namespace {

bool pct(const char* s, size_t n, size_t i) { return i + 2 < n && s[i] == '%' && is_hex(s[i + 1]) && is_hex(s[i + 2]); }

bool literal_char(uint32_t c) {
  if (c >= 0x80) return true;  // ucschar and iprivate; other code points are not decoded into here
  if (c <= 0x20 || c == 0x7F) return false;
  return !std::strchr("\"%<>\\^`{|}", static_cast<char>(c));
}

// varname [ ":" max-length / "*" ] at s[*i].
bool varspec(const char* s, size_t n, size_t* i) {
  bool need_char = true;
  size_t start = *i;
  while (*i < n) {
    const char c = s[*i];
    if (is_alpha(c) || is_digit(c) || c == '_') {
      ++*i;
    } else if (pct(s, n, *i)) {
      *i += 3;
    } else if (c == '.' && *i > start && s[*i - 1] != '.') {
      ++*i;
      continue;
    } else {
      break;
    }
    need_char = false;
  }
  if (need_char || s[*i - 1] == '.') return false;
  if (*i < n && s[*i] == '*') {
    ++*i;
  } else if (*i < n && s[*i] == ':') {
    ++*i;
    if (*i >= n || s[*i] < '1' || s[*i] > '9') return false;
    size_t digits = 0;
    while (*i < n && is_digit(s[*i]) && digits < 4) ++*i, ++digits;
  }
  return true;
}

}  // namespace

bool is_uri_template(const char* s, size_t n) {
  for (size_t i = 0; i < n;) {
    if (s[i] == '{') {
      ++i;
      if (i < n && std::strchr("+#./;?&=,!@|", s[i]) && s[i] != '\0') ++i;
      for (;;) {
        if (!varspec(s, n, &i)) return false;
        if (i < n && s[i] == ',') {
          ++i;
          continue;
        }
        break;
      }
      if (i >= n || s[i] != '}') return false;
      ++i;
    } else if (s[i] == '%') {
      if (!pct(s, n, i)) return false;
      i += 3;
    } else {
      const uint32_t cp = next_code_point(s, n, &i);
      if (cp == kBadCodePoint || !literal_char(cp)) return false;
    }
  }
  return true;
}

}  // namespace formats
}  // namespace tarnwick
