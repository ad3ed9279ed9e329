// The engine's side of the differential test: reads cases from standard
// input, one per line, each a JSON array of two strings (the schema text and
// the document text), runs them through the R-free pipeline exactly as the
// text operation does, and writes one line per case:
//   <code>\t<message>     the verdict (line feeds in the message as \n)
//   error\t<what>         the pipeline threw (an R error in the package)
//   bad-input             the line was not an array of two strings
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "engine.h"
// The pipeline over any stream type (validate_streams); sources from before
// it had a header of its own define it in engine.h.
#if __has_include("read_document.h")
#include "read_document.h"
#endif

namespace {

std::string escape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\n') out += "\\n";
    else if (s[i] == '\\') out += "\\\\";
    else out += s[i];
  }
  return out;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    rapidjson::Document input;
    input.Parse(line.c_str(), line.size());
    if (input.HasParseError() || !input.IsArray() || input.Size() != 2 || !input[0].IsString() ||
        !input[1].IsString()) {
      std::cout << "bad-input\n" << std::flush;
      continue;
    }
    const std::string schema(input[0].GetString(), input[0].GetStringLength());
    const std::string document(input[1].GetString(), input[1].GetStringLength());
    try {
      rapidjson::StringStream schema_stream(schema.c_str());
      rapidjson::StringStream document_stream(document.c_str());
      tarnwick::Verdict v =
          tarnwick::validate_streams(schema_stream, schema, document_stream, tarnwick::kJsonStringValid);
      std::cout << v.code << '\t' << escape(v.message) << '\n' << std::flush;
    } catch (const std::exception& e) {
      std::cout << "error\t" << escape(e.what()) << '\n' << std::flush;
    }
  }
  return 0;
}
