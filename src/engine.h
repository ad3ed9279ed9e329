// The validation engine: everything between the two input streams and the
// verdict (status code and message). Nothing here knows R, so the fuzzer and
// the benchmarks link this layer on its own.
#ifndef TARNWICK_ENGINE_H
#define TARNWICK_ENGINE_H

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "json/rapidjson.h"  // library_fault, and rapidjson with its assertions thrown
#include "patterns/pattern.h"
#include "patterns/translate.h"


#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>

#include "document_stream.h"
#include "poll.h"
#include "file_stream.h"
#include "numbers.h"
#include "schema/corrections.h"
#include "reader_limits.h"

namespace tarnwick {

// Arrays and objects nested deeper than this, in a schema or a document, are
// refused with status 100: the reader and the schema compiler recurse once per
// level and would otherwise exhaust the call stack.
const unsigned kMaxNestingDepth = 1000;
extern const char* const kNestingErrorText;

// The reader's flags for schemas and documents alike. Numbers reach the
// handler as their text, which DepthGuard reads into the exact integer or the
// correctly rounded double (read_number): the default flags land about one
// double in six a step off the nearest, and the library's full-precision
// reading is wrong for some inputs (1e-331 came out as -2.1e301).
const unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag;
// Documents with comments (// and /* */) and trailing commas: JSONC, as
// configuration files are written.
const unsigned kParseCommentsFlags =
    kParseFlags | rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;

enum StatusCode {
  kValid = 0,
  kSchemaFileNotOpened = 1,
  kNotWellFormed = 100,
  kInvalid = 200
};

extern const char* const kJsonStringValid;
extern const char* const kJsonFileValid;

struct Verdict {
  int code;
  std::string message;
};

// Forwards every reader event to `Handler`, refusing any array or object that
// would open a level beyond kMaxNestingDepth and any number too large for a
// double, reading each number's text (kParseFlags) into the event the reader
// would give its exact value, and calling `poll` (when given) every
// kPollInterval events. Throws validation_too_large at an array or object of
// more elements or members than the limits allow.
template <class Handler>
class DepthGuard {
 public:
  typedef char Ch;
  explicit DepthGuard(Handler& handler, const InputLimits& limits = InputLimits(), Poll* poll = 0)
      : handler_(handler), limits_(limits), poll_(poll), events_(0), depth_(0), exceeded_(false),
        number_too_big_(false) {
    counts_[0] = 0;
  }

  bool Null() { return Count() && handler_.Null(); }
  bool Bool(bool b) { return Count() && handler_.Bool(b); }
  bool Int(int i) { return Count() && handler_.Int(i); }
  bool Uint(unsigned u) { return Count() && handler_.Uint(u); }
  bool Int64(int64_t i) { return Count() && handler_.Int64(i); }
  bool Uint64(uint64_t u) { return Count() && handler_.Uint64(u); }
  bool Double(double d) { return Count() && handler_.Double(d); }
  bool RawNumber(const Ch* s, rapidjson::SizeType n, bool) {
    const NumberValue v = read_number(s, n);
    switch (v.kind) {
      case NumberValue::kUint: return Uint(static_cast<unsigned>(v.magnitude));
      case NumberValue::kUint64: return Uint64(v.magnitude);
      case NumberValue::kInt: return Int(static_cast<int>(static_cast<int64_t>(0 - v.magnitude)));
      case NumberValue::kInt64: return Int64(static_cast<int64_t>(0 - v.magnitude));
      case NumberValue::kDouble: return Double(v.d);
      default: number_too_big_ = true; return false;
    }
  }
  bool String(const Ch* s, rapidjson::SizeType n, bool copy) { return Count() && handler_.String(s, n, copy); }
  bool Key(const Ch* s, rapidjson::SizeType n, bool copy) { Tick(); return handler_.Key(s, n, copy); }
  bool StartObject() { return Count() && Open() && handler_.StartObject(); }
  bool EndObject(rapidjson::SizeType n) { --depth_; return handler_.EndObject(n); }
  bool StartArray() { return Count() && Open() && handler_.StartArray(); }
  bool EndArray(rapidjson::SizeType n) { --depth_; return handler_.EndArray(n); }

