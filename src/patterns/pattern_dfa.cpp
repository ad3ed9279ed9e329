// The byte automaton of pattern_dfa.h, built in three steps: the translated
// text read into a tree (a small subset of the syntax ecma_translate.cpp
// writes, everything else refused), the tree into a Thompson automaton, and
// that into a deterministic one by subset construction, all of it up front,
// so that a search is one table lookup per byte.
#include "pattern_dfa.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace tarnwick {

namespace {

const uint32_t kUnbounded = 0xFFFFFFFF;
// Limits that keep a build within some tens of microseconds and the table
// within 128 KB; a pattern beyond them is left to RE2.
const size_t kMaxNfaStates = 2000;
const size_t kMaxDfaStates = 400;
const size_t kMaxTableEntries = 1 << 15;
const size_t kMaxBuildSteps = 4000000;
// The table of two steps is made when it has at most this many entries
// (64 KB).
const size_t kMaxPairEntries = 1 << 14;

// A set of characters as the automaton sees them: the ASCII ones exactly,
// and whether any character beyond ASCII belongs to it.
struct CharSet {
  uint64_t bits[2];
  bool wide;
  CharSet() : wide(false) { bits[0] = bits[1] = 0; }
  void add_ascii(uint32_t lo, uint32_t hi) {
    for (uint32_t c = lo; c <= hi && c < 128; c++) bits[c >> 6] |= uint64_t(1) << (c & 63);
  }
  bool has(unsigned c) const { return c < 128 && (bits[c >> 6] >> (c & 63) & 1); }
  bool operator<(const CharSet& o) const {
    if (bits[0] != o.bits[0]) return bits[0] < o.bits[0];
    if (bits[1] != o.bits[1]) return bits[1] < o.bits[1];
    return wide < o.wide;
  }
};

struct Node {
  enum Kind { kSet, kBegin, kEnd, kConcat, kAlternation, kRepeat } kind;
  int set;
  uint32_t lo, hi;
  std::vector<int> children;
  explicit Node(Kind k) : kind(k), set(-1), lo(0), hi(0) {}
};

struct Unsupported {};

// Reads the translated text into `nodes`; throws Unsupported at anything
// outside the subset.
class TreeReader {
 public:
  TreeReader(const std::string& text, std::vector<Node>& nodes, std::vector<CharSet>& sets)
      : t_(text), pos_(0), depth_(0), nodes_(nodes), sets_(sets) {}

  int read() {
    int root = alternation();
    if (pos_ != t_.size()) throw Unsupported();
    return root;
  }

 private:
  bool at(const char* s) const { return t_.compare(pos_, std::char_traits<char>::length(s), s) == 0; }
  bool accept(const char* s) {
    if (!at(s)) return false;
    pos_ += std::char_traits<char>::length(s);
    return true;
  }
  void expect(const char* s) {
    if (!accept(s)) throw Unsupported();
  }
  int add(const Node& n) {
    nodes_.push_back(n);
    return static_cast<int>(nodes_.size() - 1);
  }
  int add_set(const CharSet& s) {
    Node n(Node::kSet);
    std::vector<CharSet>::iterator i = std::find_if(sets_.begin(), sets_.end(), [&s](const CharSet& o) {
      return !(o < s) && !(s < o);
    });
    n.set = static_cast<int>(i - sets_.begin());
    if (i == sets_.end()) sets_.push_back(s);
    return add(n);
  }

  int alternation() {
    Node n(Node::kAlternation);
    n.children.push_back(concatenation());
    while (accept("|")) n.children.push_back(concatenation());
    return n.children.size() == 1 ? n.children[0] : add(n);
  }

  int concatenation() {
    Node n(Node::kConcat);
    while (pos_ < t_.size() && t_[pos_] != '|' && t_[pos_] != ')') n.children.push_back(term());
    return add(n);
  }

  int term() {
    if (accept("^")) return add(Node(Node::kBegin));
    if (accept("\\z")) return add(Node(Node::kEnd));
    return quantified(atom());
  }

  int atom() {
    if (accept("(?:") || (!at("(?") && accept("("))) {
      if (++depth_ > 100) throw Unsupported();
      int body = alternation();
      expect(")");
      depth_--;
      return body;
    }
    if (accept("[")) return char_class();
    CharSet s;
    uint32_t c = code_point();
    s.add_ascii(c, c);
    s.wide = c >= 128;
    return add_set(s);
  }

