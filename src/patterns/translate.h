// ECMA-262 patterns read for the engines that run them (ecma_translate.cpp,
// pattern.cpp). Needs nothing of the validator, so the pattern files compile
// without it.
#ifndef TARNWICK_PATTERNS_TRANSLATE_H
#define TARNWICK_PATTERNS_TRANSLATE_H

#include <cstddef>
#include <string>

namespace tarnwick {

// An ECMA-262 pattern rewritten for RE2 and PCRE2 (ecma_translate.cpp).
// `backtracking` is set when it holds a lookahead, a lookbehind, a
// back-reference or \B, which only PCRE2 runs as ECMA-262 means them.
struct TranslatedPattern {
  std::string text;
  bool backtracking;
};

// The two grammars of ECMA-262 patterns: that of the u flag, and that of web
// browsers without it (Annex B), both read code point by code point.
enum Grammar { kUnicodeGrammar, kWebGrammar };

// False when the pattern is not valid under `grammar`, or is not well-formed
// UTF-8.
bool translate_ecma_pattern(const char* pattern, size_t length, Grammar grammar, TranslatedPattern& out);

// True only when PCRE2 is certain to compile `text`, a translation without
// backtracking, in the options Pattern::compile gives it (pcre2_bounds.cpp).
// False says nothing: PCRE2 is then asked.
bool pcre2_surely_compiles(const std::string& text);

// Whether `pattern` (its `length` bytes) compiles as an ECMA-262 regular
// expression that the matcher honours (Pattern::compile): false for a pattern
// that is not valid ECMA-262, and for the few valid ones no engine here can
// run (see README). Such a pattern is ignored: it places no constraint.
bool pattern_compiles_safely(const char* pattern, size_t length);

}  // namespace tarnwick

#endif  // TARNWICK_PATTERNS_TRANSLATE_H
