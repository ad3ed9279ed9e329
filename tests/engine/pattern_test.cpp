// Checks of the pattern matcher below the R suite: the byte automaton
// (src/patterns/pattern_dfa.cpp) against RE2 on the same translated text, over strings
// chosen to break it (bytes that are not UTF-8, NUL, characters beyond the
// Basic Multilingual Plane, the empty string) and random ones; the fallbacks
// when an engine refuses a pattern; and first searches of one shared pattern
// from two threads at once; the reader of what PCRE2 is sure to compile
// against PCRE2 itself. Prints "ok <name>" or "FAIL <name>: <detail>" per
// check; tests/testthat/test-engine.R builds and runs it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <re2/re2.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "patterns/pattern_dfa.h"
#include "patterns/translate.h"

namespace {

int failures = 0;

void check(bool ok, const std::string& name, const std::string& detail = "") {
  if (ok) {
    std::printf("ok %s\n", name.c_str());
  } else {
    std::printf("FAIL %s: %s\n", name.c_str(), detail.c_str());
    ++failures;
  }
}

std::string shown(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char buf[8];
    if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
    else { std::snprintf(buf, sizeof buf, "\\x%02x", c); out += buf; }
  }
  return out;
}

// Strings that sit on the automaton's edges: the empty string, NUL, a lone
// continuation byte, a truncated sequence, an encoded surrogate, bytes never
// in UTF-8, a line terminator beyond ASCII, characters of two to four bytes.
std::vector<std::string> tricky_strings() {
  const char* const fixed[] = {"", "a", "ab", "x", "0", "123", "-", ".", "@", "a@b", "caf\xc3\xa9", "\xc3\xa9",
                               "\xc3", "\x80", "\xff", "a\xff", "\xed\xa0\x80", "\xe2\x80\xa8", "\xf0\x9f\x98\x80",
                               "\xf0\x9f\x98\x80\xf0\x9f\x98\x82", "type", "typ", "x.js", "x.cjsx", "ab1c", "ab1", "abab", "tyx", "aaab", ",x", "b",
                               "0a-9bc", "0a-9bcd", "0a-9b", "ab-c90", "x.y_1@a-b.com", "x.y_1@a-b.comxyz", "a@b.c", "+1 234",
                               "+123 456", "+1234 567", "2024-01-31", "2024-1-31", "2024-01-3\xc3\xa9", "abc", "ac", "xabc",
                               "x-ab9", "x-abab9", "x-abab9 ", "x-9", "x-a\xff" "9"};
  std::vector<std::string> out(fixed, fixed + sizeof fixed / sizeof fixed[0]);
  out.push_back(std::string("\0", 1));
  out.push_back(std::string("a\0b", 3));
  out.push_back(std::string("\0\xc3\xa9", 3));
  const char* const pieces[] = {"a", "b", "c", "x", "y", "0", "9", "-", ".", "@", "_", " ", "\n", ",", "j", "s",
                                "t", "p", "e", "\x80", "\xff", "\xc3", "\xc3\xa9", "\xe2\x80\xa8",
                                "\xf0\x9f\x98\x80", "\xed\xa0\x80"};
  const size_t n = sizeof pieces / sizeof pieces[0];
  std::mt19937 random(15);
  for (int k = 0; k < 3000; k++) {
    std::string s;
    for (size_t len = random() % 13; len > 0; len--) {
      size_t p = random() % (n + 1);
      s += p == n ? std::string("\0", 1) : std::string(pieces[p]);
    }
    out.push_back(s);
  }
  return out;
}

RE2::Options re2_options() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_log_errors(false);
  options.set_never_capture(true);
  return options;
}

