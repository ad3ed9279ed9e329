// The validation engine: everything between the two input streams and the
// verdict (status code and message). Nothing here knows R, so the fuzzer and
// the benchmarks link this layer on its own.
#ifndef TARNWICK_ENGINE_H
#define TARNWICK_ENGINE_H

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tarnwick {

// A broken invariant inside rapidjson. R compiles with -DNDEBUG, which would
// turn the library's assertions into nothing and let it run on into undefined
// behaviour; throwing instead makes the call end in an ordinary R error.
class library_fault : public std::logic_error {
 public:
  explicit library_fault(const char* what) : std::logic_error(what) {}
};

}  // namespace tarnwick

#define RAPIDJSON_ASSERT(x) \
  ((x) ? (void)0 : throw ::tarnwick::library_fault("rapidjson assertion failed: " #x))

#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/schema.h>

#include "rapidjson_fixes.h"

namespace tarnwick {

// Arrays and objects nested deeper than this, in a schema or a document, are
// refused with status 100: the reader and the schema compiler recurse once per
// level and would otherwise exhaust the call stack.
const unsigned kMaxNestingDepth = 1000;
extern const char* const kNestingErrorText;

// Regular expressions ("pattern" values, "patternProperties" names) whose
// automaton would exceed this many states are treated as not compiling:
// counted repetition copies its operand once per count.
const unsigned kMaxPatternStates = 10000;

// Whether rapidjson's regular-expression engine compiles `pattern` (its
// `length` bytes) to a valid expression, safely: false for a pattern the
// engine rejects, for one over kMaxPatternStates, and for one that its parser
// would mis-read into a broken automaton (see pattern_screen.cpp).
bool pattern_compiles_safely(const char* pattern, size_t length);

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

// Lets a long validation be stopped from outside: the reader's handler calls
// check() once every kPollInterval events, and check() throws to stop.
class Poll {
 public:
  virtual ~Poll() {}
  virtual void check() = 0;
};
const unsigned kPollInterval = 1 << 14;

// Forwards every reader event to `Handler`, refusing any array or object that
// would open a level beyond kMaxNestingDepth, and calls `poll` (when given)
// every kPollInterval events.
template <class Handler>
class DepthGuard {
 public:
  typedef char Ch;
  explicit DepthGuard(Handler& handler, Poll* poll = 0)
      : handler_(handler), poll_(poll), events_(0), depth_(0), exceeded_(false) {}

  bool Null() { Tick(); return handler_.Null(); }
  bool Bool(bool b) { Tick(); return handler_.Bool(b); }
  bool Int(int i) { Tick(); return handler_.Int(i); }
  bool Uint(unsigned u) { Tick(); return handler_.Uint(u); }
  bool Int64(int64_t i) { Tick(); return handler_.Int64(i); }
  bool Uint64(uint64_t u) { Tick(); return handler_.Uint64(u); }
  bool Double(double d) { Tick(); return handler_.Double(d); }
  bool RawNumber(const Ch* s, rapidjson::SizeType n, bool copy) { Tick(); return handler_.RawNumber(s, n, copy); }
  bool String(const Ch* s, rapidjson::SizeType n, bool copy) { Tick(); return handler_.String(s, n, copy); }
  bool Key(const Ch* s, rapidjson::SizeType n, bool copy) { Tick(); return handler_.Key(s, n, copy); }
  bool StartObject() { Tick(); return Open() && handler_.StartObject(); }
  bool EndObject(rapidjson::SizeType n) { --depth_; return handler_.EndObject(n); }
  bool StartArray() { Tick(); return Open() && handler_.StartArray(); }
  bool EndArray(rapidjson::SizeType n) { --depth_; return handler_.EndArray(n); }

  bool exceeded() const { return exceeded_; }

 private:
  bool Open() {
    if (++depth_ > kMaxNestingDepth) exceeded_ = true;
    return !exceeded_;
  }
  void Tick() {
    if (poll_ && ++events_ == kPollInterval) {
      events_ = 0;
      poll_->check();
    }
  }
  Handler& handler_;
  Poll* poll_;
  unsigned events_;
  unsigned depth_;
  bool exceeded_;
};

// The parsed schema together with the outcome of its parse.
struct SchemaTree {
  rapidjson::Document document;
  rapidjson::ParseResult result;
  bool too_deep;

  SchemaTree() : too_deep(false) {}
  bool HasParseError() const { return result.IsError(); }
  rapidjson::ParseErrorCode GetParseError() const { return result.Code(); }
  size_t GetErrorOffset() const { return result.Offset(); }
};

// Parses a schema stream into `tree`, with the library's default parse flags.
template <class Stream>
void parse_schema_tree(Stream& stream, SchemaTree& tree) {
  struct Generator {
    Stream& stream;
    SchemaTree& tree;
    bool operator()(rapidjson::Document& document) {
      rapidjson::Reader reader;
      DepthGuard<rapidjson::Document> guard(document);
      tree.result = reader.Parse(stream, guard);
      tree.too_deep = guard.exceeded();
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
  explicit Validation(const SchemaDocument& schema, Poll* poll = 0);

  template <class Stream>
  void read(Stream& document) {
    state_.stack_base = current_frame();
    state_.top = &validator_;
    reader_.Parse(document, guard_);
  }

  Verdict verdict(const char* success_text) const;
  const rapidjson::Reader& reader() const { return reader_; }
  const SchemaValidator& validator() const { return validator_; }
  bool nesting_exceeded() const { return guard_.exceeded(); }

 private:
  SchemaAllocator state_;  // shared by the validator and all its sub-validators
  SchemaValidator validator_;
  DepthGuard<SchemaValidator> guard_;
  rapidjson::Reader reader_;
};

// The result of a schema parse that failed.
Verdict schema_parse_failure(std::string schema_source, const SchemaTree& tree);

// The pipeline after the schema parse: the verdict on a schema that did not
// parse, or the verdict of `read_document(validation)`, which streams the
// document through the compiled schema.
template <class ReadDocument>
Verdict judge(SchemaTree& tree, const std::string& schema_source, ReadDocument read_document,
              const char* success_text, Poll* poll = 0) {
  if (tree.HasParseError()) return schema_parse_failure(schema_source, tree);
  SchemaDocument schema(tree.document);
  Validation validation(schema, poll);
  read_document(validation);
  return validation.verdict(success_text);
}

// The whole pipeline over a schema stream and a document stream, for callers
// that have both at hand (the fuzzer, the benchmarks).
template <class SchemaStream, class DocumentStream>
Verdict validate_streams(SchemaStream& schema, const std::string& schema_source,
                         DocumentStream& document, const char* success_text) {
  SchemaTree tree;
  parse_schema_tree(schema, tree);
  return judge(tree, schema_source, [&document](Validation& v) { v.read(document); }, success_text);
}

// Message composers.
std::string build_schema_parse_error_msg(std::string schema_source, const SchemaTree& tree);
std::string build_reader_parse_error_msg(const rapidjson::Reader& reader);
std::string build_nesting_error_msg(size_t offset);
std::string build_invalid_error_msg(const SchemaValidator& validator);
std::string build_parse_error_msg(rapidjson::ParseErrorCode code, size_t offset);
// The violation message from its parts: both pointers already in URI
// fragment form, the keyword (none when null).
std::string compose_invalid_error_msg(const std::string& schema_pointer, const char* keyword,
                                      const std::string& document_pointer);
// A pointer in URI fragment form, as the violation message writes it.
std::string uri_fragment(const SchemaValidator::PointerType& pointer);

}  // namespace tarnwick

#endif  // TARNWICK_ENGINE_H
