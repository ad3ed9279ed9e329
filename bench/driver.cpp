// The C++ contenders: the package's engine without R, and the bare rapidjson
// reader with a handler that accepts every event (no validation at all).
//
//   driver MODE SCHEMA_FILE DOC_FILE [COUNT] [BUFFER_BYTES]
//
//   engine-file    schema as text, document streamed from its file through the
//                  package's tarnwick::FileStream, as its file operation does
//   engine-text    schema and document as texts in memory (StringStream)
//   engine-phases  engine-file, timing schema parse + compilation apart from
//                  the read of the document
//   engine-loop    COUNT validations of the texts, each parsing and compiling
//                  the schema anew
//   floor-file     reader only, document streamed from its file
//   floor-text     reader only, document text in memory
//
// BUFFER_BYTES (default 4096, the package's) sets the read buffer of the
// file modes. Reading the input files into memory is never timed. Prints one
// line: "seconds=S code=C" (code 0 valid, 100 not well-formed, 200 invalid),
// and for engine-phases "compile=S read=S" too.
#include "engine.h"  // from the sources given with -I
// The pipeline over any stream type (validate_streams); sources from before
// it had a header of its own define it in engine.h.
#if __has_include("read_document.h")
#include "read_document.h"
#endif
#include "slurp.h"

#include <rapidjson/filereadstream.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}



// Keeps the optimiser from dropping work whose result is otherwise unused.
volatile int sink;

int floor_code(const rapidjson::Reader& reader) { return reader.HasParseError() ? 100 : 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: driver MODE SCHEMA_FILE DOC_FILE [COUNT] [BUFFER_BYTES]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string schema = slurp(argv[2]);
  const char* doc_path = argv[3];
  const long count = argc > 4 ? std::atol(argv[4]) : 1;
  const size_t buffer_size = argc > 5 ? static_cast<size_t>(std::atol(argv[5])) : 4096;
  std::vector<char> buffer(buffer_size);
  const char* const success = tarnwick::kJsonStringValid;

  int code = -1;
  double seconds = 0;
  try {
    {
      // One call on tiny inputs before timing, as every contender makes.
      rapidjson::StringStream tiny_schema("{}");
      rapidjson::StringStream tiny_doc("{}");
      sink = tarnwick::validate_streams(tiny_schema, std::string("{}"), tiny_doc, success).code;
    }
    if (mode == "engine-file") {
      Clock::time_point start = Clock::now();
      FILE* file = open_or_die(doc_path);
      tarnwick::FileStream doc(file, buffer.data(), buffer.size());
      rapidjson::StringStream schema_stream(schema.c_str());
      tarnwick::Verdict verdict = tarnwick::validate_streams(schema_stream, schema, doc, success);
      std::fclose(file);
      seconds = since(start);
      code = verdict.code;
    } else if (mode == "engine-phases") {
      Clock::time_point start = Clock::now();
      tarnwick::SchemaTree tree;
      rapidjson::StringStream schema_stream(schema.c_str());
      tarnwick::parse_schema_tree(schema_stream, tree);
      if (tree.HasParseError()) {
        std::fprintf(stderr, "schema does not parse\n");
        return 2;
      }
      std::unique_ptr<tarnwick::CompiledSchema> compiled = tarnwick::compile_schema(tree.document);
      tarnwick::Validation validation(*compiled);
      double compile = since(start);
      Clock::time_point read_start = Clock::now();
      FILE* file = open_or_die(doc_path);
      tarnwick::FileStream doc(file, buffer.data(), buffer.size());
      validation.read(doc);
      std::fclose(file);
      tarnwick::Verdict verdict = validation.verdict(success);
      double read = since(read_start);
      seconds = since(start);
      code = verdict.code;
      std::printf("compile=%.9f read=%.9f ", compile, read);
    } else if (mode == "engine-text" || mode == "engine-loop") {
      const std::string json = slurp(doc_path);
      Clock::time_point start = Clock::now();
      for (long i = 0; i < count; ++i) {
        rapidjson::StringStream schema_stream(schema.c_str());
        rapidjson::StringStream doc(json.c_str());
        tarnwick::Verdict verdict = tarnwick::validate_streams(schema_stream, schema, doc, success);
        code = verdict.code;
        sink = static_cast<int>(verdict.message.size());
      }
      seconds = since(start);
    } else if (mode == "floor-file") {
      Clock::time_point start = Clock::now();
      FILE* file = open_or_die(doc_path);
      rapidjson::FileReadStream doc(file, buffer.data(), buffer.size());
      rapidjson::BaseReaderHandler<> handler;
      rapidjson::Reader reader;
      reader.Parse(doc, handler);
      std::fclose(file);
      seconds = since(start);
      code = floor_code(reader);
    } else if (mode == "floor-text") {
      const std::string json = slurp(doc_path);
      Clock::time_point start = Clock::now();
      rapidjson::StringStream doc(json.c_str());
      rapidjson::BaseReaderHandler<> handler;
      rapidjson::Reader reader;
      reader.Parse(doc, handler);
      seconds = since(start);
      code = floor_code(reader);
    } else {
      std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "exception: %s\n", e.what());
    return 3;
  }
  std::printf("seconds=%.9f code=%d\n", seconds, code);
  return 0;
}
