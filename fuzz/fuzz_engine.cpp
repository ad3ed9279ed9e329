// libFuzzer target over the R-free validation engine.
//
// One input holds a schema and a document: the bytes before the first NUL are
// the schema text, the bytes after it the document text. An input without a
// NUL is validated against itself (every schema is also a JSON document).
//
// Every input runs the whole pipeline twice:
//   1. both texts through rapidjson::StringStream, as the text operations do;
//   2. both texts through rapidjson::FileReadStream over an in-memory file with
//      the smallest read buffer the stream accepts, as the file operations do,
//      so that every refill boundary is crossed.
// The two verdicts must agree, and each must be well formed: a known status
// code and a message of the shape its composer produces. A mismatch aborts,
// which libFuzzer reports as a crash with the input that caused it.
//
// Exceptions derived from std::exception become ordinary R errors in the
// package, so they are accepted here. With TARNWICK_FUZZ_STRICT=1 in the
// environment a tarnwick::library_fault (a rapidjson assertion that fired) is
// reported as a finding too: a well-formed schema should always compile.
// With TARNWICK_FUZZ_VERBOSE=1 every outcome is printed to stderr.
#include "engine.h"  // from src/ (fuzz/run.sh puts it on the include path)

#include <rapidjson/filereadstream.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kSuccess = tarnwick::kJsonStringValid;

bool flag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

bool strict_mode() {
  static const bool strict = flag("TARNWICK_FUZZ_STRICT");
  return strict;
}

// TARNWICK_FUZZ_VERBOSE=1 prints every exception and verdict (fuzz/triage.py
// uses it to tell leaks after different assertions apart).
bool verbose() {
  static const bool on = flag("TARNWICK_FUZZ_VERBOSE");
  return on;
}

[[noreturn]] void finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "==tarnwick-fuzz== %s\n%s\n", what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The shape every verdict must have, whatever the input.
void check_verdict(const tarnwick::Verdict& verdict, const std::string& schema_source) {
  switch (verdict.code) {
    case tarnwick::kValid:
      if (verdict.message != kSuccess) finding("code 0 without the success text", verdict.message);
      return;
    case tarnwick::kNotWellFormed:
      if (starts_with(verdict.message, "JSON Input is not well-formed JSON. Error(offset ")) return;
      if (starts_with(verdict.message, "Schema file '" + schema_source + "' is not well-formed JSON\n Error(offset "))
        return;
      finding("code 100 with a message of unknown shape", verdict.message);
    case tarnwick::kInvalid: {
      const std::string& m = verdict.message;
      size_t keyword = m.find("Invalid keyword: ");
      size_t document = m.rfind(" Invalid document point: #");
      if (!starts_with(m, "Invalid schema point: #") || keyword == std::string::npos ||
          document == std::string::npos || document < keyword)
        finding("code 200 with a message of unknown shape", m);
      // The keyword comes from the validator; a violation always has one.
      if (keyword + std::strlen("Invalid keyword: ") == document)
        finding("code 200 without a keyword", m);
      return;
    }
    default:
      finding("unknown status code", std::to_string(verdict.code) + ": " + verdict.message);
  }
}

struct Outcome {
  bool threw;
  std::string text;  // the verdict, or the exception's message
  tarnwick::Verdict verdict;
};

template <class SchemaStream, class DocumentStream>
Outcome run(SchemaStream& schema, const std::string& schema_source, DocumentStream& document) {
  Outcome outcome;
  outcome.threw = false;
  outcome.verdict.code = -1;
  try {
    outcome.verdict = tarnwick::validate_streams(schema, schema_source, document, kSuccess);
    check_verdict(outcome.verdict, schema_source);
    outcome.text = std::to_string(outcome.verdict.code) + " " + outcome.verdict.message;
  } catch (const tarnwick::library_fault& fault) {
    if (strict_mode()) finding("library_fault", fault.what());
    outcome.threw = true;
    outcome.text = std::string("library_fault: ") + fault.what();
  } catch (const std::exception& error) {
    outcome.threw = true;
    outcome.text = std::string("exception: ") + error.what();
  }
  if (verbose()) std::fprintf(stderr, "==tarnwick-outcome== %s\n", outcome.text.c_str());
  return outcome;
}

// An in-memory FILE over `bytes`, read back through FileReadStream.
struct MemoryFile {
  std::FILE* file;
  explicit MemoryFile(const std::string& bytes) {
    // fmemopen refuses a size of 0; an empty file is the same as one that is
    // at its end at once.
    file = bytes.empty() ? std::fopen("/dev/null", "r")
                         : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
  }
  ~MemoryFile() {
    if (file) std::fclose(file);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(bytes, '\0', size);
  std::string schema_text, document_text;
  if (nul) {
    size_t split = static_cast<const char*>(nul) - bytes;
    schema_text.assign(bytes, split);
    document_text.assign(bytes + split + 1, size - split - 1);
  } else {
    schema_text.assign(bytes, size);
    document_text = schema_text;
  }

  // The text operations see the strings as R hands them over: cut at the
  // first NUL (StringStream stops there).
  rapidjson::StringStream schema_stream(schema_text.c_str());
  rapidjson::StringStream document_stream(document_text.c_str());
  Outcome text_outcome = run(schema_stream, schema_text, document_stream);

  // The file-backed streams read every byte, NULs included, so they only see
  // the same input when the document holds no further NUL.
  if (document_text.find('\0') != std::string::npos) return 0;

  MemoryFile schema_file(schema_text), document_file(document_text);
  if (!schema_file.file || !document_file.file) return 0;
  char schema_buffer[4], document_buffer[4];  // the smallest buffer FileReadStream accepts
  rapidjson::FileReadStream schema_reader(schema_file.file, schema_buffer, sizeof schema_buffer);
  rapidjson::FileReadStream document_reader(document_file.file, document_buffer, sizeof document_buffer);
  Outcome file_outcome = run(schema_reader, schema_text, document_reader);

  if (text_outcome.text != file_outcome.text)
    finding("text and file streams disagree",
            "text: " + text_outcome.text + "\nfile: " + file_outcome.text);
  return 0;
}