  // A literal: an ASCII letter or digit, or \x{...}.
  uint32_t code_point() {
    if (pos_ < t_.size()) {
      char c = t_[pos_];
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        pos_++;
        return static_cast<unsigned char>(c);
      }
    }
    expect("\\x{");
    uint32_t v = 0;
    size_t digits = 0;
    for (; pos_ < t_.size() && t_[pos_] != '}'; pos_++, digits++) {
      char c = t_[pos_];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0 || digits >= 6) throw Unsupported();
      v = v * 16 + static_cast<uint32_t>(d);
    }
    expect("}");
    if (digits == 0 || v > 0x10FFFF) throw Unsupported();
    return v;
  }

  // After "[": ranges of hex escapes up to "]"; a \p{...} is refused.
  int char_class() {
    bool negated = accept("^");
    std::vector<std::pair<uint32_t, uint32_t> > ranges;
    while (!accept("]")) {
      uint32_t lo = code_point(), hi = lo;
      if (accept("-")) hi = code_point();
      if (hi < lo) throw Unsupported();
      ranges.push_back(std::make_pair(lo, hi));
    }
    CharSet s;
    for (size_t i = 0; i < ranges.size(); i++) s.add_ascii(ranges[i].first, ranges[i].second);
    if (!negated) {
      for (size_t i = 0; i < ranges.size(); i++) s.wide = s.wide || ranges[i].second >= 128;
    } else {
      s.bits[0] = ~s.bits[0];
      s.bits[1] = ~s.bits[1];
      s.wide = !covers_beyond_ascii(ranges);
    }
    return add_set(s);
  }

  // Whether the ranges hold every code point from U+0080 to U+10FFFF.
  static bool covers_beyond_ascii(std::vector<std::pair<uint32_t, uint32_t> > r) {
    std::sort(r.begin(), r.end());
    uint32_t next = 128;
    for (size_t i = 0; i < r.size(); i++) {
      if (r[i].first > next) return false;
      if (r[i].second + 1 > next) next = r[i].second + 1;
    }
    return next > 0x10FFFF;
  }

  int quantified(int atom) {
    uint32_t lo, hi;
    if (accept("*")) { lo = 0; hi = kUnbounded; }
    else if (accept("+")) { lo = 1; hi = kUnbounded; }
    else if (accept("?")) { lo = 0; hi = 1; }
    else if (accept("{")) {
      lo = number();
      hi = lo;
      if (accept(",")) hi = at("}") ? kUnbounded : number();
      expect("}");
      if (hi < lo) throw Unsupported();
    } else {
      return atom;
    }
    accept("?");  // lazy or greedy: the same verdict on whether a match exists
    if (at("*") || at("+") || at("?") || at("{")) throw Unsupported();
    Node n(Node::kRepeat);
    n.lo = lo;
    n.hi = hi;
    n.children.push_back(atom);
    return add(n);
  }

  uint32_t number() {
    uint32_t v = 0;
    size_t digits = 0;
    while (pos_ < t_.size() && t_[pos_] >= '0' && t_[pos_] <= '9') {
      v = v * 10 + static_cast<uint32_t>(t_[pos_++] - '0');
      if (++digits > 6) throw Unsupported();
    }
    if (digits == 0) throw Unsupported();
    return v;
  }

  const std::string& t_;
  size_t pos_;
  unsigned depth_;
  std::vector<Node>& nodes_;
  std::vector<CharSet>& sets_;
};

// A state of the Thompson automaton: a character set to read (kRead), a
// choice of two ways on (kSplit), an assertion, or the match.
struct NfaState {
  enum Kind { kRead, kSplit, kBegin, kEnd, kMatch } kind;
  int set;
  int out, out1;
};

class NfaBuilder {
 public:
  NfaBuilder(const std::vector<Node>& nodes, std::vector<NfaState>& states) : nodes_(nodes), states_(states) {}

  // The state that starts `node`, continuing at `next`.
  int build(int node, int next) {
    const Node& n = nodes_[node];
    switch (n.kind) {
      case Node::kSet: return add(NfaState::kRead, n.set, next, -1);
      case Node::kBegin: return add(NfaState::kBegin, -1, next, -1);
      case Node::kEnd: return add(NfaState::kEnd, -1, next, -1);
      case Node::kConcat:
        for (size_t i = n.children.size(); i-- > 0;) next = build(n.children[i], next);
        return next;
      case Node::kAlternation: {
        int start = build(n.children.back(), next);
        for (size_t i = n.children.size() - 1; i-- > 0;) start = add(NfaState::kSplit, -1, build(n.children[i], next), start);
        return start;
      }
      case Node::kRepeat: return repeat(n, next);
    }
    throw Unsupported();
  }

