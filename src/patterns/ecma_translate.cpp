// ECMA-262 regular expressions, as JSON Schema's "pattern" and
// "patternProperties" use them, rewritten into the syntax that RE2 and PCRE2
// share, so that either library matches what ECMA-262 means.
//
// Two grammars: the strict one of the u flag (`new RegExp(pattern, "u")`),
// and the one of web browsers (ECMA-262 Annex B: braces that are not a
// quantifier, "\-" or "\_" outside a class, legacy octal escapes, "\c"
// without a letter), which Pattern::compile falls back on. Both read the
// pattern and the string as sequences of code points.
//
// Everything whose meaning differs between ECMA-262 and the two libraries is
// spelled out instead of passed on: every literal that is not an ASCII letter
// or digit becomes \x{...}; ".", \d, \w, \s and their negations become explicit
// ranges of code points (ECMA's \s includes U+00A0, U+FEFF, U+2028 ...); "$"
// becomes \z (end of the string only); named groups become numbered ones.
// Counted repetition above RE2's limit of 1000 is written as a concatenation
// of chunks of at most 1000.
#include "translate.h"

#include <stdint.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

typedef std::vector<std::pair<uint32_t, uint32_t> > Ranges;

const uint32_t kMaxCodePoint = 0x10FFFF;
const uint32_t kNone = 0xFFFFFFFF;
// What class_atom() returns for a class escape (\d, \S, \p{L}).
const uint32_t kClassEscape = 0xFFFFFFFE;
// Groups nested deeper than this are refused: the reader below recurses once
// per group.
const unsigned kMaxGroupDepth = 500;
const uint32_t kMaxRepeatChunk = 1000;
// A count above this is refused: no engine expands such a pattern.
const uint32_t kMaxCount = 100000;

// A malformed pattern; caught where reading starts.
struct Refused {};

bool decode_utf8(const char* p, size_t n, std::vector<uint32_t>& out) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(p);
  size_t i = 0;
  while (i < n) {
    uint32_t c = s[i];
    int extra = 0;
    uint32_t min = 0;
    if (c < 0x80) {
    } else if ((c & 0xE0) == 0xC0) { c &= 0x1F; extra = 1; min = 0x80;
    } else if ((c & 0xF0) == 0xE0) { c &= 0x0F; extra = 2; min = 0x800;
    } else if ((c & 0xF8) == 0xF0) { c &= 0x07; extra = 3; min = 0x10000;
    } else return false;
    if (n - i <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; k++) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    if (c < min || c > kMaxCodePoint || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out.push_back(c);
    i += extra + 1;
  }
  return true;
}

