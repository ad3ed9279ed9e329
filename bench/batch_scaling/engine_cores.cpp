// The batch runner without R: the texts of a file of lines validated by
// tarnwick::run_batch on T threads, as validate_json() runs them but with
// no R on any thread. What it shows is what the machine gives this engine:
// how fast one core validates, core by core, and how many of those the
// cores give when all of them run. With TARNWICK_BARE_READER set, each text
// is only parsed, by rapidjson's Reader with a handler that accepts every
// event: what the machine gives a parser that does nothing else.
//   engine_cores SCHEMA LINES THREADS ROUNDS [FIRST_N]
// Prints one line per round: seconds and microseconds per document.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../slurp.h"
#include "batch/batch.h"
#include "rapidjson/memorystream.h"
#include "rapidjson/reader.h"

namespace {

struct GoOn : tarnwick::Monitor {
  bool keep_going(uint64_t) { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: engine_cores SCHEMA LINES THREADS ROUNDS [FIRST_N]\n");
    return 2;
  }
  const std::string schema_text = slurp(argv[1]);
  tarnwick::SharedSchema schema(schema_text.data(), schema_text.size(), "#");
  if (schema.state() != tarnwick::SharedSchema::kCompiled) return 1;
  // Each text in an allocation of its own, as R holds its strings.
  std::vector<std::string> texts;
  std::ifstream lines(argv[2]);
  const size_t most = argc > 5 ? std::strtoul(argv[5], 0, 10) : ~size_t(0);
  for (std::string line; texts.size() < most && std::getline(lines, line);) texts.push_back(line);
  const unsigned threads = static_cast<unsigned>(std::atoi(argv[3]));
  const int rounds = std::atoi(argv[4]);
  const bool bare = std::getenv("TARNWICK_BARE_READER") != 0;
  std::vector<int> codes(texts.size());
  for (int r = 0; r < rounds; ++r) {
    GoOn monitor;
    const auto start = std::chrono::steady_clock::now();
    tarnwick::run_batch(texts.size(), threads, monitor, [&](uint64_t i, tarnwick::Poll& poll) {
      if (bare) {
        rapidjson::Reader reader;
        rapidjson::BaseReaderHandler<> handler;
        rapidjson::MemoryStream stream(texts[i].data(), texts[i].size());
        codes[i] = reader.Parse(stream, handler).IsError() ? 1 : 0;
        return;
      }
      codes[i] = tarnwick::validate_bytes(schema.compiled(), texts[i].data(), texts[i].size(), &poll).code;
    });
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (size_t i = 0; i < codes.size(); ++i)
      if (codes[i] != 0) return 1;  // the workload is all valid
    std::printf("%u %.4f %.4f\n", threads, s, s * 1e6 / static_cast<double>(texts.size()));
  }
  return 0;
}