 private:
  int repeat(const Node& n, int next) {
    int start = next;
    if (n.hi == kUnbounded) {
      int loop = add(NfaState::kSplit, -1, -1, next);
      const int body = build(n.children[0], loop);
      states_[loop].out = body;
      start = loop;
    } else {
      for (uint32_t k = n.lo; k < n.hi; k++) start = add(NfaState::kSplit, -1, build(n.children[0], start), next);
    }
    for (uint32_t k = 0; k < n.lo; k++) start = build(n.children[0], start);
    return start;
  }

  int add(NfaState::Kind kind, int set, int out, int out1) {
    if (states_.size() >= kMaxNfaStates) throw Unsupported();
    NfaState s = {kind, set, out, out1};
    states_.push_back(s);
    return static_cast<int>(states_.size() - 1);
  }

  const std::vector<Node>& nodes_;
  std::vector<NfaState>& states_;
};

}  // namespace

// Subset construction over the Thompson automaton. A set of its states is
// kept as the sorted list of its kRead and kEnd states (and the match): the
// states that a later byte or the end of the string can move on from.
class DfaBuilder {
 public:
  DfaBuilder(const std::vector<NfaState>& nfa, int start, const std::vector<CharSet>& sets)
      : nfa_(nfa), start_(start), sets_(sets), mark_(nfa.size(), 0), generation_(0), steps_(0) {}

  PatternDfa* run() {
    std::unique_ptr<PatternDfa> dfa(new PatternDfa);
    const bool wide = classes(*dfa);
    dfa->wide_ = wide;
    // The empty string: both assertions hold at once.
    std::vector<int> begin_end = closure(std::vector<int>(1, start_), true, true);
    dfa->empty_verdict_ = has_match(begin_end) ? PatternDfa::kMatch : PatternDfa::kNoMatch;
    dfa->start_ = state_of(closure(std::vector<int>(1, start_), true, false), *dfa);
    for (size_t d = 0; d < pending_.size(); d++) {
      const std::vector<int> from = pending_[d];
      dfa->accepts_at_end_[d] = has_match(closure(from, false, true));
      for (int c = 0; c < dfa->class_count_; c++) {
        int32_t to;
        if (wide && c == dfa->class_count_ - 1) {
          to = PatternDfa::kBeyondAscii;
        } else {
          std::vector<int> moved(1, start_);  // a match may start at every position
          for (size_t i = 0; i < from.size(); i++) {
            const NfaState& s = nfa_[from[i]];
            if (s.kind == NfaState::kRead && sets_[s.set].has(representative_[c])) moved.push_back(s.out);
          }
          to = state_of(closure(moved, false, false), *dfa);
        }
        dfa->next_[d * dfa->class_count_ + c] = to;
      }
    }
    literal_prefix(*dfa);
    dfa->make_pairs();
    return dfa.release();
  }

 private:
  // Follows the start state while exactly one byte leads anywhere but to
  // the dead state, and on to a state of the table.
  void literal_prefix(PatternDfa& dfa) const {
    const int32_t n = dfa.class_count_;
    int32_t state = dfa.start_;
    while (state >= 0 && dfa.prefix_.size() < 64) {
      int live = -1;
      for (int32_t c = 0; c < n; c++) {
        if (dfa.next_[state + c] == PatternDfa::kDead) continue;
        if (live >= 0) return;
        live = c;
      }
      int byte = -1;
      for (int b = 0; b < 256 && live >= 0; b++) {
        if (dfa.classes_[b] != live) continue;
        if (byte >= 0) return;
        byte = b;
      }
      const int32_t to = live >= 0 ? dfa.next_[state + live] : PatternDfa::kDead;
      if (to < 0) return;
      dfa.prefix_ += static_cast<char>(byte);
      dfa.after_prefix_ = state = to;
    }
  }

