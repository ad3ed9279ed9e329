// The four validation operations: argument and file tests, opening files,
// running the engine and packing its verdict into the result list.
#include "../engine.h"
#include "tarnwick.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

const size_t kReadBufferSize = 4096;

// A file opened for reading, closed when it goes out of scope or earlier.
class InputFile {
 public:
  explicit InputFile(const std::string& path) : file_(std::fopen(path.c_str(), "r")) {}
  ~InputFile() { close(); }
  bool is_open() const { return file_ != NULL; }
  FILE* get() const { return file_; }
  void close() {
    if (file_) std::fclose(file_);
    file_ = NULL;
  }

 private:
  InputFile(const InputFile&);
  InputFile& operator=(const InputFile&);
  FILE* file_;
};

bool accessible(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

Rcpp::List result_of(tarnwick::Verdict verdict, std::string& schema, std::string& document) {
  return build_return(verdict.code, std::move(verdict.message), std::move(schema), std::move(document));
}

Rcpp::List schema_file_not_opened(std::string& schemafile, std::string& document) {
  REprintf("Schema file '%s' not found\n", schemafile.c_str());
  std::string message = "Schema file '" + schemafile + "' not found\n";
  return build_return(tarnwick::kSchemaFileNotOpened, std::move(message), std::move(schemafile),
                      std::move(document));
}

// Parses the schema file into `tree`, closing it as soon as the parse returns.
// False when the file cannot be opened or reading it fails (a directory, an
// I/O error): what was read is not the schema.
bool parse_schema_file(const std::string& schemafile, tarnwick::SchemaTree& tree) {
  InputFile file(schemafile);
  if (!file.is_open()) return false;
  char buffer[kReadBufferSize];
  tarnwick::FileStream stream(file.get(), buffer, sizeof buffer);
  tarnwick::parse_schema(stream, tree);
  return !stream.read_failed();
}

// Streams the JSON file through `validation`, closing it when the parse returns.
// The file passed the status query already; one that still cannot be opened,
// or whose reading fails, is reported like one that cannot be accessed at all.
void read_json_file(const std::string& jsonfile, tarnwick::Validation& validation,
                    const std::string& cannot_access) {
  InputFile file(jsonfile);
  if (!file.is_open()) Rcpp::stop(cannot_access);
  char buffer[kReadBufferSize];
  tarnwick::FileStream stream(file.get(), buffer, sizeof buffer);
  validation.read(stream);
  if (stream.read_failed()) Rcpp::stop(cannot_access);
}

tarnwick::Verdict judge_json_file(tarnwick::SchemaTree& tree, const std::string& schema_source,
                                  const std::string& jsonfile, const std::string& cannot_access,
                                  const char* success_text) {
  InterruptPoll poll;
  return tarnwick::judge(
      tree, schema_source,
      [&](tarnwick::Validation& v) { read_json_file(jsonfile, v, cannot_access); }, success_text, &poll);
}

tarnwick::Verdict judge_json_text(tarnwick::SchemaTree& tree, const std::string& schema_source,
                                  const std::string& json) {
  InterruptPoll poll;
  return tarnwick::judge(
      tree, schema_source,
      [&json](tarnwick::Validation& v) {
        tarnwick::SpanStream stream(json.data(), json.size());
        v.read(stream);
      },
      tarnwick::kJsonStringValid, &poll);
}

}  // namespace

Rcpp::List validate_json_with_schema(std::string json, std::string schema) {
  if (json.empty()) Rcpp::stop("JSON is empty");
  if (schema.empty()) Rcpp::stop("JSON Schema is empty");
  tarnwick::SchemaTree tree;
  tarnwick::SpanStream schema_stream(schema.data(), schema.size());
  tarnwick::parse_schema(schema_stream, tree);
  return result_of(judge_json_text(tree, schema, json), schema, json);
}

Rcpp::List validate_json_with_schemafile(std::string json, std::string schemafile) {
  if (json.empty()) Rcpp::stop("JSON is empty");
  if (schemafile.empty()) Rcpp::stop("JSON Schema file is not set");
  if (!accessible(schemafile)) Rcpp::stop("Cannot access JSON Schema file");
  tarnwick::SchemaTree tree;
  if (!parse_schema_file(schemafile, tree)) return schema_file_not_opened(schemafile, json);
  return result_of(judge_json_text(tree, schemafile, json), schemafile, json);
}

Rcpp::List validate_jsonfile_with_schema(std::string jsonfile, std::string schema) {
  if (jsonfile.empty()) Rcpp::stop("JSON file is not set");
  if (schema.empty()) Rcpp::stop("JSON Schema is empty");
  const std::string cannot_access = "Cannot access JSON file:" + jsonfile;
  if (!accessible(jsonfile)) Rcpp::stop(cannot_access);
  tarnwick::SchemaTree tree;
  tarnwick::SpanStream schema_stream(schema.data(), schema.size());
  tarnwick::parse_schema(schema_stream, tree);
  tarnwick::Verdict verdict =
      judge_json_file(tree, schema, jsonfile, cannot_access, tarnwick::kJsonStringValid);
  return result_of(std::move(verdict), schema, jsonfile);
}

Rcpp::List validate_jsonfile_with_schemafile(std::string jsonfile, std::string schemafile) {
  if (jsonfile.empty()) Rcpp::stop("JSON file is not set");
  if (schemafile.empty()) Rcpp::stop("JSON Schema file is not set");
  const std::string cannot_access = "Cannot access JSON file:" + jsonfile;
  if (!accessible(jsonfile)) Rcpp::stop(cannot_access);
  if (!accessible(schemafile)) Rcpp::stop("Cannot access JSON Schema file:" + schemafile);
  tarnwick::SchemaTree tree;
  if (!parse_schema_file(schemafile, tree)) return schema_file_not_opened(schemafile, jsonfile);
  tarnwick::Verdict verdict =
      judge_json_file(tree, schemafile, jsonfile, cannot_access, tarnwick::kJsonFileValid);
  return result_of(std::move(verdict), schemafile, jsonfile);
}
