// Regular expressions ("pattern" values, "patternProperties" names): the
// screen that runs before rapidjson compiles one, and the matcher that
// replaces the library's.
//
// rapidjson's GenericRegex (internal/regex.h) is a Thompson NFA built by an
// operator-precedence parser. It has no guard of its own against:
//
//  - counted repetition: "x{n,m}" copies the automaton of x up to m times,
//    so "a{100000000}" or "((a{1000}){1000}){1000}" exhausts time and memory
//    while the schema is compiled;
//  - an empty group or an empty alternative in a group ("a()", "x(|a)",
//    "b(a|)"): the parser counts the group as an atom although it pushed no
//    operand, so a later concatenation pops an operand that does not exist
//    (with NDEBUG it reads and frees memory below its stack) or joins
//    operands of the enclosing group;
//  - a quantifier or "|" with nothing of its own before it ("a(*)", "{2}",
//    "a|+b"): it applies to an operand of the enclosing group or of the other
//    alternative, or, with no operand at all, clones an empty stack;
//  - a group left open ("(a"): the final loop evaluates the parenthesis as if
//    it were "+";
//  - a multi-byte UTF-8 lead byte cut short by the end of the string: the
//    decoder reads its continuation bytes past the terminating NUL.
//
// The screen replays the library's parser on the pattern, byte for byte and
// with the library's own decoder, counting the automaton states it would
// build (in the library's order, so that a repetition copies exactly the
// states the library copies) and checking each step first. A pattern that
// the library would reject, or that would reach any of the cases above, or
// whose automaton would exceed kMaxPatternStates (10000 states, the matching
// state included), is reported as not compiling, and the caller ignores it as
// it ignores any pattern that does not compile. The screen's parse is
// iterative and counts instead of building, so it is linear in the pattern
// and never recurses; groups nested deeper than kMaxPatternGroupDepth are
// refused as well.
//
// The library's matcher has two faults of its own, mended below by
// specializing SearchWithAnchoring() for the one regex type the schema code
// uses. Its AddState() follows split states without marking them, so
//  - a loop around something that matches the empty string ("(a*)*" against
//    "", "x(a?)+" against "x") is an epsilon cycle on which it recurses until
//    the stack runs out, and
//  - split states that meet again ("(a?|b?){30}", or just "[a-z]{0,255}$")
//    are walked once per path, exponentially or quadratically often at every
//    character.
// The replacement marks every state it has added for the current character,
// split states included, and walks with an explicit stack. The verdicts are
// the library's for every pattern on which the library terminates: the same
// set of states is active after each character, and "matched" means what it
// meant there, that the matching state was reached through a character just
// consumed (a match that consumes nothing is still not found, except on the
// empty string). Loops around empty matches get their ordinary meaning:
// "(a*)*" behaves as "a*".
#include <stdint.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine.h"

namespace tarnwick {

namespace {

// Groups nested deeper than this are refused. The library's parser keeps its
// own stacks, but no real pattern comes near this.
const unsigned kMaxPatternGroupDepth = 256;

const unsigned kInfinity = ~0u;  // the library's kInfinityQuantifier

// The library's operators, in its order (precedence is compared by value).
enum Operator { kZeroOrOne, kZeroOrMore, kOneOrMore, kConcatenation, kAlternation, kLeftParenthesis };

// An operand on the library's operand stack owns the states from its first
// one to the last state built; a repetition copies all of them.
struct Operand {
  uint64_t first;
};

// The bytes of the pattern as the library reads them: a C string, so the
// terminating NUL comes right after `length` bytes. Reading beyond it is
// what the library's decoder does on a truncated multi-byte sequence; it is
// recorded instead of done.
class ByteStream {
 public:
  typedef char Ch;
  ByteStream(const char* s, size_t n) : s_(s), n_(n), pos_(0), overrun_(false) {}
  Ch Peek() const { return pos_ < n_ ? s_[pos_] : '\0'; }
  Ch Take() {
    if (pos_ < n_) return s_[pos_++];
    if (pos_ == n_) {
      ++pos_;
    } else {
      overrun_ = true;
    }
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

// The library's DecodedStream: one code point of look-ahead, 0 at the end or
// at the first byte sequence that is not UTF-8, nothing decoded after that.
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
  Screen(const char* pattern, size_t length) : bytes_(pattern, length), ds_(bytes_), states_(0) {}

  bool Run() { return Parse() && !bytes_.overrun(); }

 private:
  // The library's Parse(), step for step. Where the library would pop an
  // operand that is not there or that belongs to another group or
  // alternative, the pattern is refused: `atoms_` counts, per open group, the
  // atoms of its current alternative, and each atom holds exactly one operand.
  bool Parse() {
    atoms_.push_back(0);
    while (ds_.Peek() != 0) {
      switch (ds_.Take()) {
        case '^':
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
          if (atoms_.size() > kMaxPatternGroupDepth) return false;
          operators_.push_back(kLeftParenthesis);
          atoms_.push_back(0);
          break;

        case ')':
          if (atoms_.size() < 2) return false;   // no group open
          if (atoms_.back() == 0) return false;  // empty group or empty last alternative
          while (operators_.back() != kLeftParenthesis) {
            if (!Eval(Pop())) return false;
          }
          operators_.pop_back();
          atoms_.pop_back();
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
          // The library expands before it looks for the '}'; the pattern is
          // invalid without it all the same.
          if (ds_.Peek() != '}') return false;
          if (atoms_.back() == 0 || !EvalQuantifier(n, m)) return false;
          ds_.Take();
          break;
        }

        case '[':
          if (!ParseRange()) return false;
          if (!PushOperand()) return false;
          ImplicitConcatenation();
          break;

        case '\\':
          if (!CharacterEscape()) return false;
          if (!PushOperand()) return false;
          ImplicitConcatenation();
          break;

        default:  // '.' and every pattern character
          if (!PushOperand()) return false;
          ImplicitConcatenation();
          break;
      }
    }

    if (atoms_.size() != 1) return false;  // a group left open
    if (atoms_.back() == 0) return false;  // empty pattern, or empty last alternative
    while (!operators_.empty()) {
      if (!Eval(Pop())) return false;
    }
    if (operands_.size() != 1) return false;
    return AddStates(1);  // the matching state
  }

