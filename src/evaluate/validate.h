// The whole road of one validation on the new engine: the schema text parsed
// into a Document and compiled into a program, the document streamed through
// the evaluator, the outcome classified.
#ifndef TARNWICK_EVALUATE_VALIDATE_H
#define TARNWICK_EVALUATE_VALIDATE_H

#include <memory>
#include <string>

#include "../json/reader_guard.h"
#include "../program/compiler.h"
#include "../verdict/outcome.h"
#include "evaluator.h"

namespace tarnwick {
namespace evaluate {

// Judges a JSON document against a schema in two guarded parses that differ in their target. The
// schema's events build a rapidjson Document, because compile_program() needs the whole tree,
// while the document's events go straight to the Evaluator and build no tree here. A ParsedSchema
// also keeps why its parse stopped, and its result must be checked before the tree is compiled.
// Limits, syntax errors and violations all end as one verdict::Outcome.
struct ParsedSchema {
  rapidjson::Document document;
  rapidjson::ParseResult result;
  bool too_deep = false;
  bool number_too_big = false;
};

template <class Stream>
void parse_schema(Stream& stream, ParsedSchema& schema, const json::Limits& limits = json::Limits()) {
  struct Generator {
    Stream& stream;
    ParsedSchema& schema;
    const json::Limits& limits;
    // Populate() passes the Document itself as the handler. The guard and reader end with this
    // call, so the result and both flags are copied out before it returns.
    bool operator()(rapidjson::Document& document) {
      json::BoundedAllocator allocator;
      allocator.limits = limits;
      json::Reader reader(&allocator);
      json::ReaderGuard<rapidjson::Document> guard(document, limits);
      schema.result = reader.Parse<json::kParseFlags>(stream, guard);
      schema.too_deep = guard.exceeded();
      schema.number_too_big = guard.number_too_big();
      // On false, Populate() takes no root value from the Document's stack, so a failed parse
      // leaves a new Document null.
      return !schema.result.IsError();
    }
  } generator = {stream, schema, limits};
  schema.document.Populate(generator);
}

// Depth wins when both flags are set. With neither set the answer is a syntax error, so call this
// only for a parse that failed.
inline verdict::ParseStop parse_stop(bool too_deep, bool number_too_big) {
  return too_deep ? verdict::kTooDeep : (number_too_big ? verdict::kNumberTooBig : verdict::kSyntaxError);
}

// A Reader kept beside a thread's evaluator from one document to the next:
// its stack is allocated once. A Reader clears its stack when a parse ends,
// also by an exception.
struct DocumentReader {
  explicit DocumentReader(const json::Limits& limits = json::Limits()) : reader(&allocator) {
    allocator.limits = limits;
  }
  // The reader holds a pointer to the allocator beside it; a copied reader would point into the
  // other object.
  DocumentReader(const DocumentReader&) = delete;
  DocumentReader& operator=(const DocumentReader&) = delete;
  // Must stay declared before reader, so that it is destroyed after the reader that uses it.
  json::BoundedAllocator allocator;
  json::Reader reader;
};

// Streams `document` through `evaluator` (reset first) and classifies.
template <class Stream>
verdict::Outcome evaluate_document(Evaluator& evaluator, DocumentReader& document_reader, Stream& document,
                                   const char* success_text) {
  evaluator.reset();
  const json::Limits& limits = document_reader.allocator.limits;
  json::Reader& reader = document_reader.reader;
  json::ReaderGuard<Evaluator> guard(evaluator, limits);
  reader.Parse<json::kParseFlags>(document, guard);
  // A handler that returns false ends the parse with kParseErrorTermination, which does not mean
  // malformed text. That code goes on to the guard's flags and then to the evaluator's verdict.
  if (reader.HasParseError() && reader.GetParseErrorCode() != rapidjson::kParseErrorTermination)
    return verdict::document_not_well_formed(reader.GetErrorOffset(), verdict::kSyntaxError,
                                             rapidjson::GetParseError_En(reader.GetParseErrorCode()));
  if (guard.exceeded() || guard.number_too_big())
    return verdict::document_not_well_formed(reader.GetErrorOffset(), parse_stop(guard.exceeded(), guard.number_too_big()), nullptr);
  if (evaluator.valid()) return verdict::document_valid(success_text);
  const Violation v = evaluator.violation();
  return verdict::document_invalid(v.schema_pointer, v.keyword, v.document_pointer);
}

template <class Stream>
verdict::Outcome evaluate_document(Evaluator& evaluator, Stream& document, const char* success_text,
                                   const json::Limits& limits = json::Limits()) {
  // This reader lives for one call, so its stack is not reused; callers with many documents should
  // pass their own DocumentReader.
  DocumentReader reader(limits);
  return evaluate_document(evaluator, reader, document, success_text);
}

template <class SchemaStream, class DocumentStream>
verdict::Outcome validate_streams(SchemaStream& schema, const std::string& schema_source, DocumentStream& document,
                                  const char* success_text) {
  ParsedSchema parsed;
  parse_schema(schema, parsed);
  if (parsed.result.IsError())
    return verdict::schema_not_well_formed(schema_source, parsed.result.Offset(),
                                           parse_stop(parsed.too_deep, parsed.number_too_big),
                                           rapidjson::GetParseError_En(parsed.result.Code()));
  // Declared before the evaluator, so the program is destroyed after it.
  std::unique_ptr<program::Program> compiled = program::compile_program(parsed.document);
  Evaluator evaluator(*compiled);
  return evaluate_document(evaluator, document, success_text);
}

}  // namespace evaluate
}  // namespace tarnwick

#endif  // TARNWICK_EVALUATE_VALIDATE_H
