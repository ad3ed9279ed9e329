// Compiled patterns: RE2 for every pattern it can express, which it matches
// in time linear in the string whatever the pattern; PCRE2 for the rest
// (lookahead, lookbehind, back-references, properties RE2 lacks), under a
// budget of backtracking steps that grows with the string, so that no pattern
// can make a search take more than a bounded time per byte.
//
// Strings that are not well-formed UTF-8 are searched as they are: a byte
// that does not belong to a well-formed character matches no character of a
// pattern (neither ".", nor a class, nor a negated class), and an unanchored
// search may pass over it. Both libraries behave so (RE2 by construction,
// PCRE2 through PCRE2_MATCH_INVALID_UTF), and neither reads past `length`.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <re2/re2.h>

#include <memory>
#include <new>

#include "engine.h"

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

pcre2_code* pcre2_compile_text(const std::string& text) {
  int error;
  PCRE2_SIZE offset;
  // PCRE2_MATCH_UNSET_BACKREF: a back-reference to a group that has not
  // matched matches the empty string, as in ECMA-262.
  const uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_MATCH_UNSET_BACKREF |
                           PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C;
  return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &error, &offset, 0);
}

struct MatchData {
  pcre2_match_data* data;
  pcre2_match_context* context;
  MatchData() : data(pcre2_match_data_create(1, 0)), context(pcre2_match_context_create(0)) {
    if (!data || !context) {
      release();
      throw std::bad_alloc();
    }
  }
  ~MatchData() { release(); }
  void release() {
    if (data) pcre2_match_data_free(data);
    if (context) pcre2_match_context_free(context);
  }
};

}  // namespace

struct Pattern::Engines {
  std::unique_ptr<RE2> re2;
  pcre2_code* pcre2;
  Engines() : pcre2(0) {}
  ~Engines() {
    if (pcre2) pcre2_code_free(pcre2);
  }
};

// The u-flag reading first; a pattern that grammar refuses, or whose reading
// neither library compiles (an unknown \p{...}), is read by the web grammar,
// as `new RegExp(pattern, "u")` failing over to `new RegExp(pattern)` would.
Pattern* Pattern::compile(const char* pattern, size_t length) {
  const Grammar grammars[] = {kUnicodeGrammar, kWebGrammar};
  for (size_t g = 0; g < 2; g++) {
    TranslatedPattern translated;
    if (!translate_ecma_pattern(pattern, length, grammars[g], translated)) continue;
    std::unique_ptr<Engines> engines(new Engines);
    if (!translated.backtracking) {
      engines->re2.reset(new RE2(translated.text, re2_options()));
      if (!engines->re2->ok()) engines->re2.reset();
    }
    if (!engines->re2) engines->pcre2 = pcre2_compile_text(translated.text);
    if (engines->re2 || engines->pcre2) return new Pattern(engines.release());
  }
  return 0;
}

Pattern::~Pattern() { delete engines_; }

bool Pattern::search(const char* text, size_t length) const {
  if (engines_->re2) return RE2::PartialMatch(re2::StringPiece(text, length), *engines_->re2);
  MatchData match;  // per search: nothing of a search is kept in the pattern
  uint64_t budget = kBacktrackBase + static_cast<uint64_t>(kBacktrackPerByte) * length;
  pcre2_set_match_limit(match.context, budget > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(budget));
  pcre2_set_depth_limit(match.context, kBacktrackDepth);
  pcre2_set_heap_limit(match.context, kBacktrackHeapKiB);
  int rc = pcre2_match(engines_->pcre2, reinterpret_cast<PCRE2_SPTR>(text), length, 0, 0, match.data,
                       match.context);
  if (rc >= 0) return true;
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc == PCRE2_ERROR_NOMEMORY) throw std::bad_alloc();
  // PCRE2_ERROR_MATCHLIMIT, _DEPTHLIMIT, _HEAPLIMIT, or anything unforeseen:
  // never taken for a verdict either way.
  throw validation_too_costly();
}

bool pattern_compiles_safely(const char* pattern, size_t length) {
  std::unique_ptr<Pattern> p(Pattern::compile(pattern, length));
  return p.get() != 0;
}

}  // namespace tarnwick
