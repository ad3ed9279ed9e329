// The validation engine: everything between the two input streams and the
// verdict (status code and message). The schema is compiled into a program
// (program/), the document's reader events are judged by an evaluator
// (evaluate/), and one classifier turns the end of a read into an outcome
// whose message one writer composes (verdict/). Nothing here knows R, so the
// fuzzer and the benchmarks link this layer on its own.
#ifndef TARNWICK_ENGINE_H
#define TARNWICK_ENGINE_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "json/rapidjson.h"  // library_fault, and rapidjson with its assertions thrown
#include "json/reader_guard.h"
#include "patterns/pattern.h"
#include "patterns/translate.h"
#include "program/compiler.h"
#include "program/notices.h"
#include "evaluate/evaluator.h"
#include "verdict/outcome.h"

#include "budget_errors.h"
#include "json/document_stream.h"
#include "json/file_stream.h"
#include "json/numbers.h"
#include "poll.h"
#include "json/reader_limits.h"

namespace tarnwick {

// Arrays and objects nested deeper than this, in a schema or a document, are
// refused with status 100.
const unsigned kMaxNestingDepth = json::kMaxNesting;

// The reader's flags for schemas and documents alike. Numbers reach the
// handler as their text, which the reader guard reads into the exact integer
// or the correctly rounded double (read_number): the default flags land
// about one double in six a step off the nearest, and the library's
// full-precision reading is wrong for some inputs (1e-331 came out as
// -2.1e301).
const unsigned kParseFlags = json::kParseFlags;
// Documents with comments (// and /* */) and trailing commas: JSONC, as
// configuration files are written.
const unsigned kParseCommentsFlags =
    kParseFlags | rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;

using program::Draft;
using program::kDraft04;
using program::kDraft06;
using program::kDraft07;
using program::kDraft2019;
using program::kDraft2020;
using program::draft_name;
using program::draft_of_root;

// A schema compiled: immutable, so one may serve many validations at once.
typedef program::Program CompiledSchema;

// The parsed schema together with the outcome of its parse.
struct SchemaTree {
  rapidjson::Document document;
  rapidjson::ParseResult result;
  bool too_deep;
  bool number_too_big;
  InputLimits limits;

  SchemaTree() : too_deep(false), number_too_big(false) {}
  bool HasParseError() const { return result.IsError(); }
  rapidjson::ParseErrorCode GetParseError() const { return result.Code(); }
  size_t GetErrorOffset() const { return result.Offset(); }
  // Why the parse failed, as the messages say it.
  const char* failure_reason() const;
};

// Parses a schema stream into `tree`, with kParseFlags.
void parse_schema(DocumentStream& stream, SchemaTree& tree);

// The same over a stream of any type; instantiated by engine.cpp for the
// package's one stream type, by read_document.h for others.
template <class Stream>
void parse_schema_tree(Stream& stream, SchemaTree& tree) {
  struct Generator {
    Stream& stream;
    SchemaTree& tree;
    bool operator()(rapidjson::Document& document) {
      ReaderAllocator allocator;
      allocator.limits = tree.limits;
      Reader reader(&allocator);
      json::ReaderGuard<rapidjson::Document> guard(document, tree.limits);
      tree.result = reader.Parse<kParseFlags>(stream, guard);
      tree.too_deep = guard.exceeded();
      tree.number_too_big = guard.number_too_big();
      return !tree.result.IsError();
    }
  } generator = {stream, tree};
  tree.document.Populate(generator);
}

// The schema tree compiled, rooted at the whole document.
std::unique_ptr<CompiledSchema> compile_schema(const rapidjson::Value& document);

// The evaluator and the reader of one validation, built on a compiled schema
// that must outlive this object. Reused from one document to the next
// (start()), so a warm validation allocates nothing of its own.
class Validation {
 public:
  explicit Validation(const CompiledSchema& schema, Poll* poll = 0, const InputLimits& limits = InputLimits());
  Validation(const Validation&) = delete;
  Validation& operator=(const Validation&) = delete;

  // Ready for the next document, polled by `poll`; `max_errors` above 0
  // asks for every error of it, up to that many (0: the first violation).
  void start(Poll* poll, size_t max_errors = 0);

  // Streams `document` through the evaluator; with `comments`, the document
  // may hold comments and trailing commas.
  void read(DocumentStream& document, bool comments = false);
  // The same over a stream of another type (read_document.h), for programs
  // that read through rapidjson's own streams.
  template <unsigned Flags = kParseFlags, class Stream>
  void read_stream(Stream& document);

  // The outcome of the document read; `exhausted` tells whether the reader
  // consumed its whole input (a NUL byte ends a document early), `position`
  // where it stopped.
  Outcome outcome(bool exhausted = true, size_t position = 0) const;
  Verdict verdict(const char* success_text) const;

  const CompiledSchema& schema() const { return schema_; }
  const Reader& reader() const { return reader_; }
  // What the document's nested evaluations cost, in the work budget's units.
  uint64_t nested_work() const { return evaluator_.nested_work(); }

 private:
  Outcome collected_outcome(bool exhausted, size_t position) const;

  const CompiledSchema& schema_;
  evaluate::Evaluator evaluator_;
  json::ReaderGuard<evaluate::Evaluator> guard_;
  ReaderAllocator reader_allocator_;
  Reader reader_;
};

// The result of a schema parse that failed.
Verdict schema_parse_failure(std::string schema_source, const SchemaTree& tree);

// The pipeline after the schema parse: the verdict on a schema that did not
// parse, or the verdict of `read_document(validation)`, which streams the
// document through the compiled schema.
Verdict judge(SchemaTree& tree, const std::string& schema_source,
              const std::function<void(Validation&)>& read_document, const char* success_text, Poll* poll = 0);

}  // namespace tarnwick

#endif  // TARNWICK_ENGINE_H
