// Screening of regular expressions before rapidjson compiles them.
//
// rapidjson's GenericRegex (internal/regex.h) is a Thompson NFA built by an
// operator-precedence parser. It has no guard of its own against:
//
//  - counted repetition: "x{n,m}" copies the automaton of x up to m times,
//    so "a{100000000}" or "((a{1000}){1000}){1000}" exhausts time and memory
//    while the schema is compiled;
//  - a loop around something that matches the empty string ("(a*)*",
//    "x(a?)+", "(a|b?){2,}"): AddState() follows split states without
//    marking them, so the epsilon cycle recurses until the stack runs out;
//  - a fan of split states that meet again ("(a?|b?){30}"): AddState()
//    walks every epsilon path, one per combination, at every character;
//  - an empty group or an empty alternative in a group ("a()", "x(|a)",
//    "b(a|)"): the parser counts the group as an atom although it pushed no
//    operand, so a later concatenation pops an operand that does not exist
//    (with NDEBUG it reads and frees memory below its stack) or joins
//    operands of the enclosing group;
//  - a quantifier with nothing of its own group before it ("a(*)", "{2}"):
//    it applies to an operand of the enclosing group, or with no operand at
//    all clones an empty stack;
//  - a group left open ("(a"): the final loop evaluates the parenthesis as if
//    it were "+";
//  - a multi-byte UTF-8 lead byte cut short by the end of the string: the
//    decoder reads its continuation bytes past the terminating NUL.
//
// The screen below replays the library's parser on the pattern, byte for
// byte and with the library's own decoder, and builds the same automaton
// with the same state numbering, but checks each step first. A pattern that
// the library would reject, or that would reach any of the cases above, is
// reported as not compiling, and the caller ignores it as it ignores any
// pattern that does not compile. For the accepted ones the library's
// automaton is then known to be well-formed, of bounded size, free of epsilon
// cycles, and bounded in the work AddState() does per character.
//
// The parse is iterative (explicit stacks), the analysis of the automaton is
// an iterative depth-first walk, and the automaton is never larger than
// kMaxPatternStates, so the screen is linear in the size of the automaton it
// would build and never recurses.
#include <stdint.h>

#include <vector>

#include "engine.h"

namespace tarnwick {

namespace {

// Groups nested deeper than this are refused. The library's own parser has
// no recursion, but no real pattern comes near it.
const unsigned kMaxPatternGroupDepth = 256;

// Bound on the calls of AddState() that matching one character can cost
// (summed over every state that may be active), and on their recursion depth.
const uint64_t kMaxPatternStepWork = uint64_t(1) << 20;
const uint64_t kMaxPatternEpsilonDepth = 4096;

const uint32_t kNone = ~uint32_t(0);
const unsigned kInfinity = ~0u;  // the library's kInfinityQuantifier

// The library's operators, in its order (precedence is compared by value).
enum Operator { kZeroOrOne, kZeroOrMore, kOneOrMore, kConcatenation, kAlternation, kLeftParenthesis };

struct State {
  uint32_t out;
  uint32_t out1;  // not kNone for a split state
};

struct Frag {
  uint32_t start;
  uint32_t out;       // list of dangling exits, linked through State::out
  uint32_t minIndex;  // the fragment owns states [minIndex, states.size())
  bool nullable;      // matches the empty string
};

// The bytes of the pattern as the library reads them: a C string, so the
// terminating NUL comes right after `length` bytes. Reading beyond it is
// what the library's decoder would do on a truncated multi-byte sequence;
// it is recorded instead of done.
class ByteStream {
 public:
  typedef char Ch;
  ByteStream(const char* s, size_t n) : s_(s), n_(n), pos_(0), overrun_(false) {}
  Ch Peek() const { return pos_ < n_ ? s_[pos_] : '\0'; }
  Ch Take() {
    if (pos_ < n_) return s_[pos_++];
    if (pos_ == n_) ++pos_;
    else overrun_ = true;
    return '\0';
  }
  size_t Tell() const { return pos_; }
  bool overrun() const { return overrun_; }

 private:
  const char* s_;
  size_t n_;
  size_t pos_;
  bool overrun_;
};

// The library's DecodedStream: one code point of look-ahead, 0 at the end
// (or at the first byte sequence that is not UTF-8), nothing decoded after.
class Decoded {
 public:
  explicit Decoded(ByteStream& bytes) : bytes_(bytes), cp_(0) { Decode(); }
  unsigned Peek() const { return cp_; }
  unsigned Take() {
    unsigned c = cp_;
    if (c) Decode();
    return c;
  }

