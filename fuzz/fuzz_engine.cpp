// libFuzzer target over the R-free validation engine.
//
// One input holds a schema and a document: the bytes before the first NUL are
// the schema text, the bytes after it the document text. An input without a
// NUL is validated against itself (every schema is also a JSON document).
//
// Every input runs the whole pipeline:
//   1. both texts through rapidjson::StringStream, and again through
//      tarnwick::SpanStream as the text operations read them (the reader then
//      copies strings in runs and reads numbers in place);
//   2. both texts through tarnwick::FileStream over an in-memory file with
//      the smallest read buffer the stream accepts, so that every refill
//      boundary is crossed, and with the file operations' 4096 bytes;
//   3. for a schema without "$ref", the schema wrapped as {"allOf": [S]} and,
//      for an object, as {"not": {"not": S}};
//   4. both texts again with the input limits lowered to kFuzzLimits, so that
//      the refusal of inputs past the reader's 32-bit counts is exercised;
//   5. the batch path: the schema compiled once and shared by two worker
//      threads, which validate the document and each of its distinct lines.
// A document whose nested evaluations take kCostlyWork units or more (an
// input near the work budget) stops after the text run, the frozen engine's,
// one run on the calling thread and one in the all-errors mode: judged a
// dozen times under the sanitizers, one such input would take the fuzzer's
// whole time limit. Of the lines, those after the first costly one are left
// out.
// Checked: the sanitizers' own reports (memory errors, leaks, undefined
// behaviour) and libFuzzer's time and memory limits; every verdict has a known
// status code and a message of the shape its composer produces; runs 1 and 2
// agree exactly; a document file holding a NUL byte is never valid; run 4
// either throws validation_too_large or agrees with run 1; the wrapped
// schemas keep the verdict (0 or 200); the batch on two threads agrees with
// one thread, and with run 1 on the whole document; and a
// violation's schema pointer names an object of the schema text and its
// document pointer a value of the document; runs 1 and 2 give what the frozen
// engine of fuzz/oracle/ gives (check_oracle), but for the engine's mends
// (fuzz/mend_rules.h and pcre2_invalid_utf_mended). A failed check aborts, which
// libFuzzer reports as a crash with the input that caused it.
//
// Exceptions derived from std::exception become ordinary R errors in the
// package, so they are accepted here. With TARNWICK_FUZZ_STRICT=1 in the
// environment a tarnwick::library_fault (a rapidjson assertion that fired) is
// reported as a finding too: a well-formed schema should always compile.
// With TARNWICK_FUZZ_VERBOSE=1 every outcome is printed to stderr.
//
// Every input is also read as a regular expression and a string: the schema
// text is compiled as a pattern (tarnwick::Pattern, as "pattern" values are)
// and searched in the document text, twice, which must give the same verdict;
// the only exception a search may throw is validation_too_costly, the budget
// of backtracking patterns. differential/patterns compares the verdicts with
// node's offline.
//
// Half of the mutations are structure-aware (LLVMFuzzerCustomMutator at the
// end of this file).
#include "batch/batch.h"  // from src/ (fuzz/run.sh puts it on the include path); includes engine.h
#include "read_document.h"
#include "oracle/oracle.h"  // the frozen engine (fuzz/oracle/)
#include "mend_rules.h"      // where the new engine differs from it on purpose

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kSuccess = tarnwick::kJsonStringValid;

bool flag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

bool strict_mode() {
  static const bool strict = flag("TARNWICK_FUZZ_STRICT");
  return strict;
}

// TARNWICK_FUZZ_VERBOSE=1 prints every exception and verdict (fuzz/triage.py
// uses it to tell leaks after different assertions apart).
bool verbose() {
  static const bool on = flag("TARNWICK_FUZZ_VERBOSE");
  return on;
}

[[noreturn]] void finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "==tarnwick-fuzz== %s\n%s\n", what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The shape every verdict must have, whatever the input.
void check_verdict(const tarnwick::Verdict& verdict, const std::string& schema_source) {
  switch (verdict.code) {
    case tarnwick::kValid:
      if (verdict.message != kSuccess) finding("code 0 without the success text", verdict.message);
      return;
    case tarnwick::kNotWellFormed:
      if (starts_with(verdict.message, "JSON Input is not well-formed JSON. Error(offset ")) return;
      if (starts_with(verdict.message, "Schema file '" + schema_source + "' is not well-formed JSON\n Error(offset "))
        return;
      finding("code 100 with a message of unknown shape", verdict.message);
    case tarnwick::kInvalid: {
      const std::string& m = verdict.message;
      size_t keyword = m.find("Invalid keyword: ");
      size_t document = m.rfind(" Invalid document point: #");
      if (!starts_with(m, "Invalid schema point: #") || keyword == std::string::npos ||
          document == std::string::npos || document < keyword)
        finding("code 200 with a message of unknown shape", m);
      // The keyword comes from the validator; a violation always has one.
      if (keyword + std::strlen("Invalid keyword: ") == document)
        finding("code 200 without a keyword", m);
      return;
    }
    default:
      finding("unknown status code", std::to_string(verdict.code) + ": " + verdict.message);
  }
}

struct Outcome {
  bool threw;
  std::string text;  // the verdict, or the exception's message
  tarnwick::Verdict verdict;
};

// Small enough for the fuzzer's inputs to reach.
tarnwick::InputLimits fuzz_limits() {
  tarnwick::InputLimits limits;
  limits.max_elements = 8;
  limits.max_value_bytes = 16;
  return limits;
}

