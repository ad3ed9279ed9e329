// Validates one document ROUNDS times against a schema compiled with
// formats asserted or not, through the engine without R, and checks that
// the document is valid.
//
//   driver SCHEMA DOC on|off ROUNDS
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "batch/batch.h"

namespace {

std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: driver SCHEMA DOC on|off ROUNDS\n");
    return 2;
  }
  const std::string schema_text = slurp(argv[1]), doc = slurp(argv[2]);
  const bool on = std::strcmp(argv[3], "on") == 0;
  const int rounds = std::atoi(argv[4]);
  tarnwick::SharedSchema schema(schema_text.data(), schema_text.size(), "#", nullptr, tarnwick::program::kDraftOfRoot, nullptr,
                                on ? tarnwick::program::kFormatsAll : tarnwick::program::kFormatsNone);
  if (schema.state() != tarnwick::SharedSchema::kCompiled) return 3;
  for (int r = 0; r < rounds; ++r) {
    const tarnwick::Outcome outcome = tarnwick::validate_bytes(schema.compiled(), doc.data(), doc.size(), nullptr);
    if (outcome.code != tarnwick::kValid) {
      std::fprintf(stderr, "the document is not valid\n");
      return 1;
    }
  }
  return 0;
}
