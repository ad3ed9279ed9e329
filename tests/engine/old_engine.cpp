// The engine of src/engine.h, as the comparison harness reaches it. Kept in a
// translation unit of its own: the new engine must not meet rapidjson's
// schema classes.
#include "engine.h"
#include "read_document.h"

#include <string>

std::string old_engine_outcome(const std::string& schema, const std::string& document) {
  try {
    rapidjson::StringStream schema_stream(schema.c_str());
    rapidjson::StringStream document_stream(document.c_str());
    tarnwick::Verdict verdict =
        tarnwick::validate_streams(schema_stream, schema, document_stream, tarnwick::kJsonStringValid);
    return std::to_string(verdict.code) + " " + verdict.message;
  } catch (const tarnwick::library_fault& fault) {
    return std::string("library_fault: ") + fault.what();
  } catch (const std::exception& error) {
    return std::string("exception: ") + error.what();
  }
}

// The batch path, rooted at `ref`: what compiling says when `ref` names no
// schema, else the outcome of the document.
#include "batch.h"

std::string old_engine_outcome_at(const std::string& schema, const std::string& ref, const std::string& document) {
  try {
    tarnwick::SharedSchema shared(schema.data(), schema.size(), ref);
    switch (shared.state()) {
      case tarnwick::SharedSchema::kNotWellFormed: return "schema not well-formed";
      case tarnwick::SharedSchema::kNoSuchSchema: return "no such schema";
      case tarnwick::SharedSchema::kBadReference: return "bad reference";
      default: break;
    }
    tarnwick::Outcome outcome = tarnwick::validate_bytes(shared.compiled(), document.data(), document.size(), 0);
    return std::to_string(outcome.code) + " " + tarnwick::message_of(outcome, tarnwick::kJsonStringValid);
  } catch (const tarnwick::library_fault& fault) {
    return std::string("library_fault: ") + fault.what();
  } catch (const std::exception& error) {
    return std::string("exception: ") + error.what();
  }
}

// What tarnwick::schema_notices() gives: one line per notice (kind, pointer,
// detail, tab-separated), then the draft in force; empty when the schema
// text does not parse.
#include "document_stream.h"
#include "schema_notices.h"

std::string old_engine_notices(const std::string& schema) {
  try {
    tarnwick::SchemaTree tree;
    tarnwick::SpanStream stream(schema.data(), schema.size());
    tarnwick::parse_schema(stream, tree);
    if (tree.HasParseError()) return std::string();
    std::string out;
    for (const tarnwick::SchemaNotice& n : tarnwick::schema_notices(tree.document))
      out += n.kind + "\t" + n.pointer + "\t" + n.detail + "\n";
    return out + "draft: " + tarnwick::draft_name(tarnwick::draft_of_root(tree.document));
  } catch (const std::exception& error) {
    return std::string("exception: ") + error.what();
  }
}
