// Compares the package's pattern matcher with node's verdicts (cases.js):
// every pattern is compiled as the schema compiler compiles it, and searched
// in every string. Prints each disagreement and a summary line, and exits 1
// when fewer than MIN_PERCENT of the patterns agree on every string.
//
//   compare CASES.json [MIN_PERCENT]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine.h"

int main(int argc, char** argv) {
  if (argc < 2) { std::fprintf(stderr, "usage: compare CASES.json [MIN_PERCENT]\n"); return 2; }
  const double min_percent = argc > 2 ? std::atof(argv[2]) : 99.0;
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  rapidjson::Document cases;
  cases.Parse(text.str().c_str());
  if (cases.HasParseError() || !cases.IsArray()) { std::fprintf(stderr, "cannot read %s\n", argv[1]); return 2; }
  unsigned patterns = 0, agreeing = 0, strings = 0;
  for (rapidjson::Value::ConstValueIterator c = cases.Begin(); c != cases.End(); ++c) {
    const rapidjson::Value& p = (*c)["pattern"];
    const bool node_valid = (*c)["valid"].GetBool();
    std::unique_ptr<tarnwick::Pattern> pattern(tarnwick::Pattern::compile(p.GetString(), p.GetStringLength()));
    patterns++;
    bool agree = true;
    if (!pattern || !node_valid) {
      agree = !pattern && !node_valid;
      if (!agree)
        std::printf("DISAGREE %s: node %s, tarnwick %s\n", p.GetString(), node_valid ? "compiles" : "refuses",
                    pattern ? "compiles" : "ignores");
    } else {
      const char* grammar = (*c)["grammar"].GetString();
      const rapidjson::Value& s = (*c)["strings"];
      const rapidjson::Value& v = (*c)["verdicts"];
      for (rapidjson::SizeType i = 0; i < s.Size(); i++) {
        strings++;
        bool ours;
        try {
          ours = pattern->search(s[i].GetString(), s[i].GetStringLength());
        } catch (const std::exception& e) {
          std::printf("DISAGREE %s on \"%s\": %s\n", p.GetString(), s[i].GetString(), e.what());
          agree = false;
          continue;
        }
        if (ours != v[i].GetBool()) {
          std::printf("DISAGREE %s on \"%s\": node (%s grammar) %d, tarnwick %d\n", p.GetString(),
                      s[i].GetString(), grammar, v[i].GetBool(), ours);
          agree = false;
        }
      }
    }
    if (agree) agreeing++;
  }
  const double percent = patterns ? 100.0 * agreeing / patterns : 0;
  std::printf("%u of %u patterns (%.1f%%) agree with node on all of %u strings\n", agreeing, patterns, percent,
              strings);
  return percent >= min_percent ? 0 : 1;
}