template <class SchemaStream, class DocumentStream>
tarnwick::Verdict validate_with_limits(SchemaStream& schema, const std::string& schema_source,
                                       DocumentStream& document, const tarnwick::InputLimits& limits) {
  tarnwick::SchemaTree tree;
  tree.limits = limits;
  tarnwick::parse_schema_tree(schema, tree);
  if (tree.HasParseError()) return tarnwick::schema_parse_failure(schema_source, tree);
  std::unique_ptr<tarnwick::CompiledSchema> compiled = tarnwick::compile_schema(tree.document);
  tarnwick::Validation validation(*compiled, 0, limits);
  validation.read_stream(document);
  return validation.verdict(kSuccess);
}

template <class SchemaStream, class DocumentStream>
Outcome run(SchemaStream& schema, const std::string& schema_source, DocumentStream& document,
            const tarnwick::InputLimits* limits = nullptr) {
  Outcome outcome;
  outcome.threw = false;
  outcome.verdict.code = -1;
  try {
    outcome.verdict = limits ? validate_with_limits(schema, schema_source, document, *limits)
                             : tarnwick::validate_streams(schema, schema_source, document, kSuccess);
    check_verdict(outcome.verdict, schema_source);
    outcome.text = std::to_string(outcome.verdict.code) + " " + outcome.verdict.message;
  } catch (const tarnwick::library_fault& fault) {
    if (strict_mode()) finding("library_fault", fault.what());
    outcome.threw = true;
    outcome.text = std::string("library_fault: ") + fault.what();
  } catch (const std::exception& error) {
    outcome.threw = true;
    outcome.text = std::string("exception: ") + error.what();
  }
  if (verbose()) std::fprintf(stderr, "==tarnwick-outcome== %s\n", outcome.text.c_str());
  return outcome;
}

// The tokens of a pointer text as the violation message writes it ("#", then
// "/token" for each level, with ~0, ~1 and %XX escapes); false if the text is
// not of that form.
bool decode_pointer(const std::string& text, std::vector<std::string>& tokens) {
  if (text.empty() || text[0] != '#') return false;
  tokens.clear();
  size_t i = 1;
  while (i < text.size()) {
    if (text[i] != '/') return false;
    ++i;
    std::string token;
    while (i < text.size() && text[i] != '/') {
      char c = text[i];
      if (c == '~') {
        if (i + 1 >= text.size() || (text[i + 1] != '0' && text[i + 1] != '1')) return false;
        token += text[i + 1] == '0' ? '~' : '/';
        i += 2;
      } else if (c == '%') {
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
          return false;
        token += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 3;
      } else {
        token += c;
        ++i;
      }
    }
    tokens.push_back(token);
  }
  return true;
}

