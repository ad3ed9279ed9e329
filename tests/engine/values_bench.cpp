// Instructions per value of the engine, warm: each line of a file of JSON
// documents (one a line) is validated by one Validation (evaluator, guard
// and Reader), reused from one document to the next, as a worker thread
// would. Under
//   valgrind --tool=callgrind --toggle-collect='validate_lines*' values_bench SCHEMA LINES
// the instructions of validate_lines, divided by the values it prints, are
// the cost of a value (the parse included).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine.h"
#include "read_document.h"

namespace {

struct ValueCounter : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ValueCounter> {
  uint64_t values = 0;
  bool Default() { return true; }
  bool Null() { return ++values; }
  bool Bool(bool) { return ++values; }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return ++values; }
  bool String(const char*, rapidjson::SizeType, bool) { return ++values; }
  bool Key(const char*, rapidjson::SizeType, bool) { return true; }
  bool StartObject() { return ++values; }
  bool StartArray() { return ++values; }
};

__attribute__((noinline)) size_t validate_lines(tarnwick::Validation& validation,
                                                const std::vector<std::string>& lines, size_t max_errors) {
  size_t valid = 0;
  for (const std::string& line : lines) {
    validation.start(nullptr, max_errors);
    rapidjson::StringStream stream(line.c_str());
    validation.read_stream(stream);
    if (validation.outcome().code == tarnwick::kValid) ++valid;
  }
  return valid;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: values_bench SCHEMA LINES [MAX_ERRORS]\n";
    return 2;
  }
  std::ifstream schema_file(argv[1]);
  std::stringstream schema_text;
  schema_text << schema_file.rdbuf();
  const std::string schema = schema_text.str();
  std::vector<std::string> lines;
  std::ifstream lines_file(argv[2]);
  for (std::string line; std::getline(lines_file, line);)
    if (!line.empty()) lines.push_back(line);

  rapidjson::StringStream schema_stream(schema.c_str());
  tarnwick::SchemaTree tree;
  tarnwick::parse_schema_tree(schema_stream, tree);
  if (tree.HasParseError()) {
    std::cerr << "the schema does not parse\n";
    return 2;
  }
  std::unique_ptr<tarnwick::CompiledSchema> compiled = tarnwick::compile_schema(tree.document);
  tarnwick::Validation validation(*compiled);

  uint64_t values = 0;
  for (const std::string& line : lines) {
    ValueCounter counter;
    rapidjson::Reader reader;
    rapidjson::StringStream stream(line.c_str());
    reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, counter);
    values += counter.values;
  }
  // A third argument: the all-errors mode, up to that many errors.
  const size_t max_errors = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 0;
  const size_t valid = validate_lines(validation, lines, max_errors);
  std::printf("%zu documents, %zu valid, %llu values\n", lines.size(), valid, static_cast<unsigned long long>(values));
  return 0;
}
