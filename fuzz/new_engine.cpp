// The new engine (src/program/, src/evaluate/) as the fuzz target reaches it:
// the outcome of one validation written as check_oracle compares outcomes
// ("CODE MESSAGE", or "exception: ..." / "library_fault: ..."). In a
// translation unit of its own, away from rapidjson's schema classes.
#include <cstdio>
#include <string>

#include "evaluate/validate.h"
#include "file_stream.h"

namespace {

template <class SchemaStream, class DocumentStream>
std::string outcome(SchemaStream& schema, const std::string& schema_source, DocumentStream& document) {
  try {
    tarnwick::verdict::Outcome o = tarnwick::evaluate::validate_streams(
        schema, schema_source, document, "JSON string is valid with respect to Schema");
    return std::to_string(o.code) + " " + o.message;
  } catch (const tarnwick::library_fault& fault) {
    return std::string("library_fault: ") + fault.what();
  } catch (const std::exception& error) {
    return std::string("exception: ") + error.what();
  }
}

std::FILE* memory_file(const std::string& bytes) {
  return bytes.empty() ? std::fopen("/dev/null", "r")
                       : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
}

}  // namespace

std::string new_engine_outcome(const std::string& schema_text, const std::string& document_text, int file_streams) {
  if (!file_streams) {
    rapidjson::StringStream schema_stream(schema_text.c_str());
    rapidjson::StringStream document_stream(document_text.c_str());
    return outcome(schema_stream, schema_text, document_stream);
  }
  std::FILE* schema_file = memory_file(schema_text);
  std::FILE* document_file = memory_file(document_text);
  std::string text = "exception: no memory file";
  if (schema_file && document_file) {
    char schema_buffer[4], document_buffer[4];
    tarnwick::FileStream schema_reader(schema_file, schema_buffer, sizeof schema_buffer);
    tarnwick::FileStream document_reader(document_file, document_buffer, sizeof document_buffer);
    text = outcome(schema_reader, schema_text, document_reader);
  }
  if (schema_file) std::fclose(schema_file);
  if (document_file) std::fclose(document_file);
  return text;
}