// The value a decoded pointer names in `root`, or null. Members are matched
// by their full name, the first of equal names, as the library does.
const rapidjson::Value* resolve(const rapidjson::Value& root, const std::vector<std::string>& tokens) {
  const rapidjson::Value* at = &root;
  for (size_t t = 0; t < tokens.size(); ++t) {
    const std::string& token = tokens[t];
    if (at->IsObject()) {
      const rapidjson::Value* next = nullptr;
      for (rapidjson::Value::ConstMemberIterator m = at->MemberBegin(); m != at->MemberEnd(); ++m) {
        if (token.size() == m->name.GetStringLength() &&
            std::memcmp(token.data(), m->name.GetString(), token.size()) == 0) {
          next = &m->value;
          break;
        }
      }
      if (!next) return nullptr;
      at = next;
    } else if (at->IsArray()) {
      if (token.empty() || token.size() > 9 || token.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
      size_t index = std::stoul(token);
      if (index >= at->Size()) return nullptr;
      at = &(*at)[static_cast<rapidjson::SizeType>(index)];
    } else {
      return nullptr;
    }
  }
  return at;
}

bool parse_text(const std::string& text, tarnwick::SchemaTree& tree) {
  rapidjson::StringStream stream(text.c_str());
  tarnwick::parse_schema_tree(stream, tree);
  return !tree.HasParseError();
}

// The draft the root "$schema" of a schema text selects (draft 04 for a text
// that does not parse).
tarnwick::Draft draft_of(const std::string& schema_text) {
  tarnwick::SchemaTree tree;
  return parse_text(schema_text, tree) ? tarnwick::draft_of_root(tree.document) : tarnwick::kDraft04;
}

// A violation names a schema of the user's own schema text (an object there,
// or under drafts 06 and 07 the schema false) and a value of the user's own
// document.
void check_pointers(const tarnwick::Verdict& verdict, const std::string& schema_text,
                    const std::string& document_text) {
  if (verdict.code != tarnwick::kInvalid) return;
  const std::string& m = verdict.message;
  const std::string lead = "Invalid schema point: ", middle = "Invalid keyword: ",
                    tail = " Invalid document point: ";
  size_t keyword = m.find(middle, lead.size());
  size_t document = m.rfind(tail);
  std::string schema_pointer = m.substr(lead.size(), keyword - lead.size());
  std::string document_pointer = m.substr(document + tail.size());
  std::vector<std::string> tokens;

  tarnwick::SchemaTree schema;
  if (!parse_text(schema_text, schema)) finding("code 200 for a schema that does not parse", m);
  if (!decode_pointer(schema_pointer, tokens)) finding("schema pointer text malformed", m);
  const rapidjson::Value* at = resolve(schema.document, tokens);
  const bool boolean_schemas = tarnwick::draft_of_root(schema.document) != tarnwick::kDraft04;
  if (!at || !(at->IsObject() || (boolean_schemas && at->IsFalse())))
    finding("schema pointer names no schema object of the schema text", m);

  // The document may be cut or malformed after the violation; only a whole
  // document can be looked into.
  tarnwick::SchemaTree whole;
  if (!parse_text(document_text, whole)) return;
  if (!decode_pointer(document_pointer, tokens)) finding("document pointer text malformed", m);
  if (!resolve(whole.document, tokens)) finding("document pointer names no value of the document", m);
}

// The notices of a schema that parses have a known kind and a detail, and
// each names a value of the schema text.
void check_notices(const std::string& schema_text) {
  static const char* const kKinds[] = {"unknown keyword", "remote reference", "invalid pattern", "not a schema",
                                       "other draft", "unknown format", "format not asserted", "annotation"};
  tarnwick::SchemaTree schema;
  if (!parse_text(schema_text, schema)) return;
  std::vector<std::string> tokens;
  for (const tarnwick::program::Notice& notice : tarnwick::program::schema_notices(schema.document)) {
    if (std::find(std::begin(kKinds), std::end(kKinds), notice.kind) == std::end(kKinds))
      finding("notice of unknown kind", notice.kind);
    if (notice.detail.empty()) finding("notice without a detail", notice.pointer);
    if (!decode_pointer(notice.pointer, tokens) || !resolve(schema.document, tokens))
      finding("notice pointer names no value of the schema text", notice.pointer);
  }
}

// Wrapping a schema S as {"allOf": [S]}, or an object S as {"not": {"not": S}},
// must not change whether a document is valid. References are left out: their
// pointers would name other places in the wrapped text. Outcomes other than a
// verdict of 0 or 200 (the wrapped schema may pass the nesting limit, or the
// fan-out budget) are not compared.
void check_wrapped(const Outcome& plain, const std::string& schema_text, const std::string& document_text) {
  if (plain.threw || (plain.verdict.code != tarnwick::kValid && plain.verdict.code != tarnwick::kInvalid)) return;
  if (schema_text.find("$ref") != std::string::npos) return;
  size_t first = schema_text.find_first_not_of(" \t\r\n");
  // Under drafts 06 and later the wrapper carries the draft: only the root's "$schema" counts.
  const tarnwick::Draft draft = draft_of(schema_text);
  const std::string head =
      draft == tarnwick::kDraft04   ? std::string("{")
      : draft == tarnwick::kDraft2019 ? std::string("{\"$schema\":\"https://json-schema.org/draft/2019-09/schema\",")
      : draft == tarnwick::kDraft2020 ? std::string("{\"$schema\":\"https://json-schema.org/draft/2020-12/schema\",")
                                      : std::string("{\"$schema\":\"http://json-schema.org/") + tarnwick::draft_name(draft) +
                                            "/schema#\",";
  std::string wraps[2] = {head + "\"allOf\":[" + schema_text + "]}", ""};
  if (first != std::string::npos && schema_text[first] == '{') wraps[1] = head + "\"not\":{\"not\":" + schema_text + "}}";
  for (int w = 0; w < 2; ++w) {
    if (wraps[w].empty()) continue;
    rapidjson::StringStream schema(wraps[w].c_str());
    rapidjson::StringStream document(document_text.c_str());
    Outcome wrapped = run(schema, wraps[w], document);
    if (wrapped.threw || (wrapped.verdict.code != tarnwick::kValid && wrapped.verdict.code != tarnwick::kInvalid))
      continue;
    if (wrapped.verdict.code != plain.verdict.code)
      finding(w == 0 ? "wrapping the schema in allOf changed the verdict" : "wrapping the schema in not-not changed the verdict",
              "plain: " + plain.text + "\nwrapped: " + wrapped.text);
  }
}

const size_t kFuzzMaxErrors = 8;

// Inputs near the work budget (budgets.h) take a large part of a second
// each time they are judged under the sanitizers; the target judges most
// inputs a dozen times, so such inputs are judged only as often as the
// checks that concern the budget need: once on the calling thread and once
// in the all-errors mode, after the text run and the frozen engine's.
const uint64_t kCostlyWork = 1000000;

// A document's first violation, as validate_bytes gives it, with the
// nested work it took.
struct Measured {
  tarnwick::Outcome outcome;
  uint64_t nested_work = 0;
};

Measured measure(const tarnwick::SharedSchema& schema, const std::string& document) {
  Measured m;
  tarnwick::Validation validation(schema.compiled());
  validation.start(nullptr);
  tarnwick::SpanStream stream(document.data(), document.size());
  if (document.compare(0, 3, "\xEF\xBB\xBF") == 0)
    for (int i = 0; i < 3; ++i) stream.Take();
  try {
    validation.read(stream);
    m.outcome = validation.outcome(stream.exhausted(), stream.Tell());
  } catch (const std::exception& e) {
    m.outcome = tarnwick::Outcome::without_verdict(e.what());
  }
  m.nested_work = validation.nested_work();
  if (verbose())
    std::fprintf(stderr, "==tarnwick-work== %zu bytes %llu units code %d\n", document.size(),
                 static_cast<unsigned long long>(m.nested_work), m.outcome.code);
  return m;
}

std::string outcome_text(const tarnwick::Outcome& o) {
  return std::to_string(o.code) + " " + tarnwick::message_of(o, kSuccess);
}

bool costly(const Measured& m) { return m.nested_work >= kCostlyWork; }

std::vector<size_t> cheap_documents(const std::vector<Measured>& firsts) {
  std::vector<size_t> cheap;
  for (size_t i = 0; i < firsts.size(); ++i)
    if (!costly(firsts[i])) cheap.push_back(i);
  return cheap;
}

std::vector<std::string> pick(const std::vector<std::string>& docs, const std::vector<size_t>& which) {
  std::vector<std::string> picked;
  for (size_t i : which) picked.push_back(docs[i]);
  return picked;
}

class NeverStop : public tarnwick::Monitor {
 public:
  bool keep_going(uint64_t) { return true; }
};

std::vector<std::string> batch_outcomes(const tarnwick::SharedSchema& schema, const std::vector<std::string>& docs,
                                        unsigned threads) {
  std::vector<tarnwick::Outcome> outcomes(docs.size());
  NeverStop monitor;
  tarnwick::run_batch(docs.size(), threads, monitor, [&](uint64_t i, tarnwick::Poll& poll) {
    outcomes[i] = tarnwick::validate_bytes(schema.compiled(), docs[i].data(), docs[i].size(), &poll);
  });
  std::vector<std::string> texts;
  for (const tarnwick::Outcome& o : outcomes) texts.push_back(outcome_text(o));
  return texts;
}

// Every error of each document (the all-errors mode), as one text: code,
// then each row's keyword, pointers and detail.
std::vector<std::string> all_errors(const tarnwick::SharedSchema& schema, const std::vector<std::string>& docs,
                                    unsigned threads, std::vector<tarnwick::Outcome>* kept = nullptr) {
  std::vector<tarnwick::Outcome> outcomes(docs.size());
  NeverStop monitor;
  tarnwick::ReadOptions options;
  options.max_errors = kFuzzMaxErrors;
  tarnwick::run_batch(docs.size(), threads, monitor, [&](uint64_t i, tarnwick::Poll& poll) {
    outcomes[i] = tarnwick::validate_bytes(schema.compiled(), docs[i].data(), docs[i].size(), &poll, options);
  });
  std::vector<std::string> texts;
  for (const tarnwick::Outcome& o : outcomes) {
    std::string text = std::to_string(o.code) + " " + o.detail_text();
    if (o.code == tarnwick::kInvalid)
      for (const tarnwick::ErrorRow& e : o.detail->errors)
        text += "\n" + std::string(e.keyword ? e.keyword : "(none)") + " " + e.schema_pointer + " " +
                e.document_pointer + " " + e.detail;
    texts.push_back(text);
  }
  if (kept) kept->swap(outcomes);
  return texts;
}

bool is_row_of(const tarnwick::Outcome& first, const tarnwick::ErrorRow& row) {
  return !first.keyword == !row.keyword && (!first.keyword || std::strcmp(first.keyword, row.keyword) == 0) &&
         first.schema_pointer() == row.schema_pointer && first.document_pointer() == row.document_pointer;
}

// Whether the rows of the all-errors mode tell the first violation (above).
bool first_violation_told(const tarnwick::Outcome& first, const std::vector<tarnwick::ErrorRow>& rows) {
  if (is_row_of(first, rows[0])) return true;
  const bool truncated = !rows.back().keyword;
  static const char* const kRecorded[] = {"allOf", "$ref", "$dynamicRef", "$recursiveRef", "patternProperties",
                                          "dependencies", "dependentSchemas"};
  bool recorded = false;
  for (const char* keyword : kRecorded) recorded = recorded || (first.keyword && std::strcmp(first.keyword, keyword) == 0);
  const std::string& at = first.document_pointer();
  for (const tarnwick::ErrorRow& row : rows) {
    if (is_row_of(first, row)) return true;
    const std::string& p = row.document_pointer;
    if (recorded && row.keyword && p.compare(0, at.size(), at) == 0 && (p.size() == at.size() || p[at.size()] == '/'))
      return true;
  }
  return truncated;
}

// The all-errors mode against the first-violation mode: a valid document is
// valid in both; where the all-errors mode finds errors (at most the limit
// and the row that says so), the first violation is one of them, or, for a
// keyword whose errors are rows of their own (allOf, a "$ref" beside other
// keywords, pattern schemas, schema dependencies), a row stands at its
// document pointer or inside it (a limit reached first excuses both); two
// threads give what one gives.
void check_all_errors(const tarnwick::SharedSchema& schema, const std::vector<std::string>& docs,
                      const std::vector<Measured>& firsts) {
  std::vector<tarnwick::Outcome> all;
  const std::vector<std::string> one = all_errors(schema, docs, 1, &all);
  const std::vector<size_t> cheap = cheap_documents(firsts);
  const std::vector<std::string> two = all_errors(schema, pick(docs, cheap), 2);
  for (size_t k = 0; k < cheap.size(); ++k)
    if (one[cheap[k]] != two[k])
      finding("the all-errors mode on two threads differs from one thread", one[cheap[k]] + "\n" + two[k]);
  for (size_t i = 0; i < docs.size(); ++i) {
    const tarnwick::Outcome& first = firsts[i].outcome;
    if ((first.code == tarnwick::kValid) != (all[i].code == tarnwick::kValid) &&
        all[i].code != tarnwick::kNoVerdict && all[i].code != tarnwick::kNotWellFormed)
      finding("the all-errors mode and the first violation disagree on validity",
              std::to_string(first.code) + "\n" + one[i]);
    if (all[i].code != tarnwick::kInvalid) continue;
    const std::vector<tarnwick::ErrorRow>& rows = all[i].detail->errors;
    if (rows.empty() || rows.size() > kFuzzMaxErrors + 1)
      finding("the all-errors mode reports a wrong number of rows", one[i]);
    if (first.code != tarnwick::kInvalid || !first_violation_told(first, rows))
      finding("the all-errors mode does not tell the first violation",
              std::to_string(first.code) + " " + tarnwick::message_of(first, kSuccess) + "\n" + one[i]);
  }
}

// The batch interface follows references that the four operations ignore
// and notice as remote (the meta-schemas built in, a draft-04 "id" name), so
// where the pipeline notices a remote reference the two may rightly differ.
bool pipeline_ignores_a_reference(const std::string& schema_text) {
  tarnwick::SchemaTree schema;
  if (!parse_text(schema_text, schema)) return false;
  for (const tarnwick::program::Notice& notice : tarnwick::program::schema_notices(schema.document))
    if (notice.kind == "remote reference") return true;
  return false;
}

// The batch path: one compiled schema shared by two worker threads, which
// validate the whole document and each of its distinct lines as documents of
// their own. Two threads must give what one gives, in the same order, and
// what the calling thread gives; the whole document's outcome must be the
// pipeline's verdict, where both read the
// same bytes (the text stream stops at a NUL, the batch skips a byte-order
// mark) and the pipeline did not throw (the batch makes that a row).
// Returns whether the whole document is costly (kCostlyWork).
bool check_batch(const Outcome& plain, const std::string& schema_text, const std::string& document_text) {
  tarnwick::SharedSchema schema(schema_text.data(), schema_text.size(), "#");
  if (schema.state() != tarnwick::SharedSchema::kCompiled) return false;
  std::vector<std::string> docs(1, document_text);
  for (size_t start = 0; start <= document_text.size() && docs.size() < 64;) {
    size_t end = document_text.find('\n', start);
    if (end == std::string::npos) end = document_text.size();
    std::string line = document_text.substr(start, end - start);
    if (std::find(docs.begin(), docs.end(), line) == docs.end()) docs.push_back(std::move(line));
    start = end + 1;
  }
  // At most one costly document: the lines after it are left out.
  std::vector<Measured> firsts;
  for (size_t i = 0; i < docs.size(); ++i) {
    firsts.push_back(measure(schema, docs[i]));
    if (costly(firsts.back())) {
      docs.resize(i + 1);
      break;
    }
  }
  // The costly document is judged by the batch path's workers in the
  // all-errors mode alone; its first violation is the measured one.
  const std::vector<size_t> cheap = cheap_documents(firsts);
  const std::vector<std::string> picked = pick(docs, cheap);
  const std::vector<std::string> one = batch_outcomes(schema, picked, 1);
  const std::vector<std::string> two = batch_outcomes(schema, picked, 2);
  for (size_t k = 0; k < cheap.size(); ++k) {
    if (one[k] != two[k]) finding("the batch on two threads differs from one thread", one[k] + "\n" + two[k]);
    const std::string here = outcome_text(firsts[cheap[k]].outcome);
    if (one[k] != here) finding("the batch's workers and the calling thread disagree", one[k] + "\n" + here);
  }
  check_all_errors(schema, docs, firsts);
  const std::string whole = outcome_text(firsts[0].outcome);
  const bool same_bytes = document_text.find('\0') == std::string::npos && document_text.compare(0, 3, "\xEF\xBB\xBF") != 0;
  if (same_bytes && !plain.threw && whole != plain.text && !pipeline_ignores_a_reference(schema_text))
    finding("the batch and the pipeline disagree", "pipeline: " + plain.text + "\nbatch: " + whole);
  return costly(firsts[0]);
}

// An in-memory FILE over `bytes`, read back through tarnwick::FileStream.
struct MemoryFile {
  std::FILE* file;
  explicit MemoryFile(const std::string& bytes) {
    // fmemopen refuses a size of 0; an empty file is the same as one that is
    // at its end at once.
    file = bytes.empty() ? std::fopen("/dev/null", "r")
                         : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
  }
  ~MemoryFile() {
    if (file) std::fclose(file);
  }
};

}  // namespace