// For each pattern: the automaton is built, and wherever it decides, its
// verdict is RE2's on the same text; Pattern::search gives RE2's verdict on
// every string.
void automaton_agrees_with_re2() {
  const char* const patterns[] = {
      "^[0-9]+$", "^[a-z]{2,3}(-[A-Z]{4})?$", "\\.[cm]?jsx?$", "type", "", "^$", "$^", "a|^b", "(^|,)x", "x*",
      "^[^@]+@[^@]+$", "^.{0,3}$", "[\\s\\S]", "^\\S*$", "^caf\\u00e9$", "^a\\u0000b$", "\\0", "(a|ab)(c|bcd)(d*)",
      "^(?:a{2})*$", "(a*)*b", "^[\\w-]+$", "a{3,}", "[^\\x00-\\x7F]", "[^]", "[]", "^\\u{1F600}$",
      "^[\\u{1F600}-\\u{1F602}]+$", "^[^a]$", "\\n$", "^(a|b|)+$", "a{2,4}?b", "^[\\x00-\\x7f]*$", "\\u2028",
      "^ab[0-9]c$", "^typ(e)?", "^ty(pe|x)", "^(ab)+$", "^x\\.js$",
      // Long enough to be read two bytes a step, after a literal prefix or none.
      "^[0-9a-f]{2}-[0-9a-f]{3}$", "^[a-z0-9._]+@[a-z0-9-]+\\.[a-z]{2,6}$", "^\\+[0-9]{1,3} [0-9]{3}$",
      "^[0-9]{4}-[0-9]{2}-[0-9]{2}$", "ab?c$", "^x-[ab]+9$"};
  const std::vector<std::string> strings = tricky_strings();
  for (size_t i = 0; i < sizeof patterns / sizeof patterns[0]; i++) {
    const std::string name = std::string("automaton agrees with RE2 on ") + patterns[i];
    tarnwick::TranslatedPattern t;
    if (!tarnwick::translate_ecma_pattern(patterns[i], std::char_traits<char>::length(patterns[i]),
                                          tarnwick::kUnicodeGrammar, t)) {
      check(false, name, "does not translate");
      continue;
    }
    std::unique_ptr<tarnwick::PatternDfa> dfa(tarnwick::PatternDfa::build(t.text));
    RE2 re2(t.text, re2_options());
    std::unique_ptr<tarnwick::Pattern> pattern(tarnwick::Pattern::compile(patterns[i], std::char_traits<char>::length(patterns[i])));
    if (!dfa || !re2.ok() || !pattern) {
      check(false, name, "no automaton, RE2 or pattern for " + t.text);
      continue;
    }
    std::string detail;
    for (size_t k = 0; k < strings.size() && detail.empty(); k++) {
      const std::string& s = strings[k];
      const bool expected = RE2::PartialMatch(re2::StringPiece(s.data(), s.size()), re2);
      const tarnwick::PatternDfa::Verdict v = dfa->search(s.data(), s.size());
      if (v != tarnwick::PatternDfa::kUndecided && (v == tarnwick::PatternDfa::kMatch) != expected)
        detail = "automaton differs on \"" + shown(s) + "\"";
      else if (pattern->search(s.data(), s.size()) != expected)
        detail = "search differs on \"" + shown(s) + "\"";
    }
    check(detail.empty(), name, detail);
  }
}

// Shapes the automaton leaves to RE2: assertions it does not read, property
// classes, and a pattern whose automaton would be too large.
void automaton_refuses() {
  const char* const patterns[] = {"\\bfoo", "\\p{L}+", "(?=a)a", "(a)\\1", "^(a|b)*a(a|b){30}$"};
  for (size_t i = 0; i < sizeof patterns / sizeof patterns[0]; i++) {
    tarnwick::TranslatedPattern t;
    bool translated = tarnwick::translate_ecma_pattern(patterns[i], std::char_traits<char>::length(patterns[i]),
                                                       tarnwick::kUnicodeGrammar, t);
    std::unique_ptr<tarnwick::PatternDfa> dfa(translated ? tarnwick::PatternDfa::build(t.text) : 0);
    check(translated && !dfa, std::string("no automaton for ") + patterns[i]);
  }
  std::unique_ptr<tarnwick::Pattern> big(tarnwick::Pattern::compile("^(a|b)*a(a|b){30}$", 18));
  std::string yes = "b" + std::string(1, 'a') + std::string(30, 'b'), no = std::string(31, 'b');
  check(big && big->search(yes.data(), yes.size()) && !big->search(no.data(), no.size()),
        "a pattern beyond the automaton's limits is searched by RE2");
}

bool searches(const char* pattern, const std::string& s) {
  std::unique_ptr<tarnwick::Pattern> p(tarnwick::Pattern::compile(pattern, std::char_traits<char>::length(pattern)));
  return p && p->search(s.data(), s.size());
}

// A pattern one library refuses is compiled by the other, and one that both
// refuse, or that is not ECMA-262, is no pattern (the caller ignores it).
void engines_fall_back() {
  // 300 nested groups: beyond PCRE2's nesting limit, within RE2's.
  std::string nested = std::string(300, '(') + "a" + std::string(300, ')') + "$";
  check(searches(nested.c_str(), "ba") && !searches(nested.c_str(), "ab"),
        "a pattern PCRE2 refuses is compiled by RE2");
  // Nested counts of 2,000 in all: beyond RE2's limit, within PCRE2's.
  const char* counted = "^(?:a{1000}){2}$";
  check(searches(counted, std::string(2000, 'a')) && !searches(counted, std::string(1999, 'a')),
        "a pattern RE2 refuses is searched by PCRE2");
  const char* const invalid[] = {"(", "[z-a]", "a**", "\\u{110000}", "(?<=a+)b"};
  std::string compiled;
  for (size_t i = 0; i < sizeof invalid / sizeof invalid[0]; i++)
    if (tarnwick::Pattern::compile(invalid[i], std::char_traits<char>::length(invalid[i])) != 0)
      compiled += std::string(" ") + invalid[i];
  check(compiled.empty(), "patterns no engine compiles are refused at compile time", "compiled:" + compiled);
}

