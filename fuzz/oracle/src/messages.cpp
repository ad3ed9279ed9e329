// The three messages that explain a failed parse or a failed validation.
#include "engine.h"

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>

namespace tarnwick {

const char* const kNestingErrorText = "Nesting of arrays and objects deeper than 1000 levels.";

namespace {

// Offsets are printed as full unsigned numbers: a file of 2 GB or more must
// not produce a negative offset.
std::string offset_text(size_t offset) { return std::to_string(offset); }

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

// Writes `pointer` in URI fragment form. The library's own StringifyUriFragment
// decodes a UTF-8 sequence at every byte it must escape and reads past the end
// of a token whose last sequence is cut short (member names are not checked
// for valid UTF-8); escaping byte by byte gives the same text for valid UTF-8
// and never leaves the token.
void write_uri_fragment(rapidjson::StringBuffer& buffer, const SchemaValidator::PointerType& pointer) {
  static const char hex[] = "0123456789ABCDEF";
  buffer.Put('#');
  const SchemaValidator::PointerType::Token* tokens = pointer.GetTokens();
  for (size_t i = 0; i < pointer.GetTokenCount(); ++i) {
    buffer.Put('/');
    for (size_t j = 0; j < tokens[i].length; ++j) {
      unsigned char c = static_cast<unsigned char>(tokens[i].name[j]);
      if (c == '~') {
        buffer.Put('~');
        buffer.Put('0');
      } else if (c == '/') {
        buffer.Put('~');
        buffer.Put('1');
      } else if (is_unreserved(c)) {
        buffer.Put(static_cast<char>(c));
      } else {
        buffer.Put('%');
        buffer.Put(hex[c >> 4]);
        buffer.Put(hex[c & 15]);
      }
    }
  }
}

std::string build_schema_parse_error_msg(std::string schema_source, const SchemaTree& tree) {
  std::string message("Schema file '");
  message += schema_source;
  message += "' is not well-formed JSON\n Error(offset ";
  message += offset_text(tree.GetErrorOffset());
  message += "):";
  message += tree.too_deep ? kNestingErrorText
                           : rapidjson::GetParseError_En(tree.number_too_big ? rapidjson::kParseErrorNumberTooBig
                                                                             : tree.GetParseError());
  return message;
}

std::string build_reader_parse_error_msg(const Reader& reader) {
  return build_reader_refusal_msg(reader.GetErrorOffset(), rapidjson::GetParseError_En(reader.GetParseErrorCode()));
}

std::string build_reader_refusal_msg(size_t offset, const char* reason) {
  std::string message("JSON Input is not well-formed JSON. Error(offset ");
  message += offset_text(offset);
  message += "): ";
  message += reason;
  return message;
}

std::string uri_fragment(const SchemaValidator::PointerType& pointer) {
  rapidjson::StringBuffer buffer;
  write_uri_fragment(buffer, pointer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string build_invalid_error_msg(const SchemaValidator& validator) {
  return compose_invalid_error_msg(uri_fragment(validator.GetInvalidSchemaPointer()),
                                   validator.GetInvalidSchemaKeyword(),
                                   uri_fragment(validator.GetInvalidDocumentPointer()));
}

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

}  // namespace tarnwick
