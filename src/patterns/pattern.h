// A compiled "pattern" value or "patternProperties" name (pattern.cpp).
// RE2 matches in time linear in the string; patterns that need backtracking
// run in PCRE2 under a step budget proportional to the string, and a search
// over budget throws validation_too_costly. compile() settles whether the
// pattern compiles; the engines a search runs are made at the first search,
// once, so several threads may search one pattern at once. The one
// declaration, for the engine of engine.h and the new evaluator alike.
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
