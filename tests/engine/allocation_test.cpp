// The new evaluator allocates nothing per value once warm: for each schema a
// document of many values is validated once to warm the evaluator and the
// Reader, then again with operator new counted, which must not be called.
// Prints "ok <name>" or "FAIL <name>: <detail>" per schema;
// tests/testthat/test-new-engine.R builds and runs it. With ALLOCATION_TRACE
// set, prints the call stack of each counted allocation.
#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "engine.h"
#include "read_document.h"

namespace {

// Off except inside validate(), so that static initialization, schema compilation and printing are
// not counted.
bool counting = false;
bool tracing = false;  // the warm run, under ALLOCATION_TRACE
size_t allocations = 0;

void note_allocation() {
  if (!counting) return;
  ++allocations;
  if (tracing) {
    // Counting is off while the stack is printed, so that an operator new reached from the tracing
    // code neither adds to the count nor enters this function again.
    counting = false;
    void* frames[32];
    const int n = backtrace(frames, 32);
    backtrace_symbols_fd(frames, n, STDOUT_FILENO);
    std::puts("--");
    counting = true;
  }
}

}  // namespace

// Replaces the global operator for the whole program, so allocations made inside the engine and
// the standard library through new are seen too. Direct calls of malloc are not.
void* operator new(size_t size) {
  note_allocation();
  // malloc(0) may return null, which would look like a failure here, while new must return a valid
  // pointer even for size 0.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the single form, so an array allocation is counted once.
void* operator new[](size_t size) { return operator new(size); }
// Memory from the operators above comes from malloc, so each form of delete, sized or not, must be
// replaced to release it with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace tarnwick;

struct Case {
  const char* name;
  const char* schema;
  const char* element;  // the document is an array of many of these
};

// Ends in a comma and a space because run() inserts it right after the opening brace, ahead of the
// schema's first keyword.
const char* const kDraft07 = "\"$schema\": \"http://json-schema.org/draft-07/schema#\", ";

// Each element must be valid against the items of its schema, since run() fails a case whose
// document is refused. A schema that names its draft must begin exactly with {"$schema", without a
// space, to be recognized.
const Case kCases[] = {
    {"records with patterns, enum and const",
     "{\"items\": {\"type\": \"object\", \"required\": [\"id\", \"mail\"], \"additionalProperties\": false,"
     " \"properties\": {\"id\": {\"type\": \"integer\", \"minimum\": 0}, \"mail\": {\"pattern\": \"^[a-z]+@[a-z]+$\"},"
     " \"state\": {\"enum\": [\"on\", \"off\", {\"x\": [1]}]}, \"v\": {\"const\": {\"a\": [1, 2]}},"
     " \"at\": {\"type\": \"object\", \"properties\": {\"zip\": {\"maxLength\": 5}}}},"
     " \"patternProperties\": {\"^x-\": {\"type\": \"string\"}}}}",
     "{\"id\": 7, \"mail\": \"ab@cd\", \"state\": \"off\", \"v\": {\"a\": [1, 2]}, \"at\": {\"zip\": \"12345\"},"
     " \"x-note\": \"n\"}"},
    {"uniqueItems of strings and of records",
     "{\"items\": {\"properties\": {\"tags\": {\"uniqueItems\": true, \"items\": {\"type\": \"string\"}},"
     " \"rows\": {\"uniqueItems\": true}}}}",
     "{\"tags\": [\"alpha\", \"beta\", \"gamma and delta, a longer tag\"], \"rows\": [{\"a\": 1, \"b\": 2}, {\"b\": 1, \"a\": 2}, [3]]}"},
    {"propertyNames", "{\"items\": {\"propertyNames\": {\"pattern\": \"^[a-z]+$\", \"maxLength\": 8, \"enum\": [\"ab\", \"cd\"], \"anyOf\": [{\"minLength\": 2}, {\"pattern\": \"^c\"}]}}}",
     "{\"ab\": 1, \"cd\": [2]}"},
    {"oneOf, tagged and not",
     "{\"items\": {\"oneOf\": [{\"properties\": {\"k\": {\"const\": \"a\"}, \"n\": {\"type\": \"integer\"}}},"
     " {\"properties\": {\"k\": {\"const\": \"b\"}}, \"required\": [\"n\"]},"
     " {\"properties\": {\"k\": {\"const\": \"c\"}, \"n\": {\"oneOf\": [{\"type\": \"string\"}, {\"minimum\": 3}]}}}]}}",
     "{\"k\": \"c\", \"n\": 4}"},
    {"$ref and if/then/else",
     "{\"definitions\": {\"p\": {\"if\": {\"required\": [\"a\"]}, \"then\": {\"properties\": {\"a\": {\"$ref\": "
     "\"#/definitions/q\"}}}, \"else\": {\"required\": [\"b\"]}}, \"q\": {\"anyOf\": [{\"type\": \"string\"}, {\"type\": "
     "\"array\", \"items\": {\"$ref\": \"#/definitions/q\"}}]}}, \"items\": {\"$ref\": \"#/definitions/p\"}}",
     "{\"a\": [\"x\", [\"y\", [\"z\"]]], \"b\": 1}"},
    {"contains, dependencies, allOf and not",
     "{\"items\": {\"contains\": {\"type\": \"object\", \"dependencies\": {\"a\": {\"required\": [\"b\"]}, \"c\": [\"a\"]}},"
     " \"allOf\": [{\"minItems\": 1}, {\"not\": {\"maxItems\": 0}}]}}",
     "[1, {\"a\": 1, \"b\": 2, \"c\": 3}]"},
    // Schemas that name their draft keep it.
    {"2020-12: $ref beside keywords, dependentRequired, prefixItems, minContains",
     "{\"$schema\": \"https://json-schema.org/draft/2020-12/schema\", \"$defs\": {\"r\": {\"required\": [\"a\"]}},"
     " \"items\": {\"$ref\": \"#/$defs/r\", \"type\": \"object\", \"dependentRequired\": {\"a\": [\"b\"]},"
     " \"properties\": {\"l\": {\"prefixItems\": [{\"type\": \"integer\"}], \"items\": {\"type\": \"string\"},"
     " \"contains\": {\"type\": \"string\"}, \"minContains\": 1, \"maxContains\": 3}}}}",
     "{\"a\": 1, \"b\": 2, \"l\": [1, \"x\", \"y\"]}"},
    {"2020-12: unevaluatedProperties and unevaluatedItems where everything is evaluated",
     "{\"$schema\": \"https://json-schema.org/draft/2020-12/schema\", \"items\": {\"allOf\": [{\"properties\": {\"a\": {}}}],"
     " \"properties\": {\"b\": {}, \"t\": {\"prefixItems\": [{}], \"allOf\": [{\"prefixItems\": [{}, {}]}],"
     " \"unevaluatedItems\": false}}, \"unevaluatedProperties\": false}}",
     "{\"a\": 1, \"b\": 2, \"t\": [1, 2]}"},
};

// Three copies of "1" give "[1, 1, 1]"; a count of 0 gives "[]".
std::string document_of(const char* element, int count) {
  std::string document = "[";
  for (int i = 0; i < count; ++i) {
    if (i) document += ", ";
    document += element;
  }
  return document + "]";
}

// Counting starts before start(), so the cost of resetting the evaluator is included, and ends
// before the outcome is read. The stream only points into the document, which must therefore stay
// alive during the call.
bool validate(tarnwick::Validation& validation, const std::string& document, size_t* counted) {
  rapidjson::StringStream stream(document.c_str());
  allocations = 0;
  counting = true;
  validation.start(nullptr);
  validation.read_stream(stream);
  counting = false;
  *counted = allocations;
  return validation.outcome().code == tarnwick::kValid;
}

int run(const Case& c) {
  std::string schema = c.schema;
  // The ten characters compared are the brace and the quoted "$schema". Without them draft-07 is
  // inserted at position 1, just inside the brace.
  if (schema.compare(0, 10, "{\"$schema\"") != 0) schema.insert(1, kDraft07);
  rapidjson::StringStream schema_stream(schema.c_str());
  tarnwick::SchemaTree tree;
  tarnwick::parse_schema_tree(schema_stream, tree);
  // The comma operator drops the result of printf and returns 1, the failure that main() adds up.
  if (tree.HasParseError()) return std::printf("FAIL %s: the schema does not parse\n", c.name), 1;
  std::unique_ptr<tarnwick::CompiledSchema> compiled = tarnwick::compile_schema(tree.document);
  // One Validation serves both runs. A fresh one for the second run would start cold, and its
  // first allocations would be counted as a failure.
  tarnwick::Validation validation(*compiled);
  const std::string document = document_of(c.element, 500);
  size_t warm_up = 0, warm = 0;
  const bool warmed = validate(validation, document, &warm_up);
  // Set only after the warm-up, whose allocations are expected and would bury the ones that
  // matter.
  tracing = std::getenv("ALLOCATION_TRACE") != nullptr;
  const bool valid = validate(validation, document, &warm);
  tracing = false;
  // Validity is checked before the count, because a refused document may not have exercised the
  // path the case is meant to measure.
  if (!warmed || !valid)
    return std::printf("FAIL %s: the document is not valid\n", c.name), 1;
  if (warm != 0) return std::printf("FAIL %s: %zu allocations once warm (%zu warming up)\n", c.name, warm, warm_up), 1;
  std::printf("ok %s\n", c.name);
  return 0;
}

}  // namespace

int main() {
  int failures = 0;
  // All cases run even after one fails, so a single run reports each of them; the exit status is
  // then reduced to 0 or 1.
  for (const Case& c : kCases) failures += run(c);
  return failures ? 1 : 0;
}