namespace {

void check_pattern(const std::string& pattern, const std::string& text) {
  tarnwick::Pattern* compiled = tarnwick::Pattern::compile(pattern.data(), pattern.size());
  if (!compiled) return;
  int verdicts[2] = {-1, -1};
  for (int k = 0; k < 2; k++) {
    try {
      verdicts[k] = compiled->search(text.data(), text.size());
    } catch (const tarnwick::validation_too_costly&) {
      verdicts[k] = 2;
    }
  }
  delete compiled;
  if (verdicts[0] != verdicts[1]) finding("a pattern search is not deterministic", pattern + "\n" + text);
}

// The frozen engine (fuzz/oracle/, built into its own shared object) must
// give the same outcome, code and message, byte for byte, under every draft.
// The depth budget (validation_too_deep) is counted in levels of nested
// evaluations by the engine, in bytes of the machine stack by the frozen
// engine (so there it moves with the build): an outcome that is that budget
// on one side only is not compared.
bool stack_budget_moved(const std::string& current, const std::string& frozen) {
  static const std::string too_deep = std::string("exception: ") + tarnwick::validation_too_deep().what();
  return current == too_deep || frozen == too_deep;
}

// Whether `text` is well-formed UTF-8.
bool well_formed_utf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    if (n == 3 && ((c == 0xE0 && static_cast<unsigned char>(text[i + 1]) < 0xA0) ||
                   (c == 0xED && static_cast<unsigned char>(text[i + 1]) > 0x9F)))
      return false;
    if (n == 4 && ((c == 0xF0 && static_cast<unsigned char>(text[i + 1]) < 0x90) ||
                   (c == 0xF4 && static_cast<unsigned char>(text[i + 1]) > 0x8F)))
      return false;
    i += n;
  }
  return true;
}

