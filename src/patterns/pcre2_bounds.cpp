// Which translated texts PCRE2 is sure to compile, decided without PCRE2.
//
// Compiling a pattern has to settle whether it compiles (one that does not
// is ignored), and PCRE2's compile is the larger part of that for the common
// shapes. The translator writes those shapes in a small vocabulary: ASCII
// letters and digits, \x{...} escapes, classes of such characters and
// ranges, groups, alternatives, "^", "\z" and the quantifiers. A text in that
// vocabulary is well-formed by construction; PCRE2 could refuse it only for
// its limits: a code point it disallows, a range or a count out of order, a
// count over its maximum, groups nested too deeply, or compiled code over
// 64K code units. This reader parses the vocabulary, checks those limits with
// a wide margin, and bounds the size of the compiled code: at most
// kUnitsPerByte code units per byte of text, times the copies PCRE2 makes of
// a group under a quantifier. Anything else, or anything near a
// limit, answers false, and the caller asks PCRE2 itself.
#include <cstdint>
#include <string>

#include "translate.h"

namespace tarnwick {

namespace {

// No item of the vocabulary compiles to more code units than this many per
// byte of its text: a one-character class "[a]" (3 bytes) is the densest,
// at a 33-unit bitmap class.
const uint64_t kUnitsPerByte = 16;
// PCRE2's compiled code is limited to 65,536 code units (a link size of 2,
// the smallest it is built with); this bound keeps a quarter of it spare.
const uint64_t kMostUnits = 49152;
// PCRE2's default nesting limit is 250 groups; its counts go to 65,535.
const int kDeepestNesting = 100;
const uint32_t kLargestCount = 1000;

class BoundReader {
 public:
  explicit BoundReader(const std::string& text) : p_(text.data()), end_(text.data() + text.size()), depth_(0) {}

  bool surely_compiles() {
    uint64_t units = 0;
    return alternatives(units) && p_ == end_ && units <= kMostUnits;
  }

 private:
  const char* p_;
  const char* end_;
  int depth_;

  static bool alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  bool at(const char* s) const {
    const char* q = p_;
    for (; *s; ++s, ++q)
      if (q == end_ || *q != *s) return false;
    return true;
  }

  static uint64_t cost(const char* from, const char* to) { return kUnitsPerByte * static_cast<uint64_t>(to - from); }

  // Adds `more` to `units`, refusing once the total is over the bound, so
  // that no product of counts can overflow.
  static bool add(uint64_t& units, uint64_t more) {
    units += more;
    return units <= kMostUnits;
  }

  bool alternatives(uint64_t& units) {
    for (;;) {
      if (!sequence(units)) return false;
      if (p_ == end_ || *p_ != '|') return true;
      ++p_;
      if (!add(units, kUnitsPerByte)) return false;
    }
  }

  bool sequence(uint64_t& units) {
    while (p_ != end_ && *p_ != '|' && *p_ != ')') {
      const char* start = p_;
      uint64_t item = 0;
      bool repeatable = true;
      if (*p_ == '^') {
        ++p_;
        repeatable = false;
      } else if (at("\\z")) {
        p_ += 2;
        repeatable = false;
      } else if (*p_ == '(') {
        if (!group(item)) return false;
      } else if (*p_ == '[') {
        if (!character_class()) return false;
      } else if (!character()) {
        return false;
      }
      if (*start != '(') item = cost(start, p_);
      uint64_t copies = 1;
      if (p_ != end_ && (*p_ == '*' || *p_ == '+' || *p_ == '?' || *p_ == '{')) {
        if (!repeatable) return false;
        const char* q = p_;
        if (!quantifier(copies)) return false;
        item += cost(q, p_);
      }
      // PCRE2 lays out a counted group's code as many times as it may match;
      // a counted character or class once, with its counts.
      if (*start != '(') copies = 1;
      if (item > kMostUnits || !add(units, item * copies)) return false;
    }
    return true;
  }

  // "(" or "(?:", the alternatives, ")"; `units`: the group's bound.
  bool group(uint64_t& units) {
    if (++depth_ > kDeepestNesting) return false;
    const int opening = at("(?:") ? 3 : 1;
    p_ += opening;
    if (p_ != end_ && *p_ == '?') return false;  // any other "(?" form
    if (!alternatives(units) || p_ == end_ || *p_ != ')') return false;
    ++p_;
    --depth_;
    return add(units, kUnitsPerByte * (opening + 1));
  }

  // One character: a letter or digit, or \x{...} of a code point PCRE2
  // takes in UTF mode.
  bool character(uint32_t* code_point = 0) {
    if (p_ != end_ && alnum(*p_)) {
      if (code_point) *code_point = static_cast<unsigned char>(*p_);
      ++p_;
      return true;
    }
    if (!at("\\x{")) return false;
    p_ += 3;
    uint32_t value = 0;
    int digits = 0;
    for (; p_ != end_ && *p_ != '}'; ++p_) {
      const char c = *p_;
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return false;
      if (++digits > 6) return false;
      value = value * 16 + static_cast<uint32_t>(d);
    }
    if (p_ == end_ || digits == 0) return false;
    ++p_;
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    if (code_point) *code_point = value;
    return true;
  }

  // "[" or "[^", then characters and ranges of them in order, then "]".
  bool character_class() {
    ++p_;
    if (p_ != end_ && *p_ == '^') ++p_;
    bool members = false;
    while (p_ != end_ && *p_ != ']') {
      uint32_t low, high;
      if (!character(&low)) return false;
      if (p_ != end_ && *p_ == '-') {
        ++p_;
        if (!character(&high) || high < low) return false;
      }
      members = true;
    }
    if (p_ == end_ || !members) return false;
    ++p_;
    return true;
  }

  // "*", "+", "?", "{n}", "{n,}" or "{n,m}", then perhaps "?" (lazy).
  // `copies`: how many times PCRE2 may lay out the quantified item's code.
  bool quantifier(uint64_t& copies) {
    const char c = *p_++;
    if (c == '{') {
      uint32_t least, most;
      if (!count(least)) return false;
      most = least;
      bool bounded = true;
      if (p_ != end_ && *p_ == ',') {
        ++p_;
        if (p_ != end_ && *p_ == '}') bounded = false;
        else if (!count(most)) return false;
      }
      if (p_ == end_ || *p_ != '}' || most < least) return false;
      ++p_;
      copies = (bounded ? most : least) + 1;
    } else {
      copies = 2;
    }
    if (p_ != end_ && *p_ == '?') ++p_;
    return true;
  }

  bool count(uint32_t& n) {
    n = 0;
    const char* start = p_;
    for (; p_ != end_ && *p_ >= '0' && *p_ <= '9'; ++p_) {
      n = n * 10 + static_cast<uint32_t>(*p_ - '0');
      if (n > kLargestCount) return false;
    }
    return p_ != start;
  }
};

}  // namespace

bool pcre2_surely_compiles(const std::string& text) { return BoundReader(text).surely_compiles(); }

}  // namespace tarnwick
