// The package's engine (src/engine.h, src/batch/batch.h), as the comparison harness
// reaches it.
#include <cstdio>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "read_document.h"

namespace {

template <class F>
std::string caught(F f) {
  try {
    return f();
  } catch (const tarnwick::library_fault& fault) {
    return std::string("library_fault: ") + fault.what();
  } catch (const std::exception& error) {
    return std::string("exception: ") + error.what();
  }
}

bool parse_text(const std::string& schema, tarnwick::SchemaTree& tree) {
  rapidjson::StringStream stream(schema.c_str());
  tarnwick::parse_schema_tree(stream, tree);
  return !tree.HasParseError();
}

}  // namespace

namespace {

// A document without NUL bytes through the package's own streams, which
// hand the reader their buffers (numbers are read in place): as the text
// operations read it (SpanStream), and as the file operations read it
// (FileStream) with their 4096-byte buffer and with a 45-byte one, whose
// refills fall inside numbers of many documents.
std::string through_package_streams(tarnwick::Validation& validation, const std::string& document,
                                    const std::string& expected) {
  std::string text;
  auto outcome = [&](tarnwick::DocumentStream& stream) {
    validation.start(nullptr);
    validation.read(stream);
    tarnwick::Verdict v = validation.verdict(tarnwick::kJsonStringValid);
    return std::to_string(v.code) + " " + v.message;
  };
  text = caught([&]() -> std::string {
    tarnwick::SpanStream stream(document.data(), document.size());
    return outcome(stream);
  });
  if (text != expected) return "the validation through SpanStream gave " + text + " after " + expected;
  for (size_t size : {size_t(4096), size_t(45)}) {
    text = caught([&]() -> std::string {
      std::FILE* file = document.empty() ? std::fopen("/dev/null", "r")
                                         : fmemopen(const_cast<char*>(document.data()), document.size(), "r");
      if (!file) return "no in-memory file";
      std::vector<char> buffer(size);
      std::string result;
      try {
        tarnwick::FileStream stream(file, buffer.data(), buffer.size());
        result = outcome(stream);
      } catch (...) {
        std::fclose(file);
        throw;
      }
      std::fclose(file);
      return result;
    });
    if (text != expected)
      return "the validation through FileStream (" + std::to_string(size) + "-byte buffer) gave " + text + " after " +
             expected;
  }
  return expected;
}

}  // namespace

// Each document is read twice by one validation, as a worker thread reuses
// its validation from one document to the next: the second outcome must be
// the first. A third reading, on the program compiled with the notices (as
// the batch interface compiles), must give it too; then the readings through
// the package's own streams, which must agree.
std::string new_engine_outcome(const std::string& schema, const std::string& document) {
  return caught([&]() -> std::string {
    tarnwick::SchemaTree tree;
    if (!parse_text(schema, tree)) {
      tarnwick::Verdict v = tarnwick::schema_parse_failure(schema, tree);
      return std::to_string(v.code) + " " + v.message;
    }
    std::unique_ptr<tarnwick::CompiledSchema> compiled = tarnwick::compile_schema(tree.document);
    std::vector<tarnwick::program::Notice> notices;
    std::unique_ptr<tarnwick::CompiledSchema> noticed = tarnwick::program::compile_with_notices(tree.document, &notices);
    tarnwick::Validation validation(*compiled), with_notices(*noticed);
    std::string outcomes[3];
    for (int i = 0; i < 3; ++i) {
      tarnwick::Validation& reading = i < 2 ? validation : with_notices;
      outcomes[i] = caught([&]() -> std::string {
        reading.start(nullptr);
        rapidjson::StringStream document_stream(document.c_str());
        reading.read_stream(document_stream);
        tarnwick::Verdict v = reading.verdict(tarnwick::kJsonStringValid);
        return std::to_string(v.code) + " " + v.message;
      });
    }
    if (outcomes[1] != outcomes[0]) return "the validation, reused, gave " + outcomes[1] + " after " + outcomes[0];
    if (outcomes[2] != outcomes[0])
      return "the program compiled with the notices gave " + outcomes[2] + " after " + outcomes[0];
    if (document.find('\0') != std::string::npos) return outcomes[0];
    return through_package_streams(validation, document, outcomes[0]);
  });
}

// The draft the schema text's root selects (4 for a text that does not parse).
int new_engine_draft(const std::string& schema) {
  tarnwick::SchemaTree tree;
  if (!parse_text(schema, tree)) return 4;
  return tarnwick::draft_of_root(tree.document);
}

std::string new_engine_outcome_at(const std::string& schema, const std::string& ref, const std::string& document) {
  return caught([&]() -> std::string {
    tarnwick::SharedSchema shared(schema.data(), schema.size(), ref);
    switch (shared.state()) {
      case tarnwick::SharedSchema::kNotWellFormed: return "schema not well-formed";
      case tarnwick::SharedSchema::kNoSuchSchema: return "no such schema";
      case tarnwick::SharedSchema::kBadReference: return "bad reference";
      default: break;
    }
    tarnwick::Outcome outcome = tarnwick::validate_bytes(shared.compiled(), document.data(), document.size(), 0);
    return std::to_string(outcome.code) + " " + tarnwick::message_of(outcome, tarnwick::kJsonStringValid);
  });
}

// The notices the compiler records, one line per notice (kind, pointer,
// detail, tab-separated), then the draft in force.
std::string new_engine_notices(const std::string& schema) {
  return caught([&]() -> std::string {
    // As the batch interface asks: one compile gives the program and its notices.
    std::vector<tarnwick::program::Notice> notices;
    tarnwick::SharedSchema shared(schema.data(), schema.size(), "#", &notices);
    if (shared.state() == tarnwick::SharedSchema::kNotWellFormed) return std::string();
    std::string out;
    for (const tarnwick::program::Notice& n : notices) out += n.kind + "\t" + n.pointer + "\t" + n.detail + "\n";
    return out + "draft: " + tarnwick::draft_name(tarnwick::draft_of_root(shared.tree().document));
  });
}

// The rule of fuzz/mend_rules.h that explains why the engine's outcome
// `after` differs from `before`, the frozen engine's, or null: the frozen
// engine judges the schema texts those rules rewrite.
#include "../../fuzz/mend_rules.h"

std::string old_engine_outcome(const std::string& schema, const std::string& document);
std::string old_engine_outcome_at(const std::string& schema, const std::string& ref, const std::string& document);

const char* new_engine_mend(const std::string& schema, const std::string& ref, const std::string& document,
                            const std::string& before, const std::string& after) {
  tarnwick::SchemaTree tree;
  if (!parse_text(schema, tree)) return nullptr;
  return mend_rules::explained(tree.document, after, before, [&](const std::string& text) {
    return ref == "#" ? old_engine_outcome(text, document) : old_engine_outcome_at(text, ref, document);
  });
}