bool is_digit(uint32_t c) { return c >= '0' && c <= '9'; }
bool is_hex(uint32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_letter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_surrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
uint32_t hex_value(uint32_t c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
bool is_syntax_character(uint32_t c) {
  return c == '^' || c == '$' || c == '\\' || c == '.' || c == '*' || c == '+' || c == '?' || c == '(' ||
         c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == '|';
}

// "\x{...}" of `c` in lower-case hex without leading zeros, appended to `out`.
void put_hex_escape(std::string& out, uint32_t c) {
  static const char digits[] = "0123456789abcdef";
  char h[12];
  size_t n = sizeof h;
  h[--n] = '}';
  do { h[--n] = digits[c & 15]; c >>= 4; } while (c);
  h[--n] = '{';
  h[--n] = 'x';
  h[--n] = '\\';
  out.append(h + n, sizeof h - n);
}

void put_literal(std::string& out, uint32_t c) {
  if (is_letter(c) || is_digit(c))
    out += static_cast<char>(c);
  else
    put_hex_escape(out, c);
}

// A class that matches nothing, in a form both libraries accept.
const char* const kNothing = "[^\\x{0}-\\x{10ffff}]";
// ".": every code point but the line terminators of ECMA-262.
const char* const kAnyButLineTerminator = "[^\\x{a}\\x{d}\\x{2028}-\\x{2029}]";

// Sorted, with overlapping and adjacent ranges merged, in place.
void normalize(Ranges& r) {
  std::sort(r.begin(), r.end());
  size_t kept = 0;
  for (size_t i = 0; i < r.size(); i++) {
    if (kept && r[i].first <= r[kept - 1].second + 1)
      r[kept - 1].second = std::max(r[kept - 1].second, r[i].second);
    else
      r[kept++] = r[i];
  }
  r.resize(kept);
}

Ranges normalized(Ranges r) {
  normalize(r);
  return r;
}

Ranges complement(const Ranges& r) {
  Ranges n = normalized(r), out;
  uint32_t next = 0;
  for (size_t i = 0; i < n.size(); i++) {
    if (n[i].first > next) out.push_back(std::make_pair(next, n[i].first - 1));
    next = n[i].second + 1;
  }
  if (next <= kMaxCodePoint) out.push_back(std::make_pair(next, kMaxCodePoint));
  return out;
}

// A set of code points: explicit ranges plus Unicode property escapes that
// are passed on as written (\p{L}); `negated` applies to the whole.
struct CharSet {
  Ranges ranges;
  std::string properties;
};

Ranges digit_ranges() { return Ranges(1, std::make_pair(uint32_t('0'), uint32_t('9'))); }
Ranges word_ranges() {
  Ranges r = digit_ranges();
  r.push_back(std::make_pair(uint32_t('A'), uint32_t('Z')));
  r.push_back(std::make_pair(uint32_t('_'), uint32_t('_')));
  r.push_back(std::make_pair(uint32_t('a'), uint32_t('z')));
  return r;
}
// WhiteSpace and LineTerminator of ECMA-262.
Ranges space_ranges() {
  static const uint32_t table[][2] = {{0x09, 0x0D}, {0x20, 0x20}, {0xA0, 0xA0}, {0x1680, 0x1680},
                                      {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F},
                                      {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF}};
  Ranges r;
  for (size_t i = 0; i < sizeof table / sizeof table[0]; i++) r.push_back(std::make_pair(table[i][0], table[i][1]));
  return r;
}
// The ranges (normalized here) as the members of a class.
void put_class_body(std::string& out, Ranges& ranges) {
  normalize(ranges);
  for (size_t i = 0; i < ranges.size(); i++) {
    // Surrogate code points never occur in UTF-8 text and PCRE2 refuses them
    // as range ends.
    uint32_t lo = ranges[i].first, hi = ranges[i].second;
    if (lo >= 0xD800 && hi <= 0xDFFF) continue;
    if (lo >= 0xD800 && lo <= 0xDFFF) lo = 0xE000;
    if (hi >= 0xD800 && hi <= 0xDFFF) hi = 0xD7FF;
    put_hex_escape(out, lo);
    if (hi != lo) {
      out += '-';
      put_hex_escape(out, hi);
    }
  }
}

// The class of `set` appended to `out` (its ranges are normalized on the way).
void put_class(std::string& out, CharSet& set, bool negated) {
  const size_t start = out.size();
  out += negated ? "[^" : "[";
  const size_t body = out.size();
  put_class_body(out, set.ranges);
  out += set.properties;
  if (out.size() == body) {
    out.resize(start);
    out += negated ? "[\\x{0}-\\x{10ffff}]" : kNothing;
    return;
  }
  out += ']';
}

// General_Category values of ECMA-262 (long names and aliases) with the short
// names both libraries know.
const char* general_category(const std::string& name) {
  static const char* const table[][3] = {
      {"L", "Letter", 0}, {"Lu", "Uppercase_Letter", 0}, {"Ll", "Lowercase_Letter", 0},
      {"Lt", "Titlecase_Letter", 0}, {"Lm", "Modifier_Letter", 0}, {"Lo", "Other_Letter", 0},
      {"M", "Mark", "Combining_Mark"}, {"Mn", "Nonspacing_Mark", 0}, {"Mc", "Spacing_Mark", 0},
      {"Me", "Enclosing_Mark", 0}, {"N", "Number", 0}, {"Nd", "Decimal_Number", "digit"},
      {"Nl", "Letter_Number", 0}, {"No", "Other_Number", 0}, {"P", "Punctuation", "punct"},
      {"Pc", "Connector_Punctuation", 0}, {"Pd", "Dash_Punctuation", 0}, {"Ps", "Open_Punctuation", 0},
      {"Pe", "Close_Punctuation", 0}, {"Pi", "Initial_Punctuation", 0}, {"Pf", "Final_Punctuation", 0},
      {"Po", "Other_Punctuation", 0}, {"S", "Symbol", 0}, {"Sm", "Math_Symbol", 0},
      {"Sc", "Currency_Symbol", 0}, {"Sk", "Modifier_Symbol", 0}, {"So", "Other_Symbol", 0},
      {"Z", "Separator", 0}, {"Zs", "Space_Separator", 0}, {"Zl", "Line_Separator", 0},
      {"Zp", "Paragraph_Separator", 0}, {"C", "Other", 0}, {"Cc", "Control", "cntrl"},
      {"Cf", "Format", 0}, {"Co", "Private_Use", 0}, {"Cn", "Unassigned", 0}};
  for (size_t i = 0; i < sizeof table / sizeof table[0]; i++)
    for (int k = 0; k < 3; k++)
      if (table[i][k] && name == table[i][k]) return table[i][0];
  return 0;
}

class Translator {
 public:
  Translator(const std::vector<uint32_t>& pattern, bool unicode)
      : p_(pattern), unicode_(unicode), pos_(0), depth_(0), groups_(0), backtracking_(false) {
    count_groups();
  }

  // The translation is written to one string as the pattern is read; a
  // quantifier looks back at the text of its atom there.
  std::string run() {
    out_.reserve(p_.size() * 4);
    disjunction();
    if (pos_ != p_.size()) throw Refused();  // a ")" with no "("
    return std::move(out_);
  }

  bool backtracking() const { return backtracking_; }

 private:
  bool at_end() const { return pos_ >= p_.size(); }
  uint32_t peek(size_t ahead = 0) const { return pos_ + ahead < p_.size() ? p_[pos_ + ahead] : kNone; }
  bool accept(uint32_t c) {
    if (peek() != c) return false;
    pos_++;
    return true;
  }
  void expect(uint32_t c) {
    if (!accept(c)) throw Refused();
  }

  // Capturing groups, numbered by their "(" from the left, and the names of
  // the named ones: a back-reference may point forward.
  void count_groups() {
    bool in_class = false;
    for (size_t i = 0; i < p_.size(); i++) {
      uint32_t c = p_[i];
      if (c == '\\') { i++; continue; }
      if (in_class) { if (c == ']') in_class = false; continue; }
      if (c == '[') { in_class = true; continue; }
      if (c != '(') continue;
      if (i + 1 < p_.size() && p_[i + 1] == '?') {
        if (!(i + 2 < p_.size() && p_[i + 2] == '<')) continue;
        if (i + 3 < p_.size() && (p_[i + 3] == '=' || p_[i + 3] == '!')) continue;
        size_t j = i + 3;
        std::vector<uint32_t> name;
        while (j < p_.size() && p_[j] != '>') name.push_back(p_[j++]);
        names_[name] = groups_ + 1;
      }
      groups_++;
    }
  }

  void disjunction() {
    alternative();
    while (accept('|')) {
      out_ += '|';
      alternative();
    }
  }

  void alternative() {
    while (!at_end() && peek() != '|' && peek() != ')') term();
  }

  void group(const char* open) {
    if (++depth_ > kMaxGroupDepth) throw Refused();
    out_ += open;
    disjunction();
    expect(')');
    depth_--;
    out_ += ')';
  }

  // One term, appended to out_.
  void term() {
    const size_t atom = out_.size();
    uint32_t c = peek();
    // Assertions: not quantifiable, except lookaheads in the web grammar.
    if (c == '^') { pos_++; no_quantifier(); out_ += '^'; return; }
    if (c == '$') { pos_++; no_quantifier(); out_ += "\\z"; return; }
    if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
      pos_ += 2;
      no_quantifier();
      if (p_[pos_ - 1] == 'b') {
        out_ += "\\b";
        return;
      }
      // RE2 finds \B between the bytes of one multi-byte character; PCRE2
      // looks at whole characters.
      backtracking_ = true;
      out_ += "\\B";
      return;
    }
    if (c == '(' && peek(1) == '?') {
      uint32_t k = peek(2);
      if (k == '=' || k == '!') {
        pos_ += 3;
        backtracking_ = true;
        group(k == '=' ? "(?=" : "(?!");
        if (unicode_) no_quantifier();
        quantified(atom);
        return;
      }
      if (k == '<' && (peek(3) == '=' || peek(3) == '!')) {
        uint32_t kind = peek(3);
        pos_ += 4;
        backtracking_ = true;
        group(kind == '=' ? "(?<=" : "(?<!");
        no_quantifier();
        return;
      }
      if (k == ':') { pos_ += 3; group("(?:"); quantified(atom); return; }
      if (k == '<') {
        pos_ += 3;
        std::vector<uint32_t> name;
        while (!at_end() && peek() != '>') name.push_back(p_[pos_++]);
        expect('>');
        if (!valid_group_name(name)) throw Refused();
        if (!defined_names_.insert(std::make_pair(name, 1)).second) throw Refused();  // duplicate name
        group("(");
        quantified(atom);
        return;
      }
      throw Refused();
    }
    if (c == '(') { pos_++; group("("); quantified(atom); return; }
    if (c == ')') throw Refused();
    if (c == '*' || c == '+' || c == '?') throw Refused();  // nothing to repeat
    if (c == '{') {
      if (unicode_) throw Refused();
      size_t save = pos_;
      uint32_t lo, hi;
      if (read_braces(lo, hi)) throw Refused();  // a quantifier with nothing to repeat
      pos_ = save + 1;
      put_literal(out_, '{');
      quantified(atom);
      return;
    }
    if ((c == '}' || c == ']') && unicode_) throw Refused();
    if (c == '[') { pos_++; char_class(); quantified(atom); return; }
    if (c == '.') { pos_++; out_ += kAnyButLineTerminator; quantified(atom); return; }
    if (c == '\\') { pos_++; atom_escape(); quantified(atom); return; }
    pos_++;
    put_literal(out_, c);
    quantified(atom);
  }

  static bool valid_group_name(const std::vector<uint32_t>& name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); i++) {
      uint32_t c = name[i];
      bool ok = is_letter(c) || c == '_' || c == '$' || c >= 0x80 || (i > 0 && is_digit(c));
      if (!ok) return false;
    }
    return true;
  }

  void no_quantifier() {
    uint32_t c = peek();
    if (c == '*' || c == '+' || c == '?') throw Refused();
    if (c == '{') {
      size_t save = pos_;
      uint32_t lo, hi;
      bool q = read_braces(lo, hi);
      pos_ = save;
      if (q || unicode_) throw Refused();
    }
  }

  // "{n}", "{n,}" or "{n,m}" at the current position: consumed and true, or
  // false with the position unspecified. `hi` is kNone for no upper bound.
  bool read_braces(uint32_t& lo, uint32_t& hi) {
    if (!accept('{')) return false;
    if (!read_number(lo)) return false;
    hi = lo;
    if (accept(',')) {
      hi = kNone;
      if (is_digit(peek()) && !read_number(hi)) return false;
    }
    return accept('}');
  }

  bool read_number(uint32_t& value) {
    if (!is_digit(peek())) return false;
    uint64_t v = 0;
    while (is_digit(peek())) {
      v = v * 10 + (p_[pos_++] - '0');
      if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
    }
    value = static_cast<uint32_t>(v == 0xFFFFFFFFull ? kNone - 1 : v);
    return true;
  }

  // The quantifier, if any, after the atom written from out_[atom] on.
  void quantified(size_t atom) {
    uint32_t c = peek();
    uint32_t lo, hi;
    if (c == '*') { pos_++; lo = 0; hi = kNone; }
    else if (c == '+') { pos_++; lo = 1; hi = kNone; }
    else if (c == '?') { pos_++; lo = 0; hi = 1; }
    else if (c == '{') {
      size_t save = pos_;
      if (!read_braces(lo, hi)) {
        if (unicode_) throw Refused();
        pos_ = save;  // a literal brace, read by the next term
        return;
      }
      if (hi != kNone && hi < lo) throw Refused();
    } else {
      return;
    }
    bool lazy = accept('?');
    repeat(atom, lo, hi, lazy);
  }

  static void put_count(std::string& out, uint32_t lo, uint32_t hi) {
    out += '{';
    out += std::to_string(lo);
    if (hi == kNone) {
      out += ',';
    } else if (hi != lo) {
      out += ',';
      out += std::to_string(hi);
    }
    out += '}';
  }

  // Whether the `n` bytes at `atom` are one character, a class or a literal,
  // which a quantifier may follow without a group: PCRE2 repeats those
  // without a backtracking frame per repetition.
  static bool single(const char* atom, size_t n) {
    if (n == 1) return true;
    const char* end = atom + n;
    if (atom[0] == '[') return std::find(atom + 1, end, '[') == end && std::find(atom, end, ']') == end - 1;
    return n >= 3 && atom[0] == '\\' && atom[1] == 'x' && atom[2] == '{' && std::find(atom, end, '}') == end - 1;
  }

  // The atom written from out_[atom] on, repeated.
  void repeat(size_t atom, uint32_t lo, uint32_t hi, bool lazy) {
    if (!single(out_.data() + atom, out_.size() - atom)) {
      out_.insert(atom, "(?:");
      out_ += ')';
    }
    const char* const suffix = lazy ? "?" : "";
    if (lo == 0 && hi == kNone) { out_ += '*'; out_ += suffix; return; }
    if (lo == 1 && hi == kNone) { out_ += '+'; out_ += suffix; return; }
    if (lo == 0 && hi == 1) { out_ += '?'; out_ += suffix; return; }
    if (lo <= kMaxRepeatChunk && (hi == kNone || hi <= kMaxRepeatChunk)) {
      put_count(out_, lo, hi);
      out_ += suffix;
      return;
    }
    if (lo > kMaxCount || (hi != kNone && hi > kMaxCount)) throw Refused();
    // RE2 takes counts up to 1000, also as a product of nested counts: above
    // that the repetition is spelled out as a run of chunks.
    const std::string a = out_.substr(atom);
    out_.resize(atom);
    for (uint32_t left = lo; left > 0; left -= std::min(left, kMaxRepeatChunk)) {
      out_ += a;
      put_count(out_, std::min(left, kMaxRepeatChunk), std::min(left, kMaxRepeatChunk));
    }
    if (hi == kNone) {
      out_ += a;
      out_ += '*';
      out_ += suffix;
      return;
    }
    for (uint32_t left = hi - lo; left > 0; left -= std::min(left, kMaxRepeatChunk)) {
      out_ += a;
      put_count(out_, 0, std::min(left, kMaxRepeatChunk));
      out_ += suffix;
    }
  }

  // After a "\" outside a class.
  void atom_escape() {
    if (at_end()) throw Refused();
    uint32_t c = p_[pos_];
    if (c >= '1' && c <= '9') {
      size_t save = pos_;
      uint32_t n;
      read_number(n);
      if (n <= groups_) return back_reference(n);
      if (unicode_) throw Refused();
      pos_ = save;
      put_literal(out_, legacy_escape());
      return;
    }
    if (c == 'k' && (unicode_ || !names_.empty())) {
      pos_++;
      expect('<');
      std::vector<uint32_t> name;
      while (!at_end() && peek() != '>') name.push_back(p_[pos_++]);
      expect('>');
      std::map<std::vector<uint32_t>, unsigned>::const_iterator g = names_.find(name);
      if (g == names_.end()) throw Refused();
      return back_reference(g->second);
    }
    CharSet set;
    bool negated;
    if (class_escape_set(set, negated)) {
      put_class(out_, set, negated);
      return;
    }
    uint32_t v = character_escape(false);
    if (is_surrogate(v))
      out_ += kNothing;  // no UTF-8 string holds a lone surrogate
    else
      put_literal(out_, v);
  }

  void back_reference(unsigned n) {
    backtracking_ = true;
    out_ += "(?:\\g{";
    out_ += std::to_string(n);
    out_ += "})";
  }

  // \d \D \w \W \s \S \p{..} \P{..} after the "\": consumed and true.
  bool class_escape_set(CharSet& set, bool& negated) {
    uint32_t c = peek();
    negated = c == 'D' || c == 'W' || c == 'S' || c == 'P';
    switch (c) {
      case 'd': case 'D': set.ranges = digit_ranges(); break;
      case 'w': case 'W': set.ranges = word_ranges(); break;
      case 's': case 'S': set.ranges = space_ranges(); break;
      case 'p': case 'P':
        if (!unicode_) return false;
        pos_++;
        property(set, negated);
        return true;
      default: return false;
    }
    pos_++;
    return true;
  }

  void property(CharSet& set, bool& negated) {
    expect('{');
    std::string name, value;
    bool has_value = false;
    while (!at_end() && peek() != '}') {
      uint32_t c = p_[pos_++];
      if (c == '=' && !has_value) { has_value = true; continue; }
      if (!(is_letter(c) || is_digit(c) || c == '_')) throw Refused();
      (has_value ? value : name) += static_cast<char>(c);
    }
    expect('}');
    std::string item;
    if (has_value) {
      if (name == "General_Category" || name == "gc") {
        const char* gc = general_category(value);
        if (!gc) throw Refused();
        item = gc;
      } else if (name == "Script" || name == "sc" || name == "Script_Extensions" || name == "scx") {
        if (value.empty()) throw Refused();
        item = value;
      } else {
        throw Refused();
      }
    } else if (const char* gc = general_category(name)) {
      item = gc;
    } else if (name == "Any") {
      set.ranges.push_back(std::make_pair(uint32_t(0), kMaxCodePoint));
      return;
    } else if (name == "ASCII") {
      set.ranges.push_back(std::make_pair(uint32_t(0), uint32_t(0x7F)));
      return;
    } else if (name == "Assigned") {
      item = "Cn";
      negated = !negated;
    } else if (!name.empty()) {
      item = name;  // a binary property: known to PCRE2, refused by RE2
    } else {
      throw Refused();
    }
    set.properties = std::string(negated ? "\\P{" : "\\p{") + item + "}";
    negated = false;
  }

  // A character escape after "\" (outside or inside a class): its code point,
  // which may be a lone surrogate.
  uint32_t character_escape(bool in_class) {
    uint32_t c = p_[pos_++];
    switch (c) {
      case 'f': return 0x0C;
      case 'n': return 0x0A;
      case 'r': return 0x0D;
      case 't': return 0x09;
      case 'v': return 0x0B;
      case 'c':
        if (is_letter(peek()) || (!unicode_ && in_class && (is_digit(peek()) || peek() == '_')))
          return p_[pos_++] % 32;
        if (unicode_) throw Refused();
        pos_--;  // "\c" with no letter: a backslash, then "c"
        return '\\';
      case '0':
        if (!is_digit(peek())) return 0;
        if (unicode_) throw Refused();
        pos_--;
        return legacy_escape();
      case 'x':
        if (is_hex(peek()) && is_hex(peek(1))) {
          uint32_t v = hex_value(p_[pos_]) * 16 + hex_value(p_[pos_ + 1]);
          pos_ += 2;
          return v;
        }
        if (unicode_) throw Refused();
        return 'x';
      case 'u': return unicode_escape();
      case '-':
        if (unicode_ && !in_class) throw Refused();
        return '-';
      default:
        if (is_syntax_character(c) || c == '/') return c;
        if (unicode_) throw Refused();
        if (in_class && is_digit(c)) { pos_--; return legacy_escape(); }
        return c;  // an identity escape of the web grammar: "\_", "\@", "\a"
    }
  }

  // A legacy octal escape ("\12" is U+000A) or "\8"/"\9" read as the digit.
  uint32_t legacy_escape() {
    uint32_t c = p_[pos_++];
    if (c == '8' || c == '9') return c;
    uint32_t v = c - '0';
    if (peek() >= '0' && peek() <= '7') {
      v = v * 8 + (p_[pos_++] - '0');
      if (c <= '3' && peek() >= '0' && peek() <= '7') v = v * 8 + (p_[pos_++] - '0');
    }
    return v;
  }

  uint32_t hex4(size_t at) const {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; k++) {
      if (at + k >= p_.size() || !is_hex(p_[at + k])) return kNone;
      v = v * 16 + hex_value(p_[at + k]);
    }
    return v;
  }

  uint32_t unicode_escape() {
    if (unicode_ && peek() == '{') {
      pos_++;
      uint64_t v = 0;
      if (!is_hex(peek())) throw Refused();
      while (is_hex(peek())) {
        v = v * 16 + hex_value(p_[pos_++]);
        if (v > kMaxCodePoint) throw Refused();
      }
      expect('}');
      return static_cast<uint32_t>(v);
    }
    uint32_t v = hex4(pos_);
    if (v == kNone) {
      if (unicode_) throw Refused();
      return 'u';
    }
    pos_ += 4;
    if (v >= 0xD800 && v <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
      uint32_t low = hex4(pos_ + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        pos_ += 6;
        return 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
      }
    }
    return v;
  }

  // After "[": the class up to and including its "]".
  void char_class() {
    bool negated = accept('^');
    CharSet set;
    while (!accept(']')) {
      if (at_end()) throw Refused();
      CharSet first;
      uint32_t lo = class_atom(first);
      if (peek() == '-' && peek(1) != ']' && peek(1) != kNone) {
        pos_++;
        CharSet second;
        uint32_t hi = class_atom(second);
        bool sets = lo == kClassEscape || hi == kClassEscape;
        if (sets) {
          if (unicode_) throw Refused();
          add(set, first, lo);
          add(set, second, hi);
          set.ranges.push_back(std::make_pair(uint32_t('-'), uint32_t('-')));
          continue;
        }
        if (lo > hi) throw Refused();
        set.ranges.push_back(std::make_pair(lo, hi));
        continue;
      }
      add(set, first, lo);
    }
    put_class(out_, set, negated);
  }

  static void add(CharSet& set, const CharSet& atom, uint32_t c) {
    if (c == kClassEscape) {
      set.ranges.insert(set.ranges.end(), atom.ranges.begin(), atom.ranges.end());
      set.properties += atom.properties;
    } else {
      set.ranges.push_back(std::make_pair(c, c));
    }
  }

  // One member of a class: its code point, or kClassEscape with `set` filled
  // for a class escape (\d, \S, \p{L}).
  uint32_t class_atom(CharSet& set) {
    uint32_t c = p_[pos_++];
    if (c != '\\') return c;
    if (at_end()) throw Refused();
    uint32_t e = peek();
    if (e == 'b') { pos_++; return 0x08; }
    if (e == 'B' || e == 'k') {
      if (unicode_) throw Refused();
      pos_++;
      return e;
    }
    if (e >= '1' && e <= '9' && unicode_) throw Refused();
    bool negated;
    if (class_escape_set(set, negated)) {
      if (negated) {
        set.ranges = complement(set.ranges);
      }
      return kClassEscape;
    }
    return character_escape(true);
  }

  const std::vector<uint32_t>& p_;
  const bool unicode_;
  size_t pos_;
  unsigned depth_;
  unsigned groups_;
  bool backtracking_;
  std::map<std::vector<uint32_t>, unsigned> names_;
  std::map<std::vector<uint32_t>, int> defined_names_;
  std::string out_;
};

}  // namespace

bool translate_ecma_pattern(const char* pattern, size_t length, Grammar grammar, TranslatedPattern& out) {
  std::vector<uint32_t> cps;
  cps.reserve(length);
  if (!decode_utf8(pattern, length, cps)) return false;
  try {
    Translator t(cps, grammar == kUnicodeGrammar);
    out.text = t.run();
    out.backtracking = t.backtracking();
    return true;
  } catch (const Refused&) {
    return false;
  }
}

}  // namespace tarnwick
