// Every message text of a verdict: a failed parse of the schema or of the
// document, a violation, and the errors of a schema compiled for a batch.
#include "outcome.h"

namespace tarnwick {

// A const at namespace scope is local to its source file by default; the extern declarations in
// outcome.h give these three external linkage, so that include must stay.
const char* const kJsonStringValid = "JSON string is valid with respect to Schema";
const char* const kJsonFileValid = "JSON file is valid with respect to Schema";
const char* const kNestingErrorText = "Nesting of arrays and objects deeper than 1000 levels.";

namespace {

// Offsets are printed as full unsigned numbers: a file of 2 GB or more must
// not produce a negative offset.
std::string offset_text(size_t offset) { return std::to_string(offset); }

}  // namespace

// Keyword and reason stay null and the offset stays -1; the note is all that message_of and
// detail_text have to show.
Outcome Outcome::without_verdict(std::string why) {
  Outcome outcome;
  outcome.code = kNoVerdict;
  outcome.detail.reset(new Outcome::Detail);
  outcome.detail->note = std::move(why);
  return outcome;
}

// The strings are taken by value and moved into a new Detail. The keyword is kept as a bare
// pointer, so it must outlive the outcome, as a string literal does.
Outcome Outcome::invalid(const char* keyword, std::string schema_pointer, std::string document_pointer,
                         std::string text) {
  Outcome outcome;
  outcome.code = kInvalid;
  outcome.keyword = keyword;
  outcome.detail.reset(new Outcome::Detail);
  outcome.detail->schema_pointer = std::move(schema_pointer);
  outcome.detail->document_pointer = std::move(document_pointer);
  outcome.detail->text = std::move(text);
  return outcome;
}

// For a reader's stop the text is composed here from reason and offset, for example "at offset 12:
// " and the reason. The other codes read the Detail, and without one the text is empty.
std::string Outcome::detail_text() const {
  switch (code) {
    case kValid: return std::string();
    case kNotWellFormed: return "at offset " + offset_text(static_cast<size_t>(offset)) + ": " + reason;
    default: return detail ? (code == kInvalid ? detail->text : detail->note) : std::string();
  }
}

// Allocates no Detail: a pointer and an offset are enough to compose the message later. The reason
// is not copied and must outlive the outcome.
Outcome Outcome::not_well_formed(const char* reason, size_t offset) {
  Outcome outcome;
  outcome.code = kNotWellFormed;
  outcome.reason = reason;
  outcome.offset = static_cast<int64_t>(offset);
  return outcome;
}

// The violation case reads both pointers through the Detail without testing it, so an outcome with
// code 200 must have one, as Outcome::invalid provides. The last case covers outcomes without a
// verdict and accepts a missing Detail.
std::string message_of(const Outcome& outcome, const char* success_text) {
  switch (outcome.code) {
    case kValid:
      return success_text;
    case kNotWellFormed:
      return build_reader_refusal_msg(static_cast<size_t>(outcome.offset), outcome.reason);
    case kInvalid:
      return compose_invalid_error_msg(outcome.schema_pointer(), outcome.keyword, outcome.document_pointer());
    default:
      return outcome.detail ? outcome.detail->note : std::string();
  }
}

Verdict verdict_of(const Outcome& outcome, const char* success_text) {
  return Verdict{outcome.code, message_of(outcome, success_text)};
}

// The layout differs from schema_not_well_formed_msg: a line break stands before "Error" and no
// space follows "):". Code that compares messages cannot swap the two. The reason must not be
// null, as it is appended directly.
std::string build_schema_parse_error_msg(const std::string& schema_source, size_t offset, const char* reason) {
  std::string message("Schema file '");
  message += schema_source;
  message += "' is not well-formed JSON\n Error(offset ";
  message += offset_text(offset);
  message += "):";
  message += reason;
  return message;
}

std::string build_reader_refusal_msg(size_t offset, const char* reason) {
  std::string message("JSON Input is not well-formed JSON. Error(offset ");
  message += offset_text(offset);
  message += "): ";
  message += reason;
  return message;
}

// A null keyword leaves its label in place with nothing after it, so the labels are the same in
// each message.
std::string compose_invalid_error_msg(const std::string& schema_pointer, const char* keyword,
                                      const std::string& document_pointer) {
  std::string message("Invalid schema point: ");
  message += schema_pointer;
  message += "Invalid keyword: ";
  if (keyword) message += keyword;
  message += " Invalid document point: ";
  message += document_pointer;
  return message;
}

// The file pointer serves as a switch: null means the schema was given as text, and the message
// then begins with "JSON Schema" instead of a path.
std::string schema_not_well_formed_msg(const std::string* file, size_t offset, const char* reason) {
  std::string message = file ? "Schema file '" + *file + "'" : std::string("JSON Schema");
  message += " is not well-formed JSON. Error(offset ";
  message += offset_text(offset);
  message += "): ";
  message += reason;
  return message;
}

std::string root_not_pointer_msg(const std::string& ref) {
  return "'ref' is not a JSON Pointer fragment (\"#\" or \"#/...\"): " + ref;
}

std::string root_missing_msg(const std::string& ref) { return "'ref' names no schema in the document: " + ref; }

}  // namespace tarnwick