// F-oracle-5: the frozen engine searched PCRE2 patterns (look-around,
// back-references) with PCRE2's interpreter, which under
// PCRE2_MATCH_INVALID_UTF finds matches in strings that are not well-formed
// UTF-8 where there are none ("^(?=.*\\d)\\w{2,}$" on "ab1" and a stray
// byte 0x94); the engine searches them with PCRE2's JIT, which finds none,
// as RE2 and ECMA-262 do. A difference is allowed only where the document is
// not well-formed UTF-8 and the schema holds a pattern only PCRE2 can search.
bool pcre2_invalid_utf_mended(const std::string& schema_text, const std::string& document_text) {
  if (well_formed_utf8(document_text)) return false;
  static const char* const kPcre2Only[] = {"(?=", "(?!", "(?<=", "(?<!", "\\\\1", "\\\\2", "\\\\3",
                                           "\\\\k<", "\\\\p{", "\\\\P{"};
  for (const char* marker : kPcre2Only)
    if (schema_text.find(marker) != std::string::npos) return true;
  return false;
}

// The rules of mend_rules.h: additional_items_from_start (the frozen engine
// judges the schema with each "items": [] replaced by its "additionalItems")
// and pattern_schema_holder (a refused member named at the schema holding
// "patternProperties").
bool engine_mended(const std::string& fresh, const std::string& frozen, const std::string& schema_text,
                       const std::string& document_text, int file_streams) {
  tarnwick::SchemaTree tree;
  if (!parse_text(schema_text, tree)) return false;
  const char* rule = mend_rules::explained(tree.document, fresh, frozen, [&](const std::string& text) {
    char* outcome = tarnwick_oracle_outcome(text.data(), text.size(), document_text.data(), document_text.size(),
                                            file_streams);
    if (!outcome) return std::string("out of memory in the oracle");
    const std::string copy(outcome);
    std::free(outcome);
    return copy;
  });
  if (rule && verbose()) std::fprintf(stderr, "==tarnwick-mend== %s\n", rule);
  return rule != nullptr;
}

