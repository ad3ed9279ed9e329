// The fast path of pattern searches: a byte automaton, built from a
// translated pattern (ecma_translate.cpp), that decides most searches of the
// common shapes without RE2 (pattern_dfa.cpp).
#ifndef TARNWICK_PATTERN_DFA_H
#define TARNWICK_PATTERN_DFA_H

#include <stdint.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace tarnwick {

// A deterministic automaton that searches a string as RE2 searches it (an
// unanchored search for any match) for the translated patterns made only of
// literals, classes without \p, groups, alternation, repetition, "^" and \z.
//
// It reads ASCII exactly. A byte beyond ASCII leaves the search undecided
// when a set of the pattern holds a character beyond ASCII (RE2 then
// decides); when none does, no set matches such a byte, as in RE2.
class PatternDfa {
 public:
  enum Verdict { kNoMatch, kMatch, kUndecided };

  // 0 when `translated` uses anything else, or the automaton would exceed
  // its size limits.
  static PatternDfa* build(const std::string& translated);

  Verdict search(const char* text, size_t length) const {
    if (length == 0) return empty_verdict_;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    int32_t state = start_;
    if (state < 0) return stop(state);
    size_t i = 0;
    if (!prefix_.empty() && length >= prefix_.size()) {
      if (std::memcmp(text, prefix_.data(), prefix_.size()) != 0) return kNoMatch;
      state = after_prefix_;
      i = prefix_.size();
    }
    if (!pairs_.empty() && length - i >= 2) return search_in_pairs(s, i, length, state);
    for (; i < length; i++) {
      state = next_[state + classes_[s[i]]];
      if (state < 0) return stop(state);
    }
    return accepts_at_end_[state / class_count_] ? kMatch : kNoMatch;
  }

  // Whether search() never answers kUndecided: no set of the pattern holds a
  // character beyond ASCII.
  bool decides_every_string() const { return !wide_; }

  // Transitions below zero end the search.
  static const int32_t kDead = -1;
  static const int32_t kMatched = -2;
  static const int32_t kBeyondAscii = -3;

 private:
  friend class DfaBuilder;
  PatternDfa() : after_prefix_(kDead), start_(kDead), class_count_(1), empty_verdict_(kNoMatch), wide_(false) {}
  static Verdict stop(int32_t state) {
    return state == kMatched ? kMatch : state == kDead ? kNoMatch : kUndecided;
  }

  // Two bytes a step, from `state` (a row of next_) at byte `i`: each step
  // waits on one load where two single steps wait on two.
  Verdict search_in_pairs(const unsigned char* s, size_t i, size_t length, int32_t state) const {
    const unsigned shift = pair_shift_;
    int32_t pair = (state / class_count_) << (2 * shift);
    for (; i + 2 <= length; i += 2) {
      pair = pairs_[pair + (classes_[s[i]] << shift | classes_[s[i + 1]])];
      if (pair < 0) return stop(pair);
    }
    const int32_t row = pair >> (2 * shift);
    if (i == length) return accepts_at_end_[row] ? kMatch : kNoMatch;
    state = next_[row * class_count_ + classes_[s[i]]];
    if (state < 0) return stop(state);
    return accepts_at_end_[state / class_count_] ? kMatch : kNoMatch;
  }

  // The table of two steps, where it stays small: for state row r and the
  // classes a, b of two bytes, pairs_[(r << 2 * pair_shift_) + (a <<
  // pair_shift_ | b)] is the row reached, shifted so, or the end that one
  // of the steps met.
  void make_pairs();

  // Rows of class_count_ entries, one per state; a state is the index of its
  // row's first entry.
  std::vector<int32_t> next_;
  std::vector<int32_t> pairs_;
  unsigned pair_shift_ = 0;  // bits of a class number
  std::vector<char> accepts_at_end_;
  // The bytes every match must begin with, where the start state leads on
  // only through them (an anchored literal), and the state after them.
  std::string prefix_;
  int32_t after_prefix_;
  unsigned char classes_[256];
  int32_t start_;
  int32_t class_count_;
  Verdict empty_verdict_;
  bool wide_;
};

}  // namespace tarnwick

#endif  // TARNWICK_PATTERN_DFA_H