 private:
  void Decode() {
    if (!rapidjson::UTF8<>::Decode(bytes_, &cp_)) cp_ = 0;
  }
  ByteStream& bytes_;
  unsigned cp_;
};

class Screen {
 public:
  Screen(const char* pattern, size_t length)
      : bytes_(pattern, length), ds_(bytes_), anchorBegin_(false), depth_(0) {}

  bool Run() {
    if (!Parse()) return false;
    if (bytes_.overrun()) return false;
    return Analyse();
  }

 private:
  // --- the library's parser, with the checks it lacks -------------------

  bool Parse() {
    atoms_.push_back(0);
    while (ds_.Peek() != 0) {
      unsigned codepoint = ds_.Take();
      switch (codepoint) {
        case '^':
          anchorBegin_ = true;
          break;

        case '$':
          break;

        case '|':
          if (atoms_.back() == 0) return false;  // empty alternative before it
          while (!operators_.empty() && operators_.back() < kAlternation) {
            if (!Eval(Pop())) return false;
          }
          operators_.push_back(kAlternation);
          atoms_.back() = 0;
          break;

        case '(':
          if (++depth_ > kMaxPatternGroupDepth) return false;
          operators_.push_back(kLeftParenthesis);
          atoms_.push_back(0);
          break;

        case ')':
          if (atoms_.size() < 2) return false;   // no group open
          if (atoms_.back() == 0) return false;  // empty group or alternative
          while (operators_.back() != kLeftParenthesis) {
            if (!Eval(Pop())) return false;
          }
          operators_.pop_back();
          atoms_.pop_back();
          --depth_;
          ImplicitConcatenation();
          break;

        case '?':
          if (atoms_.back() == 0 || !Eval(kZeroOrOne)) return false;
          break;

        case '*':
          if (atoms_.back() == 0 || !Eval(kZeroOrMore)) return false;
          break;

        case '+':
          if (atoms_.back() == 0 || !Eval(kOneOrMore)) return false;
          break;

        case '{': {
          unsigned n, m;
          if (!ParseUnsigned(&n)) return false;
          if (ds_.Peek() == ',') {
            ds_.Take();
            if (ds_.Peek() == '}') {
              m = kInfinity;
            } else if (!ParseUnsigned(&m) || m < n) {
              return false;
            }
          } else {
            m = n;
          }
          // The library expands before it looks for the '}'; the outcome is
          // the same without the expansion.
          if (ds_.Peek() != '}') return false;
          if (atoms_.back() == 0 || !EvalQuantifier(n, m)) return false;
          ds_.Take();
          break;
        }

        case '.':
          if (!PushOperand()) return false;
          ImplicitConcatenation();
          break;

        case '[':
          if (!ParseRange() || !PushOperand()) return false;
          ImplicitConcatenation();
          break;

        case '\\':
          if (!CharacterEscape()) return false;
          if (!PushOperand()) return false;
          ImplicitConcatenation();
          break;

        default:
          if (!PushOperand()) return false;
          ImplicitConcatenation();
          break;
      }
    }

    if (atoms_.size() != 1) return false;  // a group left open
    if (atoms_.back() == 0) return false;  // empty pattern or empty last alternative
    while (!operators_.empty()) {
      if (!Eval(Pop())) return false;
    }
    if (operands_.size() != 1) return false;

    const Frag e = operands_.back();
    uint32_t match;
    if (!NewState(kNone, kNone, &match)) return false;
    Patch(e.out, match);
    root_ = e.start;
    return true;
  }

  Operator Pop() {
    Operator op = operators_.back();
    operators_.pop_back();
    return op;
  }

  bool NewState(uint32_t out, uint32_t out1, uint32_t* index) {
    if (states_.size() >= kMaxPatternStates) return false;
    State s = {out, out1};
    states_.push_back(s);
    *index = static_cast<uint32_t>(states_.size() - 1);
    return true;
  }

  bool PushOperand() {
    uint32_t s;
    if (!NewState(kNone, kNone, &s)) return false;
    Frag f = {s, s, s, false};
    operands_.push_back(f);
    return true;
  }

  void ImplicitConcatenation() {
    if (atoms_.back()) operators_.push_back(kConcatenation);
    atoms_.back()++;
  }

  uint32_t Append(uint32_t l1, uint32_t l2) {
    uint32_t old = l1;
    while (states_[l1].out != kNone) l1 = states_[l1].out;
    states_[l1].out = l2;
    return old;
  }

  void Patch(uint32_t l, uint32_t s) {
    for (uint32_t next; l != kNone; l = next) {
      next = states_[l].out;
      states_[l].out = s;
    }
  }

