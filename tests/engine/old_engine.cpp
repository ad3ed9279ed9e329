// The frozen engine (fuzz/oracle/, its own shared object) as the comparison
// harness reaches it: the engine the package ran before its validator of its
// own, kept as the oracle every outcome is held against.
#include <cstdlib>
#include <string>

#include "../../fuzz/oracle/oracle.h"

namespace {

std::string taken(char* text) {
  if (!text) return "exception: out of memory";
  std::string out(text);
  std::free(text);
  return out;
}

}  // namespace

// Read as R hands a string over: up to the first NUL.
std::string old_engine_outcome(const std::string& schema, const std::string& document) {
  return taken(tarnwick_oracle_outcome(schema.c_str(), std::char_traits<char>::length(schema.c_str()),
                                       document.c_str(), std::char_traits<char>::length(document.c_str()), 0));
}

std::string old_engine_outcome_at(const std::string& schema, const std::string& ref, const std::string& document) {
  return taken(tarnwick_oracle_outcome_at(schema.data(), schema.size(), ref.c_str(), document.data(), document.size()));
}

std::string old_engine_notices(const std::string& schema) {
  return taken(tarnwick_oracle_notices(schema.data(), schema.size()));
}