  Operator Pop() {
    Operator op = operators_.back();
    operators_.pop_back();
    return op;
  }

  bool AddStates(uint64_t count) {
    if (states_ + count > kMaxPatternStates) return false;
    states_ += count;
    return true;
  }

  bool PushOperand() {
    Operand e = {states_};
    operands_.push_back(e);
    return AddStates(1);
  }

  void ImplicitConcatenation() {
    if (atoms_.back()) operators_.push_back(kConcatenation);
    atoms_.back()++;
  }

  // The library's Eval(): a concatenation joins two operands, an alternation
  // joins two and adds a split state, "?", "*" and "+" add a split state to
  // one. The operand owns the states of both parts (they are contiguous).
  bool Eval(Operator op) {
    switch (op) {
      case kConcatenation:
      case kAlternation: {
        if (operands_.size() < 2) return false;
        const Operand e2 = operands_.back();
        operands_.pop_back();
        const Operand e1 = operands_.back();
        operands_.pop_back();
        Operand e = {e1.first < e2.first ? e1.first : e2.first};
        operands_.push_back(e);
        return op == kConcatenation || AddStates(1);
      }
      case kZeroOrOne:
      case kZeroOrMore:
      case kOneOrMore:
        if (operands_.empty()) return false;
        return AddStates(1);
      default:  // a parenthesis; Parse() never hands one over
        return false;
    }
  }

