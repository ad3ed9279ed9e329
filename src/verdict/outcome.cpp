/*
 * Turns the result of a parse or a validation into a status code paired with its finished message.
 * Both kinds of parse failure first pass through one helper that settles the reason, then add the
 * offset. The document messages come from the builders shared with the rest of the package, while
 * the schema message is put together here.
 */
#include "outcome.h"

#include "../json/rapidjson.h"

namespace tarnwick {
namespace verdict {

namespace {

// The two stops named here have fixed texts that replace syntax_reason; any other stop passes it
// through unchanged. The caller gets a pointer it must not free.
const char* reason(ParseStop stop, const char* syntax_reason) {
  switch (stop) {
    case kTooDeep: return kNestingErrorText;
    case kNumberTooBig: return rapidjson::GetParseError_En(rapidjson::kParseErrorNumberTooBig);
    default: return syntax_reason;
  }
}

}  // namespace

Outcome schema_not_well_formed(const std::string& schema_source, size_t offset, ParseStop stop,
                               const char* syntax_reason) {
  std::string message("Schema file '");
  message += schema_source;
  message += "' is not well-formed JSON\n Error(offset ";
  message += std::to_string(offset);
  message += "):";
  message += reason(stop, syntax_reason);
  return Outcome{kNotWellFormed, std::move(message)};
}

Outcome document_not_well_formed(size_t offset, ParseStop stop, const char* syntax_reason) {
  return Outcome{kNotWellFormed, build_reader_refusal_msg(offset, reason(stop, syntax_reason))};
}

Outcome document_valid(const char* success_text) { return Outcome{kValid, success_text}; }

Outcome document_invalid(const std::string& schema_pointer, const char* keyword, const std::string& document_pointer) {
  return Outcome{kInvalid, compose_invalid_error_msg(schema_pointer, keyword, document_pointer)};
}

}  // namespace verdict
}  // namespace tarnwick
