// URIs by the grammar of RFC 3986 (section 3 and 4.1 for references) and
// IRIs by RFC 3987 section 2.2, which admits the characters of ucschar
// wherever unreserved ones stand, and those of iprivate in the query.
#include <cstring>

#include "formats.h"
#include "ip.h"
#include "text.h"

namespace tarnwick {
namespace formats {

namespace {

// Checks URIs and IRIs, absolute or relative, in place and without building a parsed form. The
// four public functions differ only in the flags they hand to reference, which takes off the
// scheme, the fragment and the query in that order and then checks the authority and the path.
// made_of tests the characters between two offsets, and ucschar and iprivate decide which
// non-ASCII code points an IRI may use there.
bool ucschar(uint32_t c) {
  if (c >= 0xA0 && c <= 0xD7FF) return true;
  if (c >= 0xF900 && c <= 0xFDCF) return true;
  if (c >= 0xFDF0 && c <= 0xFFEF) return true;
  // The mask leaves out the last two code points of each plane, so 0x1FFFD passes and 0x1FFFE does
  // not.
  if (c >= 0x10000 && c <= 0xEFFFD) return (c & 0xFFFF) <= 0xFFFD && !(c >= 0xE0000 && c < 0xE1000);
  return false;
}

bool iprivate(uint32_t c) {
  return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

bool unreserved(char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
// strchr also finds the terminating NUL, so a NUL byte in the input has to be ruled out first.
bool sub_delim(char c) { return c != '\0' && std::strchr("!$&'()*+,;=", c) != nullptr; }

struct Rules {
  bool iri;
};

// Every character of [b, e) is unreserved, a %XX escape, a sub-delim or
// one of `extra` (ucschar too in an IRI; iprivate with `private_use`).
bool made_of(const char* s, size_t b, size_t e, const char* extra, const Rules& r, bool private_use = false) {
  for (size_t i = b; i < e;) {
    const char c = s[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      if (!r.iri) return false;
      // Decoding is bounded by e, so a sequence cannot run into the next component. Malformed
      // UTF-8 yields kBadCodePoint, which lies outside both ranges and is refused.
      const uint32_t cp = next_code_point(s, e, &i);
      if (!(ucschar(cp) || (private_use && iprivate(cp)))) return false;
      continue;
    }
    if (c == '%') {
      if (i + 2 >= e || !is_hex(s[i + 1]) || !is_hex(s[i + 2])) return false;
      i += 3;
      continue;
    }
    if (!(unreserved(c) || sub_delim(c) || (c != '\0' && std::strchr(extra, c)))) return false;
    ++i;
  }
  return true;
}

bool ip_literal(const char* s, size_t b, size_t e) {
  if (e - b >= 1 && (s[b] == 'v' || s[b] == 'V')) {
    size_t i = b + 1;
    while (i < e && is_hex(s[i])) ++i;
    // At least one hex digit, the dot and one character after it are required: "v1.a" passes,
    // "v.a" and "v1." do not.
    if (i == b + 1 || i >= e || s[i] != '.' || i + 1 == e) return false;
    for (++i; i < e; ++i)
      if (!(unreserved(s[i]) || sub_delim(s[i]) || s[i] == ':')) return false;
    return true;
  }
  return ipv6_text(s + b, e - b);
}

// [ userinfo "@" ] host [ ":" port ]
bool authority(const char* s, size_t b, size_t e, const Rules& r) {
  // The first '@' ends the userinfo; a second one fails, since neither host nor port admits it.
  const void* at = std::memchr(s + b, '@', e - b);
  if (at) {
    const size_t a = static_cast<size_t>(static_cast<const char*>(at) - s);
    if (!made_of(s, b, a, ":", r)) return false;
    b = a + 1;
  }
  size_t host_end;
  if (b < e && s[b] == '[') {
    const void* close = std::memchr(s + b, ']', e - b);
    if (!close) return false;
    const size_t c = static_cast<size_t>(static_cast<const char*>(close) - s);
    if (!ip_literal(s, b + 1, c)) return false;
    host_end = c + 1;
  } else {
    host_end = b;
    while (host_end < e && s[host_end] != ':') ++host_end;
    if (!made_of(s, b, host_end, "", r)) return false;
  }
  if (host_end == e) return true;
  if (s[host_end] != ':') return false;
  // An empty port passes, as in "host:".
  for (size_t i = host_end + 1; i < e; ++i)
    if (!is_digit(s[i])) return false;
  return true;
}

// scheme ":" hier-part, or (`relative`) relative-part, then the query and
// the fragment.
bool reference(const char* s, size_t n, bool absolute, bool relative, const Rules& r) {
  size_t i = 0;
  bool scheme = false;
  if (n && is_alpha(s[0])) {
    size_t j = 1;
    while (j < n && (is_alpha(s[j]) || is_digit(s[j]) || s[j] == '+' || s[j] == '-' || s[j] == '.')) ++j;
    // Without the ':' i stays 0 and the text is read as relative, so "a/b:c" has no scheme.
    if (j < n && s[j] == ':') scheme = true, i = j + 1;
  }
  if (scheme ? !absolute : !relative) return false;
  size_t end = n;
  // The fragment is cut off first because it may contain '?', which would otherwise be taken for
  // the start of the query.
  const void* hash = std::memchr(s + i, '#', n - i);
  if (hash) {
    end = static_cast<size_t>(static_cast<const char*>(hash) - s);
    if (!made_of(s, end + 1, n, ":@/?", r)) return false;
  }
  const void* question = std::memchr(s + i, '?', end - i);
  if (question) {
    const size_t q = static_cast<size_t>(static_cast<const char*>(question) - s);
    if (!made_of(s, q + 1, end, ":@/?", r, true)) return false;
    end = q;
  }
  if (end - i >= 2 && s[i] == '/' && s[i + 1] == '/') {
    size_t a = i + 2;
    while (a < end && s[a] != '/') ++a;
    if (!authority(s, i + 2, a, r)) return false;
    // The path left after an authority is thus empty or begins with '/'.
    i = a;
  } else if (!scheme) {
    // path-noscheme: no ':' in the first segment.
    size_t k = i;
    while (k < end && s[k] != '/') {
      if (s[k] == ':') return false;
      ++k;
    }
  }
  return made_of(s, i, end, ":@/", r);
}

}  // namespace

bool is_uri(const char* s, size_t n) { return reference(s, n, true, false, Rules{false}); }
bool is_uri_reference(const char* s, size_t n) { return reference(s, n, true, true, Rules{false}); }
bool is_iri(const char* s, size_t n) { return reference(s, n, true, false, Rules{true}); }
bool is_iri_reference(const char* s, size_t n) { return reference(s, n, true, true, Rules{true}); }

}  // namespace formats
}  // namespace tarnwick
