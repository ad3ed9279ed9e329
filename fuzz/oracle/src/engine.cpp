// The validation pipeline after the schema has been parsed: compile, stream the
// document through the validator, classify the outcome. The schema tree is
// compiled exactly as the user wrote it; what rapidjson's schema code gets
// wrong is mended in its members for the package's schema types
// (schema/corrections.h), so every pointer in a message names a position in the
// user's own schema and "enum" values are compared as written.
#include "engine.h"

#include <rapidjson/error/en.h>

namespace tarnwick {

const char* const kJsonStringValid = "JSON string is valid with respect to Schema";
const char* const kJsonFileValid = "JSON file is valid with respect to Schema";

Validation::Validation(const SchemaDocument& schema, Poll* poll, const InputLimits& limits)
    : validator_(schema, &state_), guard_(validator_, limits, poll), reader_(&reader_allocator_) {
  reader_allocator_.limits = limits;
}

Verdict Validation::verdict(const char* success_text) const {
  Verdict verdict;
  if (reader_.HasParseError() && reader_.GetParseErrorCode() != rapidjson::kParseErrorTermination) {
    verdict.code = kNotWellFormed;
    verdict.message = build_reader_parse_error_msg(reader_);
  } else if (guard_.exceeded()) {
    verdict.code = kNotWellFormed;
    verdict.message = build_reader_refusal_msg(reader_.GetErrorOffset(), kNestingErrorText);
  } else if (guard_.number_too_big()) {
    verdict.code = kNotWellFormed;
    verdict.message = build_reader_refusal_msg(reader_.GetErrorOffset(),
                                               rapidjson::GetParseError_En(rapidjson::kParseErrorNumberTooBig));
  } else if (validator_.IsValid()) {
    verdict.code = kValid;
    verdict.message = success_text;
  } else {
    verdict.code = kInvalid;
    verdict.message = build_invalid_error_msg(validator_);
  }
  return verdict;
}

Verdict schema_parse_failure(std::string schema_source, const SchemaTree& tree) {
  Verdict verdict;
  verdict.code = kNotWellFormed;
  verdict.message = build_schema_parse_error_msg(std::move(schema_source), tree);
  return verdict;
}

}  // namespace tarnwick
