// Punycode (RFC 3492), the encoding of an A-label's tail.
#ifndef TARNWICK_FORMATS_PUNYCODE_H
#define TARNWICK_FORMATS_PUNYCODE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {
namespace formats {

// The code points `s` encodes; false for text that is no Punycode.
bool punycode_decode(const char* s, size_t n, std::vector<uint32_t>* out);
// The Punycode of `points` (lower-case digits); false on overflow.
bool punycode_encode(const std::vector<uint32_t>& points, std::string* out);

}  // namespace formats
}  // namespace tarnwick

#endif  // TARNWICK_FORMATS_PUNYCODE_H
