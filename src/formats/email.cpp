// E-mail addresses as RFC 5321 section 4.1.2 writes a Mailbox: a dot-string
// or quoted string of at most 64 octets, "@", and a domain (a host name) or
// an address literal in brackets. "idn-email" (RFC 6531 section 3.3) admits
// UTF-8 beyond ASCII in both parts, the domain as an IDN host name.
#include <cstring>

#include "formats.h"
#include "ip.h"
#include "text.h"

namespace tarnwick {
namespace formats {

bool is_domain(const char* s, size_t n, bool idn);  // hostname.cpp

namespace {

bool atext(unsigned char c, bool idn) {
  if (c >= 0x80) return idn;
  return is_alpha(static_cast<char>(c)) || is_digit(static_cast<char>(c)) ||
         (c != '\0' && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr);
}

bool local_part(const char* s, size_t n, bool idn) {
  if (n == 0 || n > 64) return false;
  if (s[0] == '"') {
    if (n < 2 || s[n - 1] != '"') return false;
    for (size_t i = 1; i + 1 < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == '\\') {
        if (i + 2 >= n || s[i + 1] < 32 || s[i + 1] > 126) return false;
        ++i;
      } else if (!((c >= 32 && c <= 126 && c != '"') || (idn && c >= 0x80))) {
        return false;
      }
    }
    return true;
  }
  bool after_dot = true;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] == '.') {
      if (after_dot) return false;
      after_dot = true;
    } else if (atext(static_cast<unsigned char>(s[i]), idn)) {
      after_dot = false;
    } else {
      return false;
    }
  }
  return !after_dot;
}

bool address_literal(const char* s, size_t n) {
  if (n >= 5 && std::memcmp(s, "IPv6:", 5) == 0) return ipv6_text(s + 5, n - 5);
  if (dotted_quad(s, n)) return true;
  // General-address-literal: Standardized-tag ":" 1*dcontent.
  const void* colon = std::memchr(s, ':', n);
  if (!colon) return false;
  const size_t c = static_cast<size_t>(static_cast<const char*>(colon) - s);
  if (c == 0 || s[c - 1] == '-' || c + 1 == n) return false;
  for (size_t i = 0; i < c; ++i)
    if (!(is_alpha(s[i]) || is_digit(s[i]) || s[i] == '-')) return false;
  for (size_t i = c + 1; i < n; ++i)
    if (s[i] < 33 || s[i] > 126 || s[i] == '[' || s[i] == '\\' || s[i] == ']') return false;
  return true;
}

bool mailbox(const char* s, size_t n, bool idn) {
  // The last "@": a quoted local part may hold one.
  size_t at = n;
  for (size_t i = n; i > 0; --i)
    if (s[i - 1] == '@') {
      at = i - 1;
      break;
    }
  if (at == n || !local_part(s, at, idn)) return false;
  const char* domain = s + at + 1;
  const size_t length = n - at - 1;
  if (length >= 2 && domain[0] == '[' && domain[length - 1] == ']') return address_literal(domain + 1, length - 2);
  return is_domain(domain, length, idn);
}

}  // namespace

bool is_email(const char* s, size_t n) { return mailbox(s, n, false); }
bool is_idn_email(const char* s, size_t n) { return mailbox(s, n, true); }

}  // namespace formats
}  // namespace tarnwick