// The frozen engine judged schemas of drafts 2019-09 and 2020-12 by draft
// 04: for them there is nothing to compare.
void check_oracle(const Outcome& current, const std::string& schema_text, const std::string& document_text,
                  int file_streams) {
  if (draft_of(schema_text) >= tarnwick::kDraft2019) return;
  char* frozen = tarnwick_oracle_outcome(schema_text.data(), schema_text.size(), document_text.data(),
                                         document_text.size(), file_streams);
  if (!frozen) return;  // out of memory in the oracle: nothing to compare
  const std::string expected(frozen);
  std::free(frozen);
  if (current.text != expected && !stack_budget_moved(current.text, expected) &&
      !pcre2_invalid_utf_mended(schema_text, document_text) &&
      !engine_mended(current.text, expected, schema_text, document_text, file_streams))
    finding(file_streams ? "the engine and the frozen engine disagree (file streams)"
                         : "the engine and the frozen engine disagree (text streams)",
            "frozen: " + expected + "\ncurrent: " + current.text);
}

}  // namespace

namespace {

void judge_input(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(bytes, '\0', size);
  std::string schema_text, document_text;
  if (nul) {
    size_t split = static_cast<const char*>(nul) - bytes;
    schema_text.assign(bytes, split);
    document_text.assign(bytes + split + 1, size - split - 1);
  } else {
    schema_text.assign(bytes, size);
    document_text = schema_text;
  }

  check_pattern(schema_text, document_text);

  // The text operations see the strings as R hands them over: cut at the
  // first NUL (StringStream stops there).
  rapidjson::StringStream schema_stream(schema_text.c_str());
  rapidjson::StringStream document_stream(document_text.c_str());
  Outcome text_outcome = run(schema_stream, schema_text, document_stream);
  check_oracle(text_outcome, schema_text, document_text, 0);
  if (!text_outcome.threw) check_pointers(text_outcome.verdict, schema_text, document_text);
  check_notices(schema_text);
  if (check_batch(text_outcome, schema_text, document_text)) return;
  {
    const std::string schema_cut(schema_text.c_str()), document_cut(document_text.c_str());
    tarnwick::SpanStream schema_span(schema_cut.data(), schema_cut.size());
    tarnwick::SpanStream document_span(document_cut.data(), document_cut.size());
    Outcome span_outcome = run(schema_span, schema_cut, document_span);
    if (span_outcome.text != text_outcome.text)
      finding("StringStream and SpanStream disagree",
              "StringStream: " + text_outcome.text + "\nSpanStream: " + span_outcome.text);
  }
  check_wrapped(text_outcome, schema_text, document_text);

  // The file-backed streams read every byte, NULs included, so they only see
  // the same input when the document holds no further NUL; with one, the
  // file run is still made (a file may hold NULs) but not compared.
  const bool comparable = document_text.find('\0') == std::string::npos;

  MemoryFile schema_file(schema_text), document_file(document_text);
  if (!schema_file.file || !document_file.file) return;
  char schema_buffer[4], document_buffer[4];  // the smallest buffer FileStream accepts
  tarnwick::FileStream schema_reader(schema_file.file, schema_buffer, sizeof schema_buffer);
  tarnwick::FileStream document_reader(document_file.file, document_buffer, sizeof document_buffer);
  Outcome file_outcome = run(schema_reader, schema_text, document_reader);
  check_oracle(file_outcome, schema_text, document_text, 1);

  if (comparable && text_outcome.text != file_outcome.text)
    finding("text and file streams disagree",
            "text: " + text_outcome.text + "\nfile: " + file_outcome.text);
  if (!comparable && !file_outcome.threw && file_outcome.verdict.code == tarnwick::kValid)
    finding("a document file with a NUL byte was valid", file_outcome.text);

  MemoryFile schema_file_again(schema_text), document_file_again(document_text);
  if (schema_file_again.file && document_file_again.file) {
    std::vector<char> schema_page(4096), document_page(4096);
    tarnwick::FileStream schema_paged(schema_file_again.file, schema_page.data(), schema_page.size());
    tarnwick::FileStream document_paged(document_file_again.file, document_page.data(), document_page.size());
    Outcome paged = run(schema_paged, schema_text, document_paged);
    if (paged.text != file_outcome.text)
      finding("file streams with 4- and 4096-byte buffers disagree",
              "4 bytes: " + file_outcome.text + "\n4096 bytes: " + paged.text);
  }

  static const tarnwick::InputLimits limits = fuzz_limits();
  rapidjson::StringStream limited_schema(schema_text.c_str());
  rapidjson::StringStream limited_document(document_text.c_str());
  Outcome limited = run(limited_schema, schema_text, limited_document, &limits);
  if (limited.text != text_outcome.text && !starts_with(limited.text, "exception: The input holds"))
    finding("lowered input limits changed the verdict without a refusal",
            "plain: " + text_outcome.text + "\nlimited: " + limited.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  judge_input(data, size);
  // What the calling thread kept for the batch path would count as this
  // input's allocations, and libFuzzer would run the input again for leaks.
  tarnwick::drop_thread_validation();
  return 0;
}

// ---------------------------------------------------------------------------
// Structure-aware mutation. Byte-level mutation mostly breaks the JSON, so
// most inputs end at the parser. Half of the time this mutator parses the
// schema and the document, changes one value in one of them as a tree (a new
// keyword, a subtree copied from elsewhere, a "$ref" to an existing node, a
// value wrapped in a keyword, a member removed, a scalar replaced) and writes
// both back; the other half, and whenever a side does not parse, it leaves the
// work to libFuzzer's own mutator.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <random>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

typedef rapidjson::Document Tree;
typedef rapidjson::Value Node;

const char* const kKeywords[] = {
    "type", "enum", "allOf", "anyOf", "oneOf", "not", "properties", "required", "dependencies",
    "patternProperties", "additionalProperties", "minProperties", "maxProperties", "items", "minItems",
    "maxItems", "additionalItems", "uniqueItems", "minLength", "maxLength", "pattern", "minimum", "maximum",
    "exclusiveMinimum", "exclusiveMaximum", "multipleOf", "$ref", "definitions", "id", "a", "b", ""};
const char* const kStrings[] = {
    "string", "integer", "number", "object", "array", "boolean", "null", "a", "b", "^a", "a*", "(a|b)+",
    "[a-z]{2,3}", "a{0,}", "()", "(a*)*", "\\d+$", "#", "#/", "#/definitions/a", "#/properties/a", "#/items/0",
    "#/nope", "a/b", "m~n", "\xc3\xa9", "\xe9", "",
    "^\\d+$", "\\w\\s\\S", "(?:a|)b", "^$|^x", "[^]", "[]", "a{", "x{2,}?", "\\u{1F600}", "\\p{L}",
    "(?=a)\\w", "(?<!a)b", "(a)\\1", "(?<n>.)\\k<n>", "\\cA\\0\\x41\\/", "[\\s\\D-]", ".{1001}", "(a+)+$",
    "\xf0\x9f\x98\x80+", "\xff"};
const double kNumbers[] = {0, 1, -1, 2, 0.5, -0.0, 3, 1e20, -1e20, 1e308, 4294967295.0, 4294967296.0,
                           9007199254740993.0, -9223372036854775808.0, 18446744073709551615.0, 1e-300};

struct Mutation {
  std::minstd_rand rng;
  explicit Mutation(unsigned seed) : rng(seed) {}
  size_t below(size_t n) { return n == 0 ? 0 : rng() % n; }
  template <size_t N>
  const char* pick(const char* const (&list)[N]) { return list[below(N)]; }
};

struct Place {
  Node* node;
  std::string pointer;  // URI fragment of the node
};

std::string fragment_token(const char* s, size_t n) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else if (std::isalnum(c) || c == '-' || c == '.' || c == '_') out += static_cast<char>(c);
    else { out += '%'; out += hex[c >> 4]; out += hex[c & 15]; }
  }
  return out;
}

