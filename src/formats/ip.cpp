// IP addresses in their text forms: IPv4 as a dotted quad of decimal
// octets without leading zeros, IPv6 as RFC 4291 section 2.2 writes it
// (one "::" at most, a dotted quad as the last 32 bits; no zone index).
#include "ip.h"
#include "formats.h"
#include "text.h"

namespace tarnwick {
namespace formats {

bool dotted_quad(const char* s, size_t n) {
  size_t i = 0;
  for (int part = 0; part < 4; ++part) {
    if (part && (i >= n || s[i++] != '.')) return false;
    const size_t start = i;
    int value = 0;
    while (i < n && is_digit(s[i]) && i - start < 3) value = value * 10 + (s[i++] - '0');
    const size_t len = i - start;
    if (len == 0 || value > 255 || (len > 1 && s[start] == '0')) return false;
  }
  return i == n;
}

bool ipv6_text(const char* s, size_t n) {
  int groups = 0;
  bool elided = false;
  size_t i = 0;
  if (n >= 2 && s[0] == ':' && s[1] == ':') {
    elided = true;
    i = 2;
  } else if (n >= 1 && s[0] == ':') {
    return false;
  }
  while (i < n) {
    size_t j = i;
    while (j < n && is_hex(s[j]) && j - i < 5) ++j;
    if (j < n && s[j] == '.') {
      // The dotted quad ends the address.
      if (!dotted_quad(s + i, n - i)) return false;
      groups += 2;
      i = n;
      break;
    }
    if (j == i || j - i > 4) return false;
    ++groups;
    i = j;
    if (i == n) break;
    if (s[i] != ':') return false;
    ++i;
    if (i < n && s[i] == ':') {
      if (elided) return false;
      elided = true;
      ++i;
    } else if (i == n) {
      return false;  // a single trailing ':'
    }
  }
  return elided ? groups <= 7 : groups == 8;
}

bool is_ipv4(const char* s, size_t n) { return dotted_quad(s, n); }
bool is_ipv6(const char* s, size_t n) { return ipv6_text(s, n); }

}  // namespace formats
}  // namespace tarnwick
