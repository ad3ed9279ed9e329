// Compiled patterns: RE2 for every pattern it can express, which it matches
// in time linear in the string whatever the pattern; PCRE2 for the rest
// (lookahead, lookbehind, back-references, properties RE2 lacks), under a
// budget of backtracking steps that grows with the string, so that no pattern
// can make a search take more than a bounded time per byte. Before RE2, a
// byte automaton of the common shapes (pattern_dfa.cpp) decides most
// searches with verdicts equal to RE2's, without RE2's cost per call.
//
// Strings that are not well-formed UTF-8 are searched as they are: a byte
// that does not belong to a well-formed character matches no character of a
// pattern (neither ".", nor a class, nor a negated class), and an unanchored
// search may pass over it. Both libraries behave so (RE2 by construction,
// PCRE2 through PCRE2_MATCH_INVALID_UTF), and neither reads past `length`.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <re2/re2.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "../budget_errors.h"
#include "pattern.h"
#include "translate.h"
#include "pattern_dfa.h"

namespace tarnwick {

namespace {

// PCRE2's budget for one search: a base plus an allowance per byte of the
// string, in the library's match() calls (each a step of backtracking).
const uint32_t kBacktrackBase = 100000;
const uint32_t kBacktrackPerByte = 1000;
// How deep PCRE2's backtracking may nest in one search, and the memory its
// frames may take, in KiB.
const uint32_t kBacktrackDepth = 100000;
const uint32_t kBacktrackHeapKiB = 16384;
// RE2's memory for one compiled pattern and its automata.
const int64_t kRe2Memory = 32 << 20;

RE2::Options re2_options() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_log_errors(false);  // RE2 would write to stderr
  options.set_never_capture(true);
  options.set_max_mem(kRe2Memory);
  return options;
}

// `searched`: the code is to be searched. Code that only settles whether a
// text compiles skips the optimizations PCRE2 makes for its searches
// (possessive repeats, the first bytes of a match, anchoring at ".*"),
// which never refuse a pattern and take a fifth of its compile.
pcre2_code* pcre2_compile_text(const std::string& text, bool searched) {
  int error;
  PCRE2_SIZE offset;
  // PCRE2_MATCH_UNSET_BACKREF: a back-reference to a group that has not
  // matched matches the empty string, as in ECMA-262.
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY |
                     PCRE2_NEVER_BACKSLASH_C;
  if (!searched) options |= PCRE2_NO_AUTO_POSSESS | PCRE2_NO_START_OPTIMIZE | PCRE2_NO_DOTSTAR_ANCHOR;
  return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &error, &offset, 0);
}

// What a thread needs to run PCRE2: match data, a match context with the
// budget's limits, and a stack for JIT-compiled patterns. Made once per
// thread, since making them costs more than most searches.
//
// A JIT-compiled pattern keeps the match limit but consults neither the depth
// limit nor the heap limit: its backtracking lives on the JIT stack instead,
// which is given the heap limit's size, so a search whose backtracking would
// outgrow it fails (PCRE2_ERROR_JIT_STACKLIMIT) as the interpreter's would at
// its heap limit.
struct MatchResources {
  pcre2_match_data* data;
  pcre2_match_context* context;
  pcre2_jit_stack* stack;
  MatchResources()
      : data(pcre2_match_data_create(1, 0)), context(pcre2_match_context_create(0)),
        stack(pcre2_jit_stack_create(32 * 1024, kBacktrackHeapKiB * 1024, 0)) {
    if (!data || !context) {
      release();
      throw std::bad_alloc();
    }
    pcre2_set_depth_limit(context, kBacktrackDepth);
    pcre2_set_heap_limit(context, kBacktrackHeapKiB);
    if (stack) pcre2_jit_stack_assign(context, 0, stack);  // none where PCRE2 was built without JIT
  }
  ~MatchResources() { release(); }
  void release() {
    if (data) pcre2_match_data_free(data);
    if (context) pcre2_match_context_free(context);
    if (stack) pcre2_jit_stack_free(stack);
  }
};

MatchResources& match_resources() {
  thread_local MatchResources resources;
  return resources;
}

// Where PCRE2 has no JIT compiler for this machine, the pattern stays with
// the interpreter.
void jit_compile(pcre2_code* code) {
  if (code) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
}

}  // namespace

