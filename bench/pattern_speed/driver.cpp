// The pattern-speed workload on tarnwick::Pattern (bench/pattern_speed.sh).
//
//   driver search WORKLOAD.json REPS   pattern,class,matches,ns_per_string
//   driver compile PATTERNS.json REPS  the median time to compile every
//                                      pattern of the array, in ms
//
// search: every pattern compiled, one untimed pass over its strings, then the
// median of REPS timed passes, in ns per string.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine.h"
#include "rapidjson/writer.h"

namespace {

typedef std::chrono::steady_clock Clock;

// Parse copies the strings into the document's own allocator, so the result stays usable after the
// text buffer is gone. A parse error or a root that is not an array ends the program with status
// 2, so callers iterate without checking.
rapidjson::Document read_json(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  rapidjson::Document d;
  d.Parse(text.str().c_str(), text.str().size());
  if (d.HasParseError() || !d.IsArray()) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(2);
  }
  return d;
}

// Takes its own copy because sorting reorders it, and needs at least one value. Nine times give
// index 4, the middle one; four give index 2, the upper of the two middle ones.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The count gives search() something to compare between passes and keeps the result of each search
// in use.
unsigned pass(const tarnwick::Pattern& p, const rapidjson::Value& strings) {
  unsigned matches = 0;
  for (rapidjson::SizeType i = 0; i < strings.Size(); i++)
    if (p.search(strings[i].GetString(), strings[i].GetStringLength())) matches++;
  return matches;
}

int search(const char* path, int reps) {
  rapidjson::Document workload = read_json(path);
  std::printf("pattern,class,matches,ns_per_string\n");
  rapidjson::StringBuffer quoted;
  for (rapidjson::Value::ConstValueIterator w = workload.Begin(); w != workload.End(); ++w) {
    const rapidjson::Value& text = (*w)["pattern"];
    const rapidjson::Value& strings = (*w)["strings"];
    std::unique_ptr<tarnwick::Pattern> p(tarnwick::Pattern::compile(text.GetString(), text.GetStringLength()));
    if (!p) {
      std::fprintf(stderr, "does not compile: %s\n", text.GetString());
      return 1;
    }
    // The untimed pass also sets the count that each timed pass must reproduce.
    const unsigned matches = pass(*p, strings);
    std::vector<double> times;
    for (int r = 0; r < reps; r++) {
      Clock::time_point t0 = Clock::now();
      if (pass(*p, strings) != matches) return 1;
      // The time of a whole pass is shared out over its strings: 50000 ns over 1000 strings is
      // recorded as 50.
      times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / strings.Size());
    }
    // The buffer is reused for each pattern; without clearing, a row would begin with the patterns
    // before it.
    quoted.Clear();
    rapidjson::Writer<rapidjson::StringBuffer> writer(quoted);
    // Writes the pattern as a JSON string, quoted and escaped, so a line break inside it cannot
    // split the row: \d is printed as "\\d".
    text.Accept(writer);
    std::printf("%s,%s,%u,%.1f\n", quoted.GetString(), (*w)["class"].GetString(), matches, median(times));
  }
  return 0;
}

int compile(const char* path, int reps) {
  rapidjson::Document patterns = read_json(path);
  std::vector<double> times;
  for (int r = 0; r < reps; r++) {
    // Made anew in each repetition and destroyed only after the time is recorded, so freeing the
    // patterns is not timed, while growing the vector is.
    std::vector<std::unique_ptr<tarnwick::Pattern> > compiled;
    Clock::time_point t0 = Clock::now();
    for (rapidjson::Value::ConstValueIterator p = patterns.Begin(); p != patterns.End(); ++p)
      compiled.emplace_back(tarnwick::Pattern::compile(p->GetString(), p->GetStringLength()));
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::printf("%u patterns compiled in %.3f ms\n", patterns.Size(), median(times));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: driver search|compile FILE [REPS]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int reps = argc > 3 ? std::atoi(argv[3]) : 9;
  if (mode == "search") return search(argv[2], reps);
  if (mode == "compile") return compile(argv[2], reps);
  std::fprintf(stderr, "unknown mode %s\n", argv[1]);
  return 2;
}
