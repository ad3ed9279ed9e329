// Host names. "hostname": RFC 1123 section 2.1 (labels of letters, digits
// and hyphens, 1 to 63 octets, 253 in all), where a label with "--" in its
// third and fourth place must be an A-label ("xn--" and the Punycode of a
// valid U-label, RFC 5890 section 2.3.2.1). "idn-hostname": RFC 5890-5893,
// labels separated by any of the four full stops of RFC 3490, each an
// ASCII label as above or a U-label.
//
// No library for IDNA2008 is available on every platform R packages build
// on, so the U-label rules are written here by hand: the hyphen rules and
// the leading combining mark of RFC 5891 section 5.4, the contextual rules
// of RFC 5892 appendix A, the Bidi rule of RFC 5893, and the DISALLOWED
// code points the derived property of RFC 5892 gives, as far as the ranges
// below reach (the full table of Unicode properties is not carried).
#include "formats.h"
#include "punycode.h"
#include "text.h"

namespace tarnwick {
namespace formats {

namespace {

typedef std::vector<uint32_t> Points;

struct Span {
  uint32_t first, last;
};

template <size_t N>
bool in(const Span (&table)[N], uint32_t c) {
  for (const Span& s : table)
    if (c >= s.first && c <= s.last) return true;
  return false;
}

// Combining marks (general categories Mn, Mc, Me) of the common scripts.
const Span kMarks[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5},
    {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},
    {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0711, 0x0711}, {0x0730, 0x074A}, {0x07A6, 0x07B0}, {0x07EB, 0x07F3},
    {0x0816, 0x082D}, {0x0859, 0x085B}, {0x08D3, 0x0903}, {0x093A, 0x093C}, {0x093E, 0x094F}, {0x0951, 0x0957},
    {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09BC, 0x09BC}, {0x09BE, 0x09CD}, {0x09D7, 0x09D7}, {0x09E2, 0x09E3},
    {0x0A01, 0x0A03}, {0x0A3C, 0x0A51}, {0x0A70, 0x0A71}, {0x0A75, 0x0A75}, {0x0A81, 0x0A83}, {0x0ABC, 0x0ABC},
    {0x0ABE, 0x0ACD}, {0x0AE2, 0x0AE3}, {0x0B01, 0x0B03}, {0x0B3C, 0x0B3C}, {0x0B3E, 0x0B57}, {0x0B82, 0x0B82},
    {0x0BBE, 0x0BCD}, {0x0BD7, 0x0BD7}, {0x0C00, 0x0C04}, {0x0C3E, 0x0C56}, {0x0C81, 0x0C83}, {0x0CBC, 0x0CBC},
    {0x0CBE, 0x0CD6}, {0x0D00, 0x0D03}, {0x0D3B, 0x0D3C}, {0x0D3E, 0x0D4D}, {0x0D57, 0x0D57}, {0x0D81, 0x0D83},
    {0x0DCA, 0x0DDF}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x0EB1, 0x0EB1}, {0x0EB4, 0x0EBC},
    {0x0EC8, 0x0ECD}, {0x0F18, 0x0F19}, {0x0F35, 0x0F35}, {0x0F37, 0x0F37}, {0x0F39, 0x0F39}, {0x0F3E, 0x0F3F},
    {0x0F71, 0x0F84}, {0x0F86, 0x0F87}, {0x0F8D, 0x0FBC}, {0x102B, 0x103E}, {0x1056, 0x1059}, {0x135D, 0x135F},
    {0x1712, 0x1714}, {0x17B4, 0x17D3}, {0x180B, 0x180D}, {0x1AB0, 0x1AFF}, {0x1B00, 0x1B04}, {0x1B34, 0x1B44},
    {0x1DC0, 0x1DFF}, {0x20D0, 0x20F0}, {0x302A, 0x302F}, {0x3099, 0x309A}, {0xA66F, 0xA672}, {0xA674, 0xA67D},
    {0xA802, 0xA802}, {0xA806, 0xA806}, {0xA80B, 0xA80B}, {0xA823, 0xA827}, {0xFB1E, 0xFB1E}, {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F}, {0x1D165, 0x1D169}, {0x1D16D, 0x1D172}, {0xE0100, 0xE01EF},
};

// DISALLOWED (RFC 5892 section 2.6 and the exceptions of section 2.6's
// table): controls, spaces, symbols and punctuation, compatibility forms,
// private use, and the code points listed by name.
const Span kDisallowed[] = {
    {0x0080, 0x00B6}, {0x00B8, 0x00DE}, {0x00F7, 0x00F7}, {0x0340, 0x0341}, {0x0343, 0x0345}, {0x037A, 0x037A},
    {0x037E, 0x037E}, {0x0384, 0x038A}, {0x0640, 0x0640}, {0x07FA, 0x07FA}, {0x0E33, 0x0E33}, {0x0EB3, 0x0EB3},
    {0x10A0, 0x10C5}, {0x115F, 0x1160}, {0x1E9E, 0x1E9E}, {0x2000, 0x200B}, {0x200E, 0x2BFF}, {0x2E00, 0x2E7F},
    {0x3000, 0x3004}, {0x3008, 0x3020}, {0x302E, 0x3035}, {0x3036, 0x303B}, {0x303D, 0x303F}, {0x309B, 0x309C},
    {0x3164, 0x3164}, {0x3190, 0x319F}, {0x3200, 0x33FF}, {0xD800, 0xF8FF}, {0xF900, 0xFAFF}, {0xFB00, 0xFB1C},
    {0xFE10, 0xFE1F}, {0xFE30, 0xFE6F}, {0xFEFF, 0xFEFF}, {0xFF00, 0xFFEF}, {0xFFF0, 0xFFFF}, {0x1D400, 0x1D7FF},
    {0x1F000, 0x1FAFF}, {0xE0000, 0xE007F}, {0xF0000, 0x10FFFF},
};

const Span kViramas[] = {
    {0x094D, 0x094D}, {0x09CD, 0x09CD}, {0x0A4D, 0x0A4D}, {0x0ACD, 0x0ACD}, {0x0B4D, 0x0B4D}, {0x0BCD, 0x0BCD},
    {0x0C4D, 0x0C4D}, {0x0CCD, 0x0CCD}, {0x0D3B, 0x0D3C}, {0x0D4D, 0x0D4D}, {0x0DCA, 0x0DCA}, {0x0E3A, 0x0E3A},
    {0x0EBA, 0x0EBA}, {0x0F84, 0x0F84}, {0x1039, 0x103A}, {0x1714, 0x1714}, {0x1734, 0x1734}, {0x17D2, 0x17D2},
    {0x1A60, 0x1A60}, {0x1B44, 0x1B44}, {0x1BAA, 0x1BAB}, {0x1BF2, 0x1BF3}, {0x2D7F, 0x2D7F}, {0xA806, 0xA806},
    {0xA8C4, 0xA8C4}, {0xA953, 0xA953}, {0xA9C0, 0xA9C0}, {0xAAF6, 0xAAF6}, {0xABED, 0xABED}, {0x10A3F, 0x10A3F},
    {0x11046, 0x11046}, {0x1107F, 0x1107F}, {0x110B9, 0x110B9}, {0x11133, 0x11134},
};

// Letters of Arabic and Syriac that join on both sides or on the right
// (Joining_Type D or R), for the rule of ZERO WIDTH NON-JOINER.
const Span kJoining[] = {{0x0620, 0x063F}, {0x0641, 0x064A}, {0x066E, 0x066F}, {0x0671, 0x06D3}, {0x06D5, 0x06D5},
                         {0x06EE, 0x06EF}, {0x06FA, 0x06FC}, {0x06FF, 0x06FF}, {0x0710, 0x0710}, {0x0712, 0x072F},
                         {0x074D, 0x077F}, {0x08A0, 0x08C7}};

bool greek(uint32_t c) { return (c >= 0x0370 && c <= 0x03FF && c != 0x0375) || (c >= 0x1F00 && c <= 0x1FFF); }
bool hebrew(uint32_t c) { return (c >= 0x0591 && c <= 0x05F4) || (c >= 0xFB1D && c <= 0xFB4F); }
bool japanese(uint32_t c) {
  return (c >= 0x3040 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF && c != 0x30FB) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F) || c == 0x3005 ||
         c == 0x3006 || c == 0x3007;
}