  // The library's Eval(). The checks in Parse() guarantee every operand it
  // pops belongs to the current group; the size tests stay as a backstop.
  bool Eval(Operator op) {
    switch (op) {
      case kConcatenation: {
        if (operands_.size() < 2) return false;
        Frag e2 = operands_.back();
        operands_.pop_back();
        Frag e1 = operands_.back();
        operands_.pop_back();
        Patch(e1.out, e2.start);
        Frag f = {e1.start, e2.out, Min(e1.minIndex, e2.minIndex), e1.nullable && e2.nullable};
        operands_.push_back(f);
        return true;
      }
      case kAlternation: {
        if (operands_.size() < 2) return false;
        Frag e2 = operands_.back();
        operands_.pop_back();
        Frag e1 = operands_.back();
        operands_.pop_back();
        uint32_t s;
        if (!NewState(e1.start, e2.start, &s)) return false;
        Frag f = {s, Append(e1.out, e2.out), Min(e1.minIndex, e2.minIndex), e1.nullable || e2.nullable};
        operands_.push_back(f);
        return true;
      }
      case kZeroOrOne: {
        if (operands_.empty()) return false;
        Frag e = operands_.back();
        operands_.pop_back();
        uint32_t s;
        if (!NewState(kNone, e.start, &s)) return false;
        Frag f = {s, Append(e.out, s), e.minIndex, true};
        operands_.push_back(f);
        return true;
      }
      case kZeroOrMore:
      case kOneOrMore: {
        if (operands_.empty()) return false;
        Frag e = operands_.back();
        // A loop around an operand that matches the empty string is an
        // epsilon cycle, on which the library's AddState() never returns.
        if (e.nullable) return false;
        operands_.pop_back();
        uint32_t s;
        if (!NewState(kNone, e.start, &s)) return false;
        Patch(e.out, s);
        Frag f = {op == kZeroOrMore ? s : e.start, s, e.minIndex, op == kZeroOrMore};
        operands_.push_back(f);
        return true;
      }
      default:  // a parenthesis left on the stack; Parse() never gets here
        return false;
    }
  }

  // The library's EvalQuantifier(), after checking that the states it adds
  // stay within kMaxPatternStates.
  bool EvalQuantifier(unsigned n, unsigned m) {
    if (operands_.empty()) return false;
    if (n == 0 && m == 0) return false;  // x{0} is not supported
    const uint64_t k = states_.size() - operands_.back().minIndex;
    uint64_t added;
    if (n == 0) {
      added = (m == kInfinity) ? 1 : uint64_t(m) * (k + 1) - k;
    } else if (m == kInfinity) {
      added = uint64_t(n - 1) * k + 1;
    } else {
      added = uint64_t(n) * k + uint64_t(m - n) * (k + 1) - k;
    }
    if (states_.size() + added > kMaxPatternStates) return false;

    if (n == 0) {
      if (m == kInfinity) return Eval(kZeroOrMore);
      if (!Eval(kZeroOrOne)) return false;
      for (unsigned i = 0; i < m - 1; i++) CloneTopOperand();
      for (unsigned i = 0; i < m - 1; i++) Eval(kConcatenation);
      return true;
    }

    for (unsigned i = 0; i < n - 1; i++) CloneTopOperand();
    if (m == kInfinity) {
      if (!Eval(kOneOrMore)) return false;
    } else if (m > n) {
      CloneTopOperand();
      Eval(kZeroOrOne);
      for (unsigned i = n; i < m - 1; i++) CloneTopOperand();
      for (unsigned i = n; i < m; i++) Eval(kConcatenation);
    }
    for (unsigned i = 0; i < n - 1; i++) Eval(kConcatenation);
    return true;
  }

  static uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }

  void CloneTopOperand() {
    const Frag src = operands_.back();
    const uint32_t count = static_cast<uint32_t>(states_.size()) - src.minIndex;
    for (uint32_t j = 0; j < count; j++) {
      State s = states_[src.minIndex + j];
      if (s.out != kNone) s.out += count;
      if (s.out1 != kNone) s.out1 += count;
      states_.push_back(s);
    }
    Frag f = {src.start + count, src.out + count, src.minIndex + count, src.nullable};
    operands_.push_back(f);
  }

  // The library's ParseUnsigned(), overflow test and all: it lets some
  // numbers wrap around, and the count it ends up with is the one to judge.
  bool ParseUnsigned(unsigned* u) {
    unsigned r = 0;
    if (ds_.Peek() < '0' || ds_.Peek() > '9') return false;
    while (ds_.Peek() >= '0' && ds_.Peek() <= '9') {
      if (r >= 429496729 && ds_.Peek() > '5') return false;
      r = r * 10 + (ds_.Take() - '0');
    }
    *u = r;
    return true;
  }

