// The address grammars that the URI, email and IP checkers share.
#ifndef TARNWICK_FORMATS_IP_H
#define TARNWICK_FORMATS_IP_H

#include <cstddef>

namespace tarnwick {
namespace formats {

// Four decimal octets, 0 to 255, without leading zeros.
bool dotted_quad(const char* s, size_t n);
// An IPv6 address as RFC 4291 section 2.2 writes it.
bool ipv6_text(const char* s, size_t n);

}  // namespace formats
}  // namespace tarnwick

#endif  // TARNWICK_FORMATS_IP_H
