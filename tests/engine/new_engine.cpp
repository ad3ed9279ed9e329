// The new engine (src/program/, src/evaluate/), as the comparison harness
// reaches it.
#include <string>

#include "evaluate/validate.h"

// Each document is evaluated twice by one evaluator and one Reader, as a
// worker thread reuses them from one document to the next: the second
// outcome must be the first.
std::string new_engine_outcome(const std::string& schema, const std::string& document) {
  try {
    rapidjson::StringStream schema_stream(schema.c_str());
    tarnwick::evaluate::ParsedSchema parsed;
    tarnwick::evaluate::parse_schema(schema_stream, parsed);
    if (parsed.result.IsError()) {
      tarnwick::verdict::Outcome o = tarnwick::verdict::schema_not_well_formed(
          schema, parsed.result.Offset(), tarnwick::evaluate::parse_stop(parsed.too_deep, parsed.number_too_big),
          rapidjson::GetParseError_En(parsed.result.Code()));
      return std::to_string(o.code) + " " + o.message;
    }
    std::unique_ptr<tarnwick::program::Program> program = tarnwick::program::compile_program(parsed.document);
    tarnwick::evaluate::Evaluator evaluator(*program);
    tarnwick::evaluate::DocumentReader reader;
    std::string outcomes[2];
    for (std::string& text : outcomes) {
      rapidjson::StringStream document_stream(document.c_str());
      try {
        tarnwick::verdict::Outcome o = tarnwick::evaluate::evaluate_document(
            evaluator, reader, document_stream, "JSON string is valid with respect to Schema");
        text = std::to_string(o.code) + " " + o.message;
      } catch (const tarnwick::library_fault& fault) {
        text = std::string("library_fault: ") + fault.what();
      } catch (const std::exception& error) {
        text = std::string("exception: ") + error.what();
      }
    }
    if (outcomes[1] != outcomes[0]) return "the evaluator, reused, gave " + outcomes[1] + " after " + outcomes[0];
    return outcomes[0];
  } catch (const tarnwick::library_fault& fault) {
    return std::string("library_fault: ") + fault.what();
  } catch (const std::exception& error) {
    return std::string("exception: ") + error.what();
  }
}

// The draft the schema text's root selects (4 for a text that does not parse).
int new_engine_draft(const std::string& schema) {
  rapidjson::StringStream stream(schema.c_str());
  tarnwick::evaluate::ParsedSchema parsed;
  tarnwick::evaluate::parse_schema(stream, parsed);
  if (parsed.result.IsError()) return 4;
  return tarnwick::program::draft_of_root(parsed.document);
}

std::string new_engine_outcome_at(const std::string& schema, const std::string& ref, const std::string& document) {
  try {
    rapidjson::StringStream schema_stream(schema.c_str());
    tarnwick::evaluate::ParsedSchema parsed;
    tarnwick::evaluate::parse_schema(schema_stream, parsed);
    if (parsed.result.IsError()) return "schema not well-formed";
    tarnwick::program::RootState state;
    std::unique_ptr<tarnwick::program::Program> program =
        tarnwick::program::compile_program(parsed.document, ref, &state);
    if (state == tarnwick::program::kRootNotPointer) return "bad reference";
    if (state == tarnwick::program::kRootMissing) return "no such schema";
    tarnwick::evaluate::Evaluator evaluator(*program);
    rapidjson::StringStream document_stream(document.c_str());
    tarnwick::verdict::Outcome outcome = tarnwick::evaluate::evaluate_document(
        evaluator, document_stream, "JSON string is valid with respect to Schema");
    return std::to_string(outcome.code) + " " + outcome.message;
  } catch (const tarnwick::library_fault& fault) {
    return std::string("library_fault: ") + fault.what();
  } catch (const std::exception& error) {
    return std::string("exception: ") + error.what();
  }
}

// The notices the new compiler records, in the form of old_engine_notices().
#include "program/notices.h"

std::string new_engine_notices(const std::string& schema) {
  try {
    rapidjson::StringStream stream(schema.c_str());
    tarnwick::evaluate::ParsedSchema parsed;
    tarnwick::evaluate::parse_schema(stream, parsed);
    if (parsed.result.IsError()) return std::string();
    tarnwick::program::Draft draft;
    std::string out;
    for (const tarnwick::program::Notice& n : tarnwick::program::schema_notices(parsed.document, &draft))
      out += n.kind + "\t" + n.pointer + "\t" + n.detail + "\n";
    return out + "draft: " + tarnwick::program::draft_name(draft);
  } catch (const std::exception& error) {
    return std::string("exception: ") + error.what();
  }
}
