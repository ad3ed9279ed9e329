// The decoder and encoder of RFC 3492 section 6, with its parameters.
#include "punycode.h"

#include "text.h"

namespace tarnwick {
namespace formats {

namespace {

// Converts between a sequence of code points and its Punycode text. Both directions go through the
// same states: a code value that starts at 128 and rises, and a bias that adapt recomputes after
// each non-ASCII code point. The decoder and encoder must pass the same values to threshold and
// adapt at matching steps, or one could not read what the other wrote.
const uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700, kInitialBias = 72, kInitialN = 128;

// The loop brings delta down to 455 or less, which also keeps the last product within 32 bits;
// points must not be 0. With delta 745, points 6 and first set, 745 / 700 gives 1 and the result
// is 36 * 1 / 39 = 0.
uint32_t adapt(uint32_t delta, uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// The value of a digit, or kBase for a character that is none.
uint32_t digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0' + 26);
  if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
  return kBase;
}

char digit_char(uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// k - bias held to 1..26; testing k <= bias first keeps the unsigned subtraction from wrapping.
uint32_t threshold(uint32_t k, uint32_t bias) { return k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias; }

}  // namespace

bool punycode_decode(const char* s, size_t n, std::vector<uint32_t>* out) {
  out->clear();
  size_t basic = 0;
  bool delimited = false;
  for (size_t j = 0; j < n; ++j)
    if (s[j] == '-') basic = j, delimited = true;
  for (size_t j = 0; j < basic; ++j) {
    if (static_cast<unsigned char>(s[j]) >= 0x80) return false;
    out->push_back(static_cast<unsigned char>(s[j]));
  }
  uint32_t code = kInitialN, bias = kInitialBias;
  uint64_t i = 0;
  for (size_t in = delimited ? basic + 1 : 0; in < n;) {
    const uint64_t old = i;
    uint64_t w = 1;
    for (uint32_t k = kBase;; k += kBase) {
      if (in >= n) return false;
      const uint32_t d = digit_value(s[in++]);
      if (d >= kBase) return false;
      i += d * w;
      // This cap and the one on w keep the 64-bit arithmetic from overflowing and let i - old fit
      // the 32-bit cast below.
      if (i > 0x10FFFF * 64ULL) return false;
      const uint32_t t = threshold(k, bias);
      if (d < t) break;
      w *= kBase - t;
      if (w > 0x10FFFF * 64ULL) return false;
    }
    const uint32_t points = static_cast<uint32_t>(out->size() + 1);
    bias = adapt(static_cast<uint32_t>(i - old), points, old == 0);
    // i holds both the full passes over the output and a position in it. For "bcher-kva", i is 745
    // with 6 points: 745 / 6 = 124 makes code 252, and the remainder 1 puts it after the b.
    const uint64_t next = code + i / points;
    if (next > 0x10FFFF || (next >= 0xD800 && next <= 0xDFFF)) return false;
    code = static_cast<uint32_t>(next);
    i %= points;
    out->insert(out->begin() + static_cast<std::ptrdiff_t>(i), code);
    ++i;
  }
  return true;
}

bool punycode_encode(const std::vector<uint32_t>& points, std::string* out) {
  out->clear();
  for (uint32_t c : points)
    if (c < 0x80) out->push_back(static_cast<char>(c));
  const size_t basic = out->size();
  size_t handled = basic;
  if (basic > 0) out->push_back('-');
  uint32_t code = kInitialN, bias = kInitialBias;
  uint64_t delta = 0;
  while (handled < points.size()) {
    uint32_t m = 0x110000;
    for (uint32_t c : points)
      if (c >= code && c < m) m = c;
    // Each code value skipped costs one step for every one of the handled + 1 insertion positions,
    // so delta matches the decoder's i.
    delta += static_cast<uint64_t>(m - code) * (handled + 1);
    if (delta > 0xFFFFFFFFULL) return false;
    code = m;
    for (uint32_t c : points) {
      if (c < code) ++delta;
      if (c == code) {
        uint64_t q = delta;
        for (uint32_t k = kBase;; k += kBase) {
          const uint32_t t = threshold(k, bias);
          if (q < t) break;
          out->push_back(digit_char(static_cast<uint32_t>(t + (q - t) % (kBase - t))));
          q = (q - t) / (kBase - t);
        }
        out->push_back(digit_char(static_cast<uint32_t>(q)));
        bias = adapt(static_cast<uint32_t>(delta), static_cast<uint32_t>(handled + 1), handled == basic);
        delta = 0;
        ++handled;
      }
    }
    ++delta;
    ++code;
  }
  return true;
}

}  // namespace formats
}  // namespace tarnwick
