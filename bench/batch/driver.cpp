// The engine's own compiled-once loop, without R: the schema is compiled
// once, then every document (one per line of the input) is validated in turn
// on one thread, as a C++ program using the engine directly would.
//
//   batch-driver SCHEMA_FILE NDJSON_FILE [REPS]
//
// Prints "seconds=S valid=V documents=N": S is the fastest of REPS passes
// (default 5) over all documents. Reading the files is not timed.
#include "batch.h"  // from the sources given with -I
#include "../slurp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: batch-driver SCHEMA_FILE NDJSON_FILE [REPS]\n");
    return 2;
  }
  const std::string schema_text = slurp(argv[1]);
  const std::string all = slurp(argv[2]);
  const int reps = argc > 3 ? std::atoi(argv[3]) : 5;
  std::vector<std::string> docs;
  std::istringstream lines(all);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) docs.push_back(line);

  tarnwick::SharedSchema schema(schema_text.data(), schema_text.size(), "#");
  if (schema.state() != tarnwick::SharedSchema::kCompiled) {
    std::fprintf(stderr, "schema does not compile\n");
    return 2;
  }
  double best = 1e300;
  size_t valid = 0;
  for (int r = 0; r < reps; ++r) {
    valid = 0;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < docs.size(); ++i) {
      tarnwick::Outcome outcome = tarnwick::validate_bytes(schema.compiled(), docs[i].data(), docs[i].size(), 0);
      valid += outcome.code == tarnwick::kValid;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < best) best = seconds;
  }
  std::printf("seconds=%.6f valid=%zu documents=%zu\n", best, valid, docs.size());
  return 0;
}