// Texts in the vocabulary of the bound reader (pcre2_bounds.cpp), drawn at
// random with counts, code points and nesting on both sides of its limits.
class VocabularyTexts {
 public:
  explicit VocabularyTexts(unsigned seed) : random_(seed) {}
  std::string next() {
    std::string t;
    if (pick(20) == 0) {
      const int depth = pick(150);
      t = std::string(depth, '(') + alternatives(depth);
      for (int j = 0; j < depth; j++) t += ")" + (pick(3) ? std::string() : quantifier());
    } else {
      t = alternatives(0);
    }
    if (pick(10) == 0) {
      std::string repeated;
      for (int r = 1 + pick(30); r > 0; r--) repeated += t;
      t = repeated;
    }
    return t;
  }

 private:
  std::mt19937 random_;
  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  std::string code_point() {
    static const unsigned edges[] = {0,      9,      0x2d,   0x7f,   0x80,   0xff,    0x100,   0x7ff,   0xd7ff,
                                     0xd800, 0xdfff, 0xe000, 0xffff, 0x10000, 0x10ffff, 0x110000, 0x1000000};
    char b[32];
    std::snprintf(b, sizeof b, "\\x{%x}", pick(3) ? edges[pick(17)] : static_cast<unsigned>(pick(0x10ffff)));
    return b;
  }
  std::string character() { return pick(3) ? code_point() : std::string(1, "abcXYZ019"[pick(9)]); }
  std::string character_class() {
    std::string s = pick(2) ? "[" : "[^";
    for (int n = pick(pick(2) ? 3 : 40); n >= 0; n--) s += character() + (pick(2) ? "-" + character() : "");
    return s + "]";
  }
  std::string quantifier() {
    const char* const plain[] = {"*", "+", "?", "*?", "{0}"};
    if (pick(2)) return plain[pick(5)];
    const int least = pick(4) ? pick(20) : pick(1200), most = least + (pick(4) ? pick(20) : pick(1200)) - pick(2);
    char b[48];
    const int form = pick(3);
    if (form == 0) std::snprintf(b, sizeof b, "{%d}", least);
    else if (form == 1) std::snprintf(b, sizeof b, "{%d,}", least);
    else std::snprintf(b, sizeof b, "{%d,%d}", least, most);
    return b;
  }
  std::string sequence(int depth) {
    std::string s;
    for (int n = pick(6); n > 0; n--) {
      const int kind = pick(10);
      if (kind == 7) {
        s += pick(2) ? "^" : "\\z";
      } else {
        if (kind < 3) s += character();
        else if (kind < 5) s += character_class();
        else if (kind < 7 && depth < 120) s += (pick(2) ? "(" : "(?:") + alternatives(depth + 1) + ")";
        else s += character();
        if (pick(3) == 0) s += quantifier();
      }
    }
    return s;
  }
  std::string alternatives(int depth) {
    std::string s = sequence(depth);
    while (pick(4) == 0) s += "|" + sequence(depth);
    return s;
  }
};

bool pcre2_compiles(const std::string& text, uint32_t more_options) {
  int error;
  PCRE2_SIZE offset;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                   PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_MATCH_UNSET_BACKREF |
                                       PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C | more_options,
                                   &error, &offset, 0);
  if (code) pcre2_code_free(code);
  return code != 0;
}