  bool exceeded() const { return exceeded_; }
  bool number_too_big() const { return number_too_big_; }

 private:
  bool Open() {
    if (++depth_ > kMaxNestingDepth) exceeded_ = true;
    counts_[depth_] = 0;
    return !exceeded_;
  }
  // One more value in the array or object open at this level.
  bool Count() {
    Tick();
    if (++counts_[depth_] > limits_.max_elements && depth_ > 0) throw validation_too_large(limits_);
    return true;
  }
  void Tick() {
    if (poll_ && ++events_ == kPollInterval) {
      events_ = 0;
      poll_->check();
    }
  }
  Handler& handler_;
  InputLimits limits_;
  Poll* poll_;
  unsigned events_;
  unsigned depth_;
  bool exceeded_;
  bool number_too_big_;
  uint64_t counts_[kMaxNestingDepth + 2];
};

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
      DepthGuard<rapidjson::Document> guard(document, tree.limits);
      tree.result = reader.Parse<kParseFlags>(stream, guard);
      tree.too_deep = guard.exceeded();
      tree.number_too_big = guard.number_too_big();
      return !tree.result.IsError();
    }
  } generator = {stream, tree};
  tree.document.Populate(generator);
}

// The validator and the reader of one validation, built on a compiled schema
// that must outlive this object. Nothing of the compiled schema is changed by
// a validation, so one compiled schema may serve many validations at once.
class Validation {
 public:
  explicit Validation(const SchemaDocument& schema, Poll* poll = 0, const InputLimits& limits = InputLimits());
  ~Validation();

  // Streams `document` through the validator; with `comments`, the document
  // may hold comments and trailing commas.
  void read(DocumentStream& document, bool comments = false);
  // The same over a stream of another type (read_document.h), for programs
  // that read through rapidjson's own streams.
  template <unsigned Flags = kParseFlags, class Stream>
  void read_stream(Stream& document);

  Verdict verdict(const char* success_text) const;
  const Reader& reader() const { return reader_; }
  const SchemaValidator& validator() const { return validator_; }
  bool nesting_exceeded() const { return guard_.exceeded(); }
  bool number_too_big() const { return guard_.number_too_big(); }

 private:
  SchemaAllocator state_;  // shared by the validator and all its sub-validators
  SchemaValidator validator_;
  DepthGuard<SchemaValidator> guard_;
  ReaderAllocator reader_allocator_;
  Reader reader_;
};

// The schema tree compiled: on the heap, with `allocator` for the compiler's
// state (none: a fresh one). Compiled here once for the whole package.
SchemaDocument* compile_schema(const rapidjson::Document& document, SchemaAllocator* allocator = 0);

// The result of a schema parse that failed.
Verdict schema_parse_failure(std::string schema_source, const SchemaTree& tree);

// The pipeline after the schema parse: the verdict on a schema that did not
// parse, or the verdict of `read_document(validation)`, which streams the
// document through the compiled schema.
Verdict judge(SchemaTree& tree, const std::string& schema_source,
              const std::function<void(Validation&)>& read_document, const char* success_text, Poll* poll = 0);

// Message composers.
std::string build_schema_parse_error_msg(std::string schema_source, const SchemaTree& tree);
std::string build_reader_parse_error_msg(const Reader& reader);
std::string build_reader_refusal_msg(size_t offset, const char* reason);
std::string build_invalid_error_msg(const SchemaValidator& validator);
// The violation message from its parts: both pointers already in URI
// fragment form, the keyword (none when null).
std::string compose_invalid_error_msg(const std::string& schema_pointer, const char* keyword,
                                      const std::string& document_pointer);
// A pointer in URI fragment form, as the violation message writes it.
std::string uri_fragment(const SchemaValidator::PointerType& pointer);

// Writes `pointer` in URI fragment form, as every message shows a pointer.
void write_uri_fragment(rapidjson::StringBuffer& buffer, const SchemaValidator::PointerType& pointer);

}  // namespace tarnwick

#endif  // TARNWICK_ENGINE_H