// Compiling a pattern settles only whether it compiles: for the common
// shapes by reading the translated text (pcre2_bounds.cpp), for the others
// through PCRE2, which compiles most translated texts in a few microseconds,
// where RE2 takes several times that for a class beyond ASCII. What a search runs (the byte automaton, RE2, the
// JIT-compiled PCRE2 pattern) is made at the first search, once, whichever
// thread gets there first.
struct Pattern::Engines {
  TranslatedPattern translated;
  pcre2_code* pcre2;
  std::unique_ptr<RE2> re2;
  std::unique_ptr<PatternDfa> dfa;
  std::once_flag prepared;  // dfa, or the JIT of a backtracking pattern
  // Set once prepare() has run: a search then skips call_once, which is a
  // call into the C library every time.
  std::atomic<bool> ready{false};
  std::once_flag re2_made;
  Engines() : pcre2(0) {}
  ~Engines() { free_pcre2(); }

  // The PCRE2 pattern of a text that has no backtracking serves only if RE2
  // refuses it; it is freed once nothing can reach it.
  void prepare() {
    if (translated.backtracking) {
      jit_compile(pcre2);
    } else {
      dfa.reset(PatternDfa::build(translated.text));
      if (dfa && dfa->decides_every_string()) free_pcre2();
    }
    ready.store(true, std::memory_order_release);
  }

  // RE2 for a pattern without backtracking; one that RE2 does not compile
  // (over its memory budget) is searched by PCRE2.
  void make_re2() {
    if (!re2) re2.reset(new RE2(translated.text, re2_options()));
    if (re2->ok()) {
      free_pcre2();
      return;
    }
    re2.reset();
    // The code compile() made only settled that the text compiles.
    free_pcre2();
    pcre2 = pcre2_compile_text(translated.text, true);
    jit_compile(pcre2);
  }

  void free_pcre2() {
    if (pcre2) pcre2_code_free(pcre2);
    pcre2 = 0;
  }

  bool pcre2_search(const char* text, size_t length) const {
    MatchResources& match = match_resources();
    uint64_t budget = kBacktrackBase + static_cast<uint64_t>(kBacktrackPerByte) * length;
    pcre2_set_match_limit(match.context, budget > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(budget));
    int rc = pcre2_match(pcre2, reinterpret_cast<PCRE2_SPTR>(text), length, 0, 0, match.data, match.context);
    if (rc >= 0) return true;
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc == PCRE2_ERROR_NOMEMORY) throw std::bad_alloc();
    // PCRE2_ERROR_MATCHLIMIT, _DEPTHLIMIT, _HEAPLIMIT, _JIT_STACKLIMIT, or
    // anything unforeseen: never taken for a verdict either way.
    throw validation_too_costly();
  }
};

// The u-flag reading first; a pattern that grammar refuses, or whose reading
// neither library compiles (an unknown \p{...}), is read by the web grammar,
// as `new RegExp(pattern, "u")` failing over to `new RegExp(pattern)` would.
// RE2 is compiled here only for a text PCRE2 refuses. A text without
// backtracking that PCRE2 is sure to compile is not compiled at all: RE2
// will search it, or PCRE2 once RE2 refuses it (make_re2).
Pattern* Pattern::compile(const char* pattern, size_t length) {
  const Grammar grammars[] = {kUnicodeGrammar, kWebGrammar};
  for (size_t g = 0; g < 2; g++) {
    std::unique_ptr<Engines> engines(new Engines);
    if (!translate_ecma_pattern(pattern, length, grammars[g], engines->translated)) continue;
    if (!engines->translated.backtracking && pcre2_surely_compiles(engines->translated.text))
      return new Pattern(engines.release());
    engines->pcre2 = pcre2_compile_text(engines->translated.text, engines->translated.backtracking);
    if (!engines->pcre2) {
      if (engines->translated.backtracking) continue;
      engines->re2.reset(new RE2(engines->translated.text, re2_options()));
      if (!engines->re2->ok()) continue;
    }
    return new Pattern(engines.release());
  }
  return 0;
}

Pattern::~Pattern() { delete engines_; }

bool Pattern::search(const char* text, size_t length) const {
  Engines& e = *engines_;
  if (!e.ready.load(std::memory_order_acquire)) std::call_once(e.prepared, &Engines::prepare, &e);
  if (e.dfa) {
    const PatternDfa::Verdict v = e.dfa->search(text, length);
    if (v != PatternDfa::kUndecided) return v == PatternDfa::kMatch;
  }
  if (!e.translated.backtracking) {
    std::call_once(e.re2_made, &Engines::make_re2, &e);
    if (e.re2) return e.re2->Match(re2::StringPiece(text, length), 0, length, RE2::UNANCHORED, 0, 0);
  }
  return e.pcre2_search(text, length);
}

bool pattern_compiles_safely(const char* pattern, size_t length) {
  std::unique_ptr<Pattern> p(Pattern::compile(pattern, length));
  return p.get() != 0;
}

}  // namespace tarnwick
