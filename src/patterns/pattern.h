// A compiled "pattern" value or "patternProperties" name (pattern.cpp):
// ECMA-262 searched in RE2, or in PCRE2 under a step budget for the patterns
// that need backtracking. The declaration is engine.h's, token for token, so
// that the engine and the new evaluator share one class.
#ifndef TARNWICK_PATTERNS_PATTERN_H
#define TARNWICK_PATTERNS_PATTERN_H

#include <cstddef>

namespace tarnwick {

class Pattern {
 public:
  // 0 for a pattern that is ignored (see pattern_compiles_safely).
  static Pattern* compile(const char* pattern, size_t length);
  ~Pattern();
  // Whether the pattern matches anywhere in the `length` bytes at `text`.
  bool search(const char* text, size_t length) const;

 private:
  struct Engines;
  explicit Pattern(Engines* engines) : engines_(engines) {}
  Pattern(const Pattern&);
  Pattern& operator=(const Pattern&);
  Engines* engines_;
};

}  // namespace tarnwick

#endif  // TARNWICK_PATTERNS_PATTERN_H