  // Bytes that every set treats alike share a class; the bytes beyond ASCII
  // are the last class. True when some set holds characters beyond ASCII.
  bool classes(PatternDfa& dfa) {
    std::map<std::vector<bool>, int> seen;
    bool wide = false;
    for (size_t i = 0; i < sets_.size(); i++) wide = wide || sets_[i].wide;
    for (unsigned b = 0; b < 128; b++) {
      std::vector<bool> signature(sets_.size());
      for (size_t i = 0; i < sets_.size(); i++) signature[i] = sets_[i].has(b);
      std::map<std::vector<bool>, int>::iterator it = seen.find(signature);
      if (it == seen.end()) {
        it = seen.insert(std::make_pair(signature, static_cast<int>(representative_.size()))).first;
        representative_.push_back(b);
      }
      dfa.classes_[b] = static_cast<unsigned char>(it->second);
    }
    // Beyond ASCII: no set holds these bytes (a class of its own), or the
    // search is undecided.
    const int beyond = static_cast<int>(representative_.size());
    representative_.push_back(256);
    for (unsigned b = 128; b < 256; b++) dfa.classes_[b] = static_cast<unsigned char>(beyond);
    dfa.class_count_ = beyond + 1;
    return wide;
  }

  std::vector<int> closure(const std::vector<int>& from, bool at_begin, bool at_end) {
    generation_++;
    std::vector<int> stack(from), out;
    while (!stack.empty()) {
      int i = stack.back();
      stack.pop_back();
      if (i < 0 || mark_[i] == generation_) continue;
      if (++steps_ > kMaxBuildSteps) throw Unsupported();
      mark_[i] = generation_;
      const NfaState& s = nfa_[i];
      switch (s.kind) {
        case NfaState::kRead: case NfaState::kMatch: out.push_back(i); break;
        case NfaState::kSplit: stack.push_back(s.out1); stack.push_back(s.out); break;
        case NfaState::kBegin: if (at_begin) stack.push_back(s.out); break;
        case NfaState::kEnd:
          if (at_end) stack.push_back(s.out);
          else out.push_back(i);
          break;
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  bool has_match(const std::vector<int>& set) const {
    for (size_t i = 0; i < set.size(); i++)
      if (nfa_[set[i]].kind == NfaState::kMatch) return true;
    return false;
  }

  // The row of `set`, made when new; a set with the match in it ends the
  // search as a match, an empty one as none.
  int32_t state_of(const std::vector<int>& set, PatternDfa& dfa) {
    if (has_match(set)) return PatternDfa::kMatched;
    if (set.empty()) return PatternDfa::kDead;
    std::map<std::vector<int>, int32_t>::iterator it = index_.find(set);
    if (it != index_.end()) return it->second;
    if (pending_.size() >= kMaxDfaStates || dfa.next_.size() + dfa.class_count_ > kMaxTableEntries) throw Unsupported();
    const int32_t row = static_cast<int32_t>(pending_.size()) * dfa.class_count_;
    index_.insert(std::make_pair(set, row));
    pending_.push_back(set);
    dfa.next_.resize(dfa.next_.size() + dfa.class_count_);
    dfa.accepts_at_end_.push_back(0);
    return row;
  }

  const std::vector<NfaState>& nfa_;
  const int start_;
  const std::vector<CharSet>& sets_;
  std::vector<unsigned> representative_;
  std::vector<unsigned> mark_;
  unsigned generation_;
  size_t steps_;
  std::map<std::vector<int>, int32_t> index_;
  std::vector<std::vector<int> > pending_;
};

void PatternDfa::make_pairs() {
  const int32_t classes = class_count_;
  unsigned shift = 0;
  while ((1 << shift) < classes) shift++;
  const size_t rows = next_.size() / static_cast<size_t>(classes);
  const size_t row_size = size_t(1) << (2 * shift);
  if (rows * row_size > kMaxPairEntries) return;
  pairs_.assign(rows * row_size, int32_t(kDead));  // a copy: assign() takes a reference
  for (size_t r = 0; r < rows; r++)
    for (int32_t a = 0; a < classes; a++) {
      const int32_t middle = next_[r * classes + a];
      for (int32_t b = 0; b < classes; b++) {
        int32_t to = middle < 0 ? middle : next_[middle + b];
        if (to >= 0) to = (to / classes) << (2 * shift);
        pairs_[r * row_size + (static_cast<size_t>(a) << shift | b)] = to;
      }
    }
  pair_shift_ = shift;
}

PatternDfa* PatternDfa::build(const std::string& translated) {
  try {
    std::vector<Node> nodes;
    std::vector<CharSet> sets;
    const int root = TreeReader(translated, nodes, sets).read();
    std::vector<NfaState> nfa;
    NfaState match = {NfaState::kMatch, -1, -1, -1};
    nfa.push_back(match);
    const int start = NfaBuilder(nodes, nfa).build(root, 0);
    return DfaBuilder(nfa, start, sets).run();
  } catch (const Unsupported&) {
    return 0;
  }
}

}  // namespace tarnwick