  // The library's ParseRange(), without building the ranges (a class is one
  // state however many ranges it holds, and ranges are never copied).
  bool ParseRange() {
    bool isBegin = true;
    bool any = false;
    unsigned codepoint;
    while ((codepoint = ds_.Take()) != 0) {
      if (isBegin) {
        isBegin = false;
        if (codepoint == '^') continue;
      }
      switch (codepoint) {
        case ']':
          return any;
        case '\\':
          if (ds_.Peek() == 'b') {
            ds_.Take();
          } else if (!CharacterEscape()) {
            return false;
          }
          any = true;
          break;
        default:
          any = true;
          break;
      }
    }
    return false;
  }

  bool CharacterEscape() {
    switch (ds_.Take()) {
      case '^': case '$': case '|': case '(': case ')': case '?': case '*':
      case '+': case '.': case '[': case ']': case '{': case '}': case '\\':
      case 'f': case 'n': case 'r': case 't': case 'v':
        return true;
      default:
        return false;
    }
  }

  // --- the automaton ----------------------------------------------------

  bool IsSplit(uint32_t s) const { return states_[s].out1 != kNone; }

  // For every state, the number of AddState() calls that adding it costs and
  // the depth of their recursion; false on an epsilon cycle. Iterative
  // post-order walk over the split states.
  bool Analyse() {
    const size_t n = states_.size();
    cost_.assign(n, 0);
    depth_of_.assign(n, 0);
    std::vector<unsigned char> mark(n, 0);  // 0 new, 1 on the path, 2 done
    std::vector<uint32_t> stack;
    for (uint32_t s0 = 0; s0 < n; s0++) {
      if (mark[s0]) continue;
      stack.push_back(s0);
      while (!stack.empty()) {
        const uint32_t s = stack.back();
        if (!IsSplit(s)) {
          cost_[s] = 1;
          depth_of_[s] = 1;
          mark[s] = 2;
          stack.pop_back();
          continue;
        }
        const uint32_t a = states_[s].out, b = states_[s].out1;
        if (a == kNone || a >= n || b >= n) return false;  // not reached on a well-formed automaton
        if (mark[s] == 0) {
          // First visit: descend. Everything pushed from here on is a
          // descendant of s, so meeting a state still on the path is a cycle.
          mark[s] = 1;
          if (mark[a] == 1 || mark[b] == 1) return false;
          if (mark[a] == 0) stack.push_back(a);
          if (mark[b] == 0 && b != a) stack.push_back(b);
          continue;
        }
        if (mark[s] == 1) {  // both successors are done
          cost_[s] = Saturate(1 + cost_[a] + cost_[b]);
          depth_of_[s] = 1 + (depth_of_[a] > depth_of_[b] ? depth_of_[a] : depth_of_[b]);
          mark[s] = 2;
        }
        stack.pop_back();
      }
    }

    // One character: every active state that matches adds its successor,
    // and without '^' every active state also adds the root again.
    uint64_t work = cost_[root_];
    uint64_t deepest = depth_of_[root_];
    uint64_t nonsplit = 0;
    for (uint32_t s = 0; s < n; s++) {
      if (IsSplit(s)) continue;
      nonsplit++;
      const uint32_t next = states_[s].out;
      if (next == kNone) continue;  // the matching state
      if (next >= n) return false;
      work = Saturate(work + cost_[next]);
      if (depth_of_[next] > deepest) deepest = depth_of_[next];
    }
    if (!anchorBegin_) work = Saturate(work + nonsplit * cost_[root_]);
    return work <= kMaxPatternStepWork && deepest <= kMaxPatternEpsilonDepth;
  }

  static uint64_t Saturate(uint64_t v) {
    const uint64_t top = uint64_t(1) << 40;
    return v > top ? top : v;
  }

  ByteStream bytes_;
  Decoded ds_;
  bool anchorBegin_;
  unsigned depth_;
  uint32_t root_;
  std::vector<State> states_;
  std::vector<Frag> operands_;
  std::vector<Operator> operators_;
  std::vector<unsigned> atoms_;  // atoms of the current alternative, per group
  std::vector<uint64_t> cost_;
  std::vector<uint64_t> depth_of_;
};

}  // namespace

bool pattern_compiles_safely(const char* pattern, size_t length) {
  if (pattern == 0) return false;
  // The library reads the pattern as a C string.
  for (size_t i = 0; i < length; i++) {
    if (pattern[i] == '\0') {
      length = i;
      break;
    }
  }
  if (!Screen(pattern, length).Run()) return false;
  // The screen has replayed the library's own parse; compiling it for real
  // is now safe and settles validity in the library's own terms.
  try {
    rapidjson::internal::GenericRegex<rapidjson::UTF8<> > regex(std::string(pattern, length).c_str());
    return regex.IsValid();
  } catch (const library_fault&) {
    return false;
  }
}

}  // namespace tarnwick
