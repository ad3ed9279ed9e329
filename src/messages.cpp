// The three messages that explain a failed parse or a failed validation.
#include "engine.h"

#include <rapidjson/error/en.h>
#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>

namespace tarnwick {

// Shared by the schema message and the input message, so both report excessive depth in the same
// words.
const char* const kNestingErrorText = "Nesting of arrays and objects deeper than 1000 levels.";

namespace {

// Offsets are printed as full unsigned numbers: a file of 2 GB or more must
// not produce a negative offset.
std::string offset_text(size_t offset) { return std::to_string(offset); }

// Appends the pointer as a URI fragment: the root gives "#", and a member named "a b" under it
// gives "#/a%20b".
void append_pointer(std::string& message, rapidjson::StringBuffer& buffer,
                    const SchemaValidator::PointerType& pointer) {
  // The caller passes one buffer for both of its pointers; without this, the second would come out
  // with the first still in front of it.
  buffer.Clear();
  pointer.StringifyUriFragment(buffer);
  message.append(buffer.GetString(), buffer.GetSize());
}

}  // namespace

std::string build_schema_parse_error_msg(std::string schema_source, const SchemaTree& tree) {
  std::string message("Schema file '");
  message += schema_source;
  message += "' is not well-formed JSON\n Error(offset ";
  message += offset_text(tree.GetErrorOffset());
  message += "):";
  // too_deep is tested first, so when it is set the parser's own error code is not consulted.
  message += tree.too_deep ? kNestingErrorText : rapidjson::GetParseError_En(tree.GetParseError());
  return message;
}

std::string build_reader_parse_error_msg(const rapidjson::Reader& reader) {
  std::string message("JSON Input is not well-formed JSON. Error(offset ");
  message += offset_text(reader.GetErrorOffset());
  message += "): ";
  message += rapidjson::GetParseError_En(reader.GetParseErrorCode());
  return message;
}

// The offset comes from the caller instead of a reader, and the wording around it must stay in
// step with build_reader_parse_error_msg().
std::string build_nesting_error_msg(size_t offset) {
  std::string message("JSON Input is not well-formed JSON. Error(offset ");
  message += offset_text(offset);
  message += "): ";
  message += kNestingErrorText;
  return message;
}

std::string build_invalid_error_msg(const SchemaValidator& validator) {
  rapidjson::StringBuffer buffer;
  std::string message("Invalid schema point: ");
  append_pointer(message, buffer, validator.GetInvalidSchemaPointer());
  message += "Invalid keyword: ";
  const char* keyword = validator.GetInvalidSchemaKeyword();
  // Appending a null pointer to a std::string is undefined, so a null keyword leaves this place in
  // the message empty.
  if (keyword) message += keyword;
  message += " Invalid document point: ";
  append_pointer(message, buffer, validator.GetInvalidDocumentPointer());
  return message;
}

}  // namespace tarnwick