// The Bidi classes that RFC 5893 tells apart.
enum Bidi { kL, kR, kAL, kAN, kEN, kES, kCS, kET, kON, kBN, kNSM };

Bidi bidi_class(uint32_t c) {
  if (c >= '0' && c <= '9') return kEN;
  if (c == '-') return kES;
  if (c == 0x200C || c == 0x200D) return kBN;
  if (in(kMarks, c)) return kNSM;
  if ((c >= 0x0660 && c <= 0x0669) || c == 0x066B || c == 0x066C || (c >= 0x0600 && c <= 0x0605) || c == 0x06DD)
    return kAN;
  if (c >= 0x06F0 && c <= 0x06F9) return kEN;
  if ((c >= 0x0590 && c <= 0x05FF) || (c >= 0x07C0 && c <= 0x085F) || (c >= 0xFB1D && c <= 0xFB4F) ||
      (c >= 0x10800 && c <= 0x10FFF))
    return kR;
  if ((c >= 0x0600 && c <= 0x07BF) || (c >= 0x0860 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
      (c >= 0xFE70 && c <= 0xFEFF))
    return kAL;
  return kL;
}

bool right_to_left(const Points& label) {
  for (uint32_t c : label) {
    const Bidi b = bidi_class(c);
    if (b == kR || b == kAL || b == kAN) return true;
  }
  return false;
}

// RFC 5893 section 2, for a label of a domain name that has a right-to-left label.
bool bidi_rule(const Points& label) {
  if (label.empty()) return false;
  const Bidi first = bidi_class(label[0]);
  if (first != kL && first != kR && first != kAL) return false;
  size_t end = label.size();
  while (end > 0 && bidi_class(label[end - 1]) == kNSM) --end;
  if (end == 0) return false;
  const Bidi last = bidi_class(label[end - 1]);
  if (first == kL) {
    for (uint32_t c : label) {
      const Bidi b = bidi_class(c);
      if (!(b == kL || b == kEN || b == kES || b == kCS || b == kET || b == kON || b == kBN || b == kNSM)) return false;
    }
    return last == kL || last == kEN;
  }
  bool en = false, an = false;
  for (uint32_t c : label) {
    const Bidi b = bidi_class(c);
    if (b == kL) return false;
    en = en || b == kEN;
    an = an || b == kAN;
  }
  return !(en && an) && (last == kR || last == kAL || last == kEN || last == kAN);
}

// RFC 5892 appendix A, for the code point at `i`.
bool context_allows(const Points& label, size_t i) {
  const uint32_t c = label[i];
  const uint32_t before = i > 0 ? label[i - 1] : 0, after = i + 1 < label.size() ? label[i + 1] : 0;
  switch (c) {
    case 0x200C: {  // ZERO WIDTH NON-JOINER
      if (i > 0 && in(kViramas, before)) return true;
      size_t b = i, a = i + 1;
      while (b > 0 && in(kMarks, label[b - 1])) --b;
      while (a < label.size() && in(kMarks, label[a])) ++a;
      return b > 0 && a < label.size() && in(kJoining, label[b - 1]) && in(kJoining, label[a]);
    }
    case 0x200D: return i > 0 && in(kViramas, before);  // ZERO WIDTH JOINER
    case 0x00B7: return before == 'l' && after == 'l';  // MIDDLE DOT
    case 0x0375: return i + 1 < label.size() && greek(after);  // GREEK LOWER NUMERAL SIGN
    case 0x05F3:
    case 0x05F4: return i > 0 && hebrew(before);  // HEBREW PUNCTUATION GERESH, GERSHAYIM
    case 0x30FB:  // KATAKANA MIDDLE DOT
      for (uint32_t other : label)
        if (japanese(other)) return true;
      return false;
    default: return true;
  }
}

bool is_ldh(uint32_t c) { return (c < 0x80 && (is_alpha(static_cast<char>(c)) || is_digit(static_cast<char>(c)))) || c == '-'; }

// RFC 5891 section 5.4 and RFC 5892: a label of code points as an IDN label.
bool u_label(const Points& label) {
  if (label.empty() || label.size() > 63) return false;
  if (label[0] == '-' || label.back() == '-') return false;
  if (label.size() >= 4 && label[2] == '-' && label[3] == '-') return false;
  if (in(kMarks, label[0])) return false;
  bool arabic_indic = false, extended = false;
  for (size_t i = 0; i < label.size(); ++i) {
    const uint32_t c = label[i];
    if (c < 0x80) {
      if (!is_ldh(c) || (c >= 'A' && c <= 'Z')) return false;
      continue;
    }
    if (in(kDisallowed, c) && c != 0x200C && c != 0x200D) return false;
    if (!context_allows(label, i)) return false;
    arabic_indic = arabic_indic || (c >= 0x0660 && c <= 0x0669);
    extended = extended || (c >= 0x06F0 && c <= 0x06F9);
  }
  return !(arabic_indic && extended);
}

bool ascii_only(const Points& label) {
  for (uint32_t c : label)
    if (c >= 0x80) return false;
  return true;
}

// A label of ASCII characters: letters, digits and hyphens, and an A-label
// where its third and fourth characters are hyphens. Its code points (the
// decoded U-label for an A-label) go to `points`.
bool ascii_label(const Points& label, Points* points) {
  if (label.empty() || label.size() > 63 || label[0] == '-' || label.back() == '-') return false;
  for (uint32_t c : label)
    if (!is_ldh(c)) return false;
  if (!(label.size() >= 4 && label[2] == '-' && label[3] == '-')) {
    *points = label;
    return true;
  }
  if (lower(static_cast<char>(label[0])) != 'x' || lower(static_cast<char>(label[1])) != 'n') return false;
  std::string tail;
  for (size_t i = 4; i < label.size(); ++i) tail.push_back(lower(static_cast<char>(label[i])));
  std::string again;
  if (!punycode_decode(tail.data(), tail.size(), points) || ascii_only(*points) || !u_label(*points) ||
      !punycode_encode(*points, &again) || again != tail)
    return false;
  return true;
}

bool full_stop(uint32_t c, bool idn) { return c == '.' || (idn && (c == 0x3002 || c == 0xFF0E || c == 0xFF61)); }

// The common case, read in place: ASCII labels none of which is an A-label
// (nor could be: no "--" in the third and fourth place). False when the
// name needs the general reading, `*valid` its verdict otherwise.
bool plain_ascii_name(const char* s, size_t n, bool* valid) {
  if (n > 253) return false;
  size_t start = 0;
  for (size_t i = 0; i <= n; ++i) {
    if (i < n && s[i] != '.') {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= 0x80) return false;
      if (!is_ldh(c)) return *valid = false, true;
      continue;
    }
    const size_t length = i - start;
    if (length == 0 || length > 63 || s[start] == '-' || s[i - 1] == '-') return *valid = false, true;
    if (length >= 4 && s[start + 2] == '-' && s[start + 3] == '-') return false;
    start = i + 1;
  }
  return *valid = true, true;
}