void collect(Node& node, const std::string& pointer, std::vector<Place>& places, unsigned depth) {
  Place place = {&node, pointer};
  places.push_back(place);
  if (depth > 64) return;
  if (node.IsObject()) {
    for (Node::MemberIterator m = node.MemberBegin(); m != node.MemberEnd(); ++m)
      collect(m->value, pointer + "/" + fragment_token(m->name.GetString(), m->name.GetStringLength()), places,
              depth + 1);
  } else if (node.IsArray()) {
    for (rapidjson::SizeType i = 0; i < node.Size(); ++i)
      collect(node[i], pointer + "/" + std::to_string(i), places, depth + 1);
  }
}

void random_scalar(Mutation& m, Node& out, Tree::AllocatorType& a) {
  switch (m.below(6)) {
    case 0: out.SetNull(); break;
    case 1: out.SetBool(m.below(2) == 0); break;
    case 2: out.SetInt(static_cast<int>(m.below(7)) - 2); break;
    case 3: out.SetDouble(kNumbers[m.below(sizeof kNumbers / sizeof kNumbers[0])]); break;
    case 4: out.SetString(m.pick(kStrings), a); break;
    default: if (m.below(2)) out.SetObject(); else out.SetArray(); break;
  }
}

bool mutate_tree(Mutation& m, Tree& tree) {
  std::vector<Place> places;
  collect(tree, "#", places, 0);
  Place target = places[m.below(places.size())];
  Tree::AllocatorType& a = tree.GetAllocator();
  Node& node = *target.node;
  switch (m.below(7)) {
    case 0: {  // a scalar or an empty container in place of the node
      random_scalar(m, node, a);
      return true;
    }
    case 1: {  // a keyword with a random value, or a copy of another node
      if (!node.IsObject()) node.SetObject();
      Node value;
      if (m.below(2)) {
        value.CopyFrom(*places[m.below(places.size())].node, a);
      } else {
        random_scalar(m, value, a);
      }
      node.AddMember(Node(m.pick(kKeywords), a), value, a);
      return true;
    }
    case 2: {  // a reference to an existing node
      if (!node.IsObject()) node.SetObject();
      const std::string& to = places[m.below(places.size())].pointer;
      node.AddMember(Node("$ref", a), Node(to.c_str(), static_cast<rapidjson::SizeType>(to.size()), a), a);
      return true;
    }
    case 3: {  // the node wrapped in a keyword (or an array)
      Node inner;
      inner.CopyFrom(node, a);
      Node outer(rapidjson::kObjectType);
      const char* key = m.pick(kKeywords);
      if (m.below(3) == 0) {
        Node list(rapidjson::kArrayType);
        list.PushBack(inner, a);
        outer.AddMember(Node(key, a), list, a);
      } else if (m.below(2) == 0) {
        Node map(rapidjson::kObjectType);
        map.AddMember(Node(m.pick(kStrings), a), inner, a);
        outer.AddMember(Node(key, a), map, a);
      } else {
        outer.AddMember(Node(key, a), inner, a);
      }
      node.Swap(outer);
      return true;
    }
    case 4: {  // a member or element removed
      if (node.IsObject() && node.MemberCount() > 0) {
        node.EraseMember(node.MemberBegin() + m.below(node.MemberCount()));
        return true;
      }
      if (node.IsArray() && node.Size() > 0) {
        node.Erase(node.Begin() + m.below(node.Size()));
        return true;
      }
      return false;
    }
    case 5: {  // a member renamed (duplicates and keyword names included)
      if (!node.IsObject() || node.MemberCount() == 0) return false;
      Node::MemberIterator member = node.MemberBegin() + m.below(node.MemberCount());
      member->name.SetString(m.below(2) ? m.pick(kKeywords) : m.pick(kStrings), a);
      return true;
    }
    default: {  // the node replaced by a copy of another one
      Node copy;
      copy.CopyFrom(*places[m.below(places.size())].node, a);
      node.Swap(copy);
      return true;
    }
  }
}

