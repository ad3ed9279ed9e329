// The package's engine without R over one file, as its file operation runs
// it (the schema as text, the document through tarnwick::FileStream with a
// 4096-byte buffer), for the instruction counts of bench/engine_targets.sh.
//
//   engine SCHEMA_FILE DOC_FILE     prints "seconds=S code=C"
//
// Built against one revision's src/ (given with -I): the engine that
// revision's package runs, through validate_streams of engine.h and
// read_document.h (the engine of src/schema/ where the revision has it, the
// compiler and evaluator of src/program/ and src/evaluate/ after the
// switch). A tree without read_document.h is driven through
// evaluate/validate.h.
#if __has_include("read_document.h")
#include "engine.h"
#include "read_document.h"
#else
#define TARNWICK_EVALUATE_ONLY
#include "evaluate/validate.h"
#if __has_include("json/file_stream.h")
#include "json/file_stream.h"
#else
#include "file_stream.h"
#endif
#endif
#include "slurp.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: engine SCHEMA_FILE DOC_FILE\n");
    return 2;
  }
  const std::string schema = slurp(argv[1]);
  std::vector<char> buffer(4096);
  const auto start = std::chrono::steady_clock::now();
  std::FILE* file = open_or_die(argv[2]);
  tarnwick::FileStream doc(file, buffer.data(), buffer.size());
  rapidjson::StringStream schema_stream(schema.c_str());
  int code = -1;
  try {
#ifdef TARNWICK_EVALUATE_ONLY
    code = tarnwick::evaluate::validate_streams(schema_stream, schema, doc, "valid").code;
#else
    code = tarnwick::validate_streams(schema_stream, schema, doc, tarnwick::kJsonFileValid).code;
#endif
  } catch (const std::exception& e) {
    std::fprintf(stderr, "exception: %s\n", e.what());
    return 3;
  }
  std::fclose(file);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds=%.9f code=%d\n", seconds, code);
  return 0;
}