// What the bound reader says PCRE2 compiles, PCRE2 compiles, with the
// options of a compile check and of a search; texts at its limits and
// beside its vocabulary are left to PCRE2; the translations of common
// patterns are read without it.
void bound_reader_agrees_with_pcre2() {
  VocabularyTexts texts(15);
  std::string wrong;
  int read = 0;
  for (int i = 0; i < 20000 && wrong.empty(); i++) {
    const std::string t = texts.next();
    if (!tarnwick::pcre2_surely_compiles(t)) continue;
    read++;
    if (!pcre2_compiles(t, 0) ||
        !pcre2_compiles(t, PCRE2_NO_AUTO_POSSESS | PCRE2_NO_START_OPTIMIZE | PCRE2_NO_DOTSTAR_ANCHOR))
      wrong = t.substr(0, 200);
  }
  check(wrong.empty() && read > 1000, "PCRE2 compiles what the bound reader reads",
        wrong.empty() ? "too few texts read" : "PCRE2 refuses " + wrong);

  const std::string deep = std::string(101, '(') + "a" + std::string(101, ')');
  const std::string long_text = std::string(3073, 'a');
  const char* const left[] = {"\\x{d800}", "[\\x{dfff}]", "\\x{110000}", "\\x{}", "\\x{1234567}", "[\\x{62}-\\x{61}]",
                              "a{3,2}", "a{1001}", "(?:a){1,1001}", "(?:(?:(?:ab){40}){40}){40}", "^*", "\\z+",
                              "a**", "[]", "[^]", "[a-]", "(a", "a)", "(?=a)", "(?<!a)b", "\\ba", "a.b", "a\\1",
                              "\\p{L}", "[[:alpha:]]", "a{,3}", "a{2", "\xc3\xa9"};
  std::string claimed;
  for (size_t i = 0; i < sizeof left / sizeof left[0]; i++)
    if (tarnwick::pcre2_surely_compiles(left[i])) claimed += std::string(" ") + left[i];
  if (tarnwick::pcre2_surely_compiles(deep)) claimed += " (101 groups)";
  if (tarnwick::pcre2_surely_compiles(long_text)) claimed += " (3,073 letters)";
  check(claimed.empty(), "texts at the bound reader's limits are left to PCRE2", "read:" + claimed);

  const char* const common[] = {"^[0-9]+$", "^[a-z]{1,3}-.*", "\\.(?:css|scss|sass|less)$", "^(get|put|post)$",
                                "^[\\w-]*$", "^[^\\s]+(\\s[^\\s]+)*$", "^\\d{4}-\\d{2}-\\d{2}$",
                                "^[A-Za-z0-9\\u00C0-\\u00FF]{1,20}$", "^([a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\\.)+[a-z]+$"};
  std::string unread;
  for (size_t i = 0; i < sizeof common / sizeof common[0]; i++) {
    tarnwick::TranslatedPattern t;
    if (!tarnwick::translate_ecma_pattern(common[i], std::char_traits<char>::length(common[i]),
                                          tarnwick::kUnicodeGrammar, t) ||
        t.backtracking || !tarnwick::pcre2_surely_compiles(t.text))
      unread += std::string(" ") + common[i];
  }
  check(unread.empty(), "the bound reader reads the translations of common patterns", "left to PCRE2:" + unread);
}

// Two threads make the first searches of one pattern at once: the engines
// are made once, and both threads get every verdict right.
void first_searches_from_two_threads() {
  const char* const patterns[] = {"^[a-z]+-[0-9]{2}$", "^\\p{Lu}[a-z]*$", "^(?!x)[a-z]+$", "^(a)\\1$",
                                  "^[^@]+@[a-z]+$"};
  const char* const strings[] = {"ab-12", "xb-12", "Ab", "\xc3\x89t\xc3\xa9", "aa", "ab", "a@b", "\xc3\xa9@b",
                                 "", "\xff"};
  const size_t n = sizeof strings / sizeof strings[0];
  for (size_t i = 0; i < sizeof patterns / sizeof patterns[0]; i++) {
    const size_t length = std::char_traits<char>::length(patterns[i]);
    std::unique_ptr<tarnwick::Pattern> reference(tarnwick::Pattern::compile(patterns[i], length));
    std::vector<char> expected(n);
    for (size_t k = 0; k < n; k++)
      expected[k] = reference->search(strings[k], std::char_traits<char>::length(strings[k]));
    std::atomic<int> wrong(0);
    for (int round = 0; round < 50; round++) {
      std::unique_ptr<tarnwick::Pattern> shared(tarnwick::Pattern::compile(patterns[i], length));
      std::atomic<int> ready(0);
      auto run = [&](size_t offset) {
        ready++;
        while (ready.load() < 2) {
        }
        for (size_t k = 0; k < n; k++) {
          size_t j = (k + offset) % n;
          if (shared->search(strings[j], std::char_traits<char>::length(strings[j])) != (expected[j] != 0)) wrong++;
        }
      };
      std::thread a(run, 0), b(run, n / 2);
      a.join();
      b.join();
    }
    check(wrong.load() == 0, std::string("first searches from two threads: ") + patterns[i]);
  }
}

}  // namespace

int main() {
  automaton_agrees_with_re2();
  automaton_refuses();
  engines_fall_back();
  bound_reader_agrees_with_pcre2();
  first_searches_from_two_threads();
  return failures ? 1 : 0;
}