bool parse_side(const std::string& text, Tree& tree) {
  tarnwick::SchemaTree parsed;
  rapidjson::StringStream stream(text.c_str());
  tarnwick::parse_schema_tree(stream, parsed);  // the same depth limit as the engine
  if (parsed.HasParseError()) return false;
  tree.Swap(parsed.document);
  return true;
}

std::string write_side(const Tree& tree) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  tree.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  Mutation m(seed);
  if (m.below(2) == 0) return LLVMFuzzerMutate(data, size, max_size);
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(bytes, '\0', size);
  std::string sides[2];
  if (nul) {
    size_t split = static_cast<const char*>(nul) - bytes;
    sides[0].assign(bytes, split);
    sides[1].assign(bytes + split + 1, size - split - 1);
  } else {
    sides[0].assign(bytes, size);
    sides[1] = sides[0];
  }
  int which = m.below(4) == 0 ? 1 : 0;  // mostly the schema
  Tree tree;
  if (sides[which].find('\0') != std::string::npos || !parse_side(sides[which], tree) || !mutate_tree(m, tree))
    return LLVMFuzzerMutate(data, size, max_size);
  try {
    sides[which] = write_side(tree);
  } catch (const std::exception&) {
    return LLVMFuzzerMutate(data, size, max_size);
  }
  std::string out = sides[0] + '\0' + sides[1];
  if (out.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}
