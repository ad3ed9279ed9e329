// The frozen engine's one exported function: the verdict on a schema text and
// a document text, as the fuzz target writes an outcome ("CODE MESSAGE", or
// "exception: ..." / "library_fault: ..." for what was thrown). Built with
// hidden visibility into its own shared object, so that its specializations
// of rapidjson templates never meet those of the current engine.
//
// `file_streams` 0 reads both texts through StringStream (cut at the first
// NUL, as R hands strings over); 1 reads them through FileStream over an
// in-memory file with the smallest read buffer, as the fuzz target does.
#include "engine.h"  // the frozen copy's (fuzz/oracle/build.sh puts fuzz/oracle/src first)
#include "batch.h"
#include "schema_notices.h"

#include <rapidjson/memorystream.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "oracle.h"

namespace {

template <class SchemaStream, class DocumentStream>
std::string outcome(SchemaStream& schema, const std::string& schema_source, DocumentStream& document) {
  try {
    tarnwick::Verdict verdict =
        tarnwick::validate_streams(schema, schema_source, document, tarnwick::kJsonStringValid);
    return std::to_string(verdict.code) + " " + verdict.message;
  } catch (const tarnwick::library_fault& fault) {
    return std::string("library_fault: ") + fault.what();
  } catch (const std::exception& error) {
    return std::string("exception: ") + error.what();
  }
}

char* malloc_copy(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

std::FILE* memory_file(const std::string& bytes) {
  return bytes.empty() ? std::fopen("/dev/null", "r")
                       : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
}

}  // namespace

extern "C" char* tarnwick_oracle_outcome(const char* schema, size_t schema_size, const char* document,
                                         size_t document_size, int file_streams) {
  const std::string schema_text(schema, schema_size), document_text(document, document_size);
  std::string text;
  if (!file_streams) {
    rapidjson::StringStream schema_stream(schema_text.c_str());
    rapidjson::StringStream document_stream(document_text.c_str());
    text = outcome(schema_stream, schema_text, document_stream);
  } else {
    std::FILE* schema_file = memory_file(schema_text);
    std::FILE* document_file = memory_file(document_text);
    if (schema_file && document_file) {
      char schema_buffer[4], document_buffer[4];
      tarnwick::FileStream schema_reader(schema_file, schema_buffer, sizeof schema_buffer);
      tarnwick::FileStream document_reader(document_file, document_buffer, sizeof document_buffer);
      text = outcome(schema_reader, schema_text, document_reader);
    } else {
      text = "exception: no memory file";
    }
    if (schema_file) std::fclose(schema_file);
    if (document_file) std::fclose(document_file);
  }
  return malloc_copy(text);
}

extern "C" char* tarnwick_oracle_outcome_at(const char* schema, size_t schema_size, const char* ref,
                                            const char* document, size_t document_size) {
  std::string text;
  try {
    tarnwick::SharedSchema shared(schema, schema_size, ref);
    switch (shared.state()) {
      case tarnwick::SharedSchema::kNotWellFormed: text = "schema not well-formed"; break;
      case tarnwick::SharedSchema::kNoSuchSchema: text = "no such schema"; break;
      case tarnwick::SharedSchema::kBadReference: text = "bad reference"; break;
      default: {
        tarnwick::Outcome outcome = tarnwick::validate_bytes(shared.compiled(), document, document_size, 0);
        text = std::to_string(outcome.code) + " " + tarnwick::message_of(outcome, tarnwick::kJsonStringValid);
      }
    }
  } catch (const tarnwick::library_fault& fault) {
    text = std::string("library_fault: ") + fault.what();
  } catch (const std::exception& error) {
    text = std::string("exception: ") + error.what();
  }
  return malloc_copy(text);
}

extern "C" char* tarnwick_oracle_notices(const char* schema, size_t schema_size) {
  std::string out;
  try {
    tarnwick::SchemaTree tree;
    const std::string text(schema, schema_size);
    rapidjson::MemoryStream stream(text.data(), text.size());  // every byte, NULs too
    tarnwick::parse_schema_tree(stream, tree);
    if (!tree.HasParseError()) {
      for (const tarnwick::SchemaNotice& n : tarnwick::schema_notices(tree.document))
        out += n.kind + "\t" + n.pointer + "\t" + n.detail + "\n";
      out += std::string("draft: ") + tarnwick::draft_name(tarnwick::draft_of_root(tree.document));
    }
  } catch (const std::exception& error) {
    out = std::string("exception: ") + error.what();
  }
  return malloc_copy(out);
}
