// The validator's cost per event, three ways over one 4096-byte
// tarnwick::FileStream of the document:
//
//   events MODE SCHEMA_FILE DOC_FILE
//
//   floor    the bare reader (the engine's parse flags, a handler that
//            accepts every event): the cost of reading alone
//   library  the plain library validator (GenericSchemaValidator over the
//            library's default SchemaDocument) on the same schema; it reads
//            with the library's default flags, since numbers as text would
//            reach it as strings
//   engine   the package's engine, as its file operation runs it
//
// Prints "seconds=S code=C bytes=B", B the bytes of the document read.
//
// The engine specializes the library's regex holder, so the plain library
// cannot share a program with it: built with -DEVENTS_LIBRARY this file is
// the library mode alone, without the engine.
#ifdef EVENTS_LIBRARY
#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/schema.h>
#if __has_include("json/file_stream.h")
#include "json/file_stream.h"
#else
#include "file_stream.h"  // the sources of older revisions
#endif
#else
#include "engine.h"  // from the sources given with -I
// The pipeline over any stream type (validate_streams); sources from before
// it had a header of its own define it in engine.h.
#if __has_include("read_document.h")
#include "read_document.h"
#endif
#endif
#include "slurp.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;


}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: events floor|library|engine SCHEMA_FILE DOC_FILE\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string schema = slurp(argv[2]);
  std::vector<char> buffer(4096);
  FILE* file = open_or_die(argv[3]);
  tarnwick::FileStream doc(file, buffer.data(), buffer.size());
  int code = -1;
  const Clock::time_point start = Clock::now();
#ifdef EVENTS_LIBRARY
  if (mode == "library") {
    rapidjson::Document tree;
    tree.Parse(schema.c_str());
    rapidjson::SchemaDocument compiled(tree);
    rapidjson::SchemaValidator validator(compiled);
    rapidjson::Reader reader;
    reader.Parse(doc, validator);
    code = reader.HasParseError() && reader.GetParseErrorCode() != rapidjson::kParseErrorTermination ? 100
           : validator.IsValid()                                                                       ? 0
                                                                                                       : 200;
  }
#else
  if (mode == "floor") {
    rapidjson::BaseReaderHandler<> handler;
    tarnwick::ReaderAllocator allocator;
    tarnwick::Reader reader(&allocator);
    reader.Parse<tarnwick::kParseFlags>(doc, handler);
    code = reader.HasParseError() ? 100 : 0;
  } else if (mode == "engine") {
    rapidjson::StringStream schema_stream(schema.c_str());
    code = tarnwick::validate_streams(schema_stream, schema, doc, tarnwick::kJsonFileValid).code;
  }
#endif
  else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("seconds=%.6f code=%d bytes=%zu\n", seconds, code, doc.Tell());
  std::fclose(file);
  return 0;
}