bool host_name(const char* s, size_t n, bool idn) {
  bool valid;
  if (plain_ascii_name(s, n, &valid)) return valid;
  Points all;
  if (n == 0 || !decode_utf8(s, n, &all)) return false;
  std::vector<Points> labels(1);
  for (uint32_t c : all) {
    if (full_stop(c, idn))
      labels.emplace_back();
    else
      labels.back().push_back(c);
  }
  size_t length = labels.size() - 1;  // the dots
  std::vector<Points> decoded(labels.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    const Points& label = labels[i];
    if (ascii_only(label)) {
      if (!ascii_label(label, &decoded[i])) return false;
      length += label.size();
    } else {
      std::string encoded;
      if (!idn || !u_label(label) || !punycode_encode(label, &encoded) || encoded.size() + 4 > 63) return false;
      decoded[i] = label;
      length += encoded.size() + 4;
    }
  }
  if (length > 253) return false;
  bool bidi = false;
  for (const Points& label : decoded) bidi = bidi || right_to_left(label);
  if (bidi)
    for (const Points& label : decoded)
      if (!bidi_rule(label)) return false;
  return true;
}

}  // namespace

bool is_hostname(const char* s, size_t n) { return host_name(s, n, false); }
bool is_idn_hostname(const char* s, size_t n) { return host_name(s, n, true); }

// The domain of an e-mail address (email.cpp).
bool is_domain(const char* s, size_t n, bool idn) { return host_name(s, n, idn); }

}  // namespace formats
}  // namespace tarnwick