  // The library's EvalQuantifier(), as counts: x{n,m} leaves one operand of
  // n copies of x and m - n copies of "x?" (x{0,} and x{n,} end in "*" and
  // "+" instead); every copy beyond the first is a copy of all of x's states.
  bool EvalQuantifier(unsigned n, unsigned m) {
    if (operands_.empty()) return false;
    if (n == 0 && m == 0) return false;  // x{0} is not supported
    const uint64_t k = states_ - operands_.back().first;
    uint64_t added;
    if (n == 0) {
      added = (m == kInfinity) ? 1 : uint64_t(m) * (k + 1) - k;
    } else if (m == kInfinity) {
      added = uint64_t(n - 1) * k + 1;
    } else {
      added = uint64_t(n) * k + uint64_t(m - n) * (k + 1) - k;
    }
    return AddStates(added);  // the operand keeps its first state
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

  // The library's ParseRange(), as far as validity goes: at least one
  // character or range before the ']', and only escapes the library knows.
  // A class is one state however many ranges it holds.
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

  ByteStream bytes_;
  Decoded ds_;
  uint64_t states_;
  std::vector<Operand> operands_;
  std::vector<Operator> operators_;
  std::vector<unsigned> atoms_;
};

}  // namespace

bool pattern_compiles_safely(const char* pattern, size_t length) {
  if (pattern == 0) return false;
  // The library reads the pattern as a C string.
  const void* nul = std::memchr(pattern, '\0', length);
  if (nul) length = static_cast<size_t>(static_cast<const char*>(nul) - pattern);
  if (!Screen(pattern, length).Run()) return false;
  // The screen has replayed the library's own parse, so compiling for real
  // is safe now, and it settles validity in the library's own terms.
  try {
    const std::string source(pattern, length);
    rapidjson::internal::GenericRegex<rapidjson::UTF8<> > regex(source.c_str());
    return regex.IsValid();
  } catch (const library_fault&) {
    return false;
  }
}

}  // namespace tarnwick

RAPIDJSON_NAMESPACE_BEGIN
namespace internal {

// The library's SearchWithAnchoring() with its AddState() replaced by Close()
// below; see the top of this file. After each character the active set is
// the library's: the states reached through that character (each one's
// successor and everything reachable from it without consuming), plus,
// without '^', the states reachable from the root. "matched" is whether the
// matching state is among the first kind, which is what the library's
// AddState() return values added up to; the root's contribution is added
// after it is taken, as the library ignores it.
//
// The subject is decoded as the library decodes it, except that a multi-byte
// sequence cut short by the terminating NUL is not read beyond it (the
// library's decoder takes every continuation byte a lead byte announces, past
// the end of the string); such a sequence is invalid either way and ends the
// subject there.
template <>
template <>
bool GenericRegex<UTF8<>, CrtAllocator>::SearchWithAnchoring<GenericStringStream<UTF8<> > >(
    GenericStringStream<UTF8<> >& is, bool anchorBegin, bool anchorEnd) const {
  RAPIDJSON_ASSERT(IsValid());
  struct UpToNul {
    typedef char Ch;
    GenericStringStream<UTF8<> >& is;
    Ch Peek() const { return is.Peek(); }
    Ch Take() { return is.Peek() ? is.Take() : '\0'; }
  } subject = {is};
  DecodedStream<UpToNul> ds(subject);

  const SizeType matching = stateCount_ - 1;  // the last state Parse() builds
  const size_t stateSetSize = GetStateSetSize();
  // One walk pushes its start and two successors per split state it marks,
  // so 2 * stateCount_ + 1 slots always suffice; small patterns, the common
  // case, walk on the stack without allocating for every search.
  const size_t kLocalSlots = 2 * 64 + 1;
  SizeType local[kLocalSlots];
  std::vector<SizeType> heap;
  SizeType* pending = local;
  if (2 * size_t(stateCount_) + 1 > kLocalSlots) {
    heap.resize(2 * size_t(stateCount_) + 1);
    pending = heap.data();
  }

  // The active sets and the marks live in per-thread scratch space, not in
  // the regex's own members, so that one compiled schema can be matched on
  // many threads at once.
  struct Scratch {
    std::vector<uint32_t> marks;
    std::vector<SizeType> current, next;
  };
  static thread_local Scratch scratch;
  scratch.marks.assign((stateSetSize + sizeof(uint32_t) - 1) / sizeof(uint32_t), 0);
  uint32_t* const marks = scratch.marks.data();

  // Adds `index` and every state reachable from it without consuming to `l`
  // (split states are walked and marked, the others are listed once).
  struct Closure {
    const GenericRegex& re;
    SizeType* pending;
    uint32_t* marks;
    void operator()(std::vector<SizeType>& l, SizeType index) const {
      size_t top = 0;
      pending[top++] = index;
      while (top > 0) {
        const SizeType i = pending[--top];
        uint32_t& word = marks[i >> 5];
        const uint32_t bit = uint32_t(1) << (i & 31);
        if (word & bit) continue;
        word |= bit;
        const State& s = re.GetState(i);
        if (s.out1 != kRegexInvalidState) {
          pending[top++] = s.out1;
          pending[top++] = s.out;
        } else {
          l.push_back(i);
        }
      }
    }
    bool Has(SizeType i) const { return (marks[i >> 5] & (uint32_t(1) << (i & 31))) != 0; }
  } close = {*this, pending, marks};

  std::vector<SizeType>*current = &scratch.current, *next = &scratch.next;
  current->clear();
  close(*current, root_);
  bool matched = close.Has(matching);

  unsigned codepoint;
  while (!current->empty() && (codepoint = ds.Take()) != 0) {
    std::memset(marks, 0, stateSetSize);
    next->clear();
    for (size_t k = 0; k < current->size(); ++k) {
      const State& sr = GetState((*current)[k]);
      if (sr.codepoint == codepoint || sr.codepoint == kAnyCharacterClass ||
          (sr.codepoint == kRangeCharacterClass && MatchRange(sr.rangeStart, codepoint)))
        close(*next, sr.out);
    }
    matched = close.Has(matching);
    if (!anchorEnd && matched) return true;
    if (!anchorBegin) close(*next, root_);
    std::swap(current, next);
  }

  return matched;
}

}  // namespace internal
RAPIDJSON_NAMESPACE_END
