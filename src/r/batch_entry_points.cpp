// The R boundary of the batch interface: the compiled schema as an external
// pointer, the inputs turned into views and paths before a batch starts, the
// outcomes turned into the columns of a data frame after it has ended, and
// the monitor that checks for a user interrupt and drives the progress bar.
// Everything that touches R runs here, on R's thread; the batch itself runs
// in batch.cpp, sources.cpp and ndjson.cpp, which know nothing of R.
#include "tarnwick.h"

#include "../batch/batch.h"

#include <climits>
#include <cstring>

namespace {

using tarnwick::Outcome;
using tarnwick::SharedSchema;

void finalize_schema(SEXP pointer) {
  SharedSchema* schema = static_cast<SharedSchema*>(R_ExternalPtrAddr(pointer));
  delete schema;
  R_ClearExternalPtr(pointer);
}

const SharedSchema& schema_of(SEXP pointer) {
  if (TYPEOF(pointer) != EXTPTRSXP || !R_ExternalPtrAddr(pointer))
    Rcpp::stop("The compiled schema is not available");
  return *static_cast<const SharedSchema*>(R_ExternalPtrAddr(pointer));
}

SEXP r_string(const std::string& s) { return Rf_mkCharLen(s.data(), static_cast<int>(s.size())); }
SEXP utf8_string(const std::string& s) { return Rf_mkCharLenCE(s.data(), static_cast<int>(s.size()), CE_UTF8); }

// Counts of the schema tree for the print method.
struct TreeCounts {
  double objects, references;
  TreeCounts() : objects(0), references(0) {}
  void walk(const rapidjson::Value& v) {
    if (v.IsObject()) {
      ++objects;
      for (rapidjson::Value::ConstMemberIterator m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        if (m->name == "$ref" && m->value.IsString()) ++references;
        walk(m->value);
      }
    } else if (v.IsArray()) {
      for (rapidjson::SizeType i = 0; i < v.Size(); ++i) walk(v[i]);
    }
  }
};

// The members of the root's "definitions" and, from draft 06 on, "$defs".
double definitions_of(const rapidjson::Value& root) {
  if (!root.IsObject()) return 0;
  double count = 0;
  for (const char* container : {"definitions", "$defs"}) {
    if (container[0] == '$' && tarnwick::draft_of_root(root) == tarnwick::kDraft04) continue;
    rapidjson::Value::ConstMemberIterator d = root.FindMember(container);
    if (d != root.MemberEnd() && d->value.IsObject()) count += d->value.MemberCount();
  }
  return count;
}

}  // namespace

// The notices of a schema tree as a list of three character vectors (kind,
// pointer, detail), one element per notice, and the name of the draft in
// force.
Rcpp::List notices_list(const rapidjson::Value& root, const tarnwick::CompiledSchema* compiled = nullptr) {
  tarnwick::Draft draft = tarnwick::kDraft04;
  const std::vector<tarnwick::program::Notice> notices = tarnwick::program::schema_notices(root, &draft, compiled);
  const R_xlen_t n = static_cast<R_xlen_t>(notices.size());
  Rcpp::CharacterVector kind(n), pointer(n), detail(n);
  for (R_xlen_t i = 0; i < n; ++i) {
    SET_STRING_ELT(kind, i, utf8_string(notices[i].kind));
    SET_STRING_ELT(pointer, i, utf8_string(notices[i].pointer));
    SET_STRING_ELT(detail, i, utf8_string(notices[i].detail));
  }
  return Rcpp::List::create(Rcpp::Named("kind") = kind, Rcpp::Named("pointer") = pointer,
                            Rcpp::Named("detail") = detail, Rcpp::Named("draft") = tarnwick::draft_name(draft));
}

namespace {

// Parses and compiles the schema (a string or a raw vector) rooted at `ref`.
// The outcome comes back as a list; R raises the errors.
Rcpp::List compile_schema(SEXP source, SEXP ref, SEXP file) {
  const char* text;
  size_t length;
  if (TYPEOF(source) == RAWSXP) {
    text = reinterpret_cast<const char*>(RAW(source));
    length = static_cast<size_t>(XLENGTH(source));
  } else if (TYPEOF(source) == STRSXP && XLENGTH(source) == 1 && STRING_ELT(source, 0) != NA_STRING) {
    text = CHAR(STRING_ELT(source, 0));
    length = static_cast<size_t>(LENGTH(STRING_ELT(source, 0)));
  } else {
    Rcpp::stop("The schema must be one string");
  }
  std::string root = Rcpp::as<std::string>(ref);
  std::unique_ptr<SharedSchema> schema(new SharedSchema(text, length, root));
  const char* states[] = {"compiled", "not well-formed", "no such schema", "bad reference"};
  Rcpp::RObject message, objects, references, definitions, notices, pointer;
  if (schema->state() != SharedSchema::kCompiled) {
    const std::string shown = Rf_isNull(file) ? std::string() : Rcpp::as<std::string>(file);
    message = Rcpp::wrap(schema->failure(Rf_isNull(file) ? nullptr : &shown));
  }
  if (schema->state() != SharedSchema::kNotWellFormed) {
    const rapidjson::Value& document = schema->tree().document;
    TreeCounts counts;
    counts.walk(document);
    objects = Rcpp::wrap(counts.objects);
    references = Rcpp::wrap(counts.references);
    definitions = Rcpp::wrap(definitions_of(document));
    notices = notices_list(document, schema->state() == SharedSchema::kCompiled ? &schema->compiled() : nullptr);
  }
  const char* state = states[schema->state()];
  if (schema->state() == SharedSchema::kCompiled) {
    pointer = R_MakeExternalPtr(schema.release(), R_NilValue, R_NilValue);
    R_RegisterCFinalizerEx(pointer, finalize_schema, TRUE);
  }
  return Rcpp::List::create(Rcpp::Named("state") = state, Rcpp::Named("message") = message,
                            Rcpp::Named("objects") = objects,
                            Rcpp::Named("references") = references, Rcpp::Named("definitions") = definitions,
                            Rcpp::Named("notices") = notices, Rcpp::Named("pointer") = pointer);
}

void check_interrupt(void*) { R_CheckUserInterrupt(); }

// Runs on R's thread between waits: a pending interrupt stops the batch (it
// is raised again once every thread has been joined), and the progress
// function, when there is one, is told how far the batch has come.
class RMonitor : public tarnwick::Monitor {
 public:
  explicit RMonitor(SEXP progress) : progress_(progress), interrupted_(false), reported_(false) {}
  bool keep_going(uint64_t done) {
    if (!R_ToplevelExec(check_interrupt, NULL)) {
      interrupted_ = true;
      return false;
    }
    // The progress function lets errors of its own pass silently, so a call
    // of it fails only when an interrupt lands inside it.
    if (!report(done)) {
      interrupted_ = true;
      return false;
    }
    return true;
  }
  // Brings a progress bar that was shown to its end.
  void finish(uint64_t total) {
    if (reported_) report(total);
  }
  // Hands R the interrupt that stopped the batch.
  void raise_if_interrupted() const {
    if (interrupted_) throw Rcpp::internal::InterruptedException();
  }

 private:
  // False when the call was interrupted.
  bool report(uint64_t done) {
    if (progress_ == R_NilValue) return true;
    SEXP call = PROTECT(Rf_lang2(progress_, Rf_ScalarReal(static_cast<double>(done))));
    int failed = 0;
    R_tryEvalSilent(call, R_GlobalEnv, &failed);
    UNPROTECT(1);
    reported_ = true;
    if (failed) progress_ = R_NilValue;
    return !failed;
  }

  SEXP progress_;
  bool interrupted_;
  bool reported_;
};

unsigned requested_threads(SEXP threads) {
  const double n = Rcpp::as<double>(threads);
  return n >= 1 && n < 1e6 ? static_cast<unsigned>(n) : 0;
}

// The columns shared by both result tables, filled row by row.
class ResultColumns {
 public:
  ResultColumns(R_xlen_t n, const char* success_text)
      : valid_(n), code_(n), message_(n), schema_pointer_(n), keyword_(n), document_pointer_(n), offset_(n),
        success_(Rf_mkChar(success_text)) {}

  void set(R_xlen_t i, const Outcome& outcome) {
    const bool verdict = outcome.code != tarnwick::kNoVerdict;
    valid_[i] = verdict ? outcome.code == tarnwick::kValid : NA_LOGICAL;
    code_[i] = verdict ? outcome.code : NA_INTEGER;
    offset_[i] = outcome.offset >= 0 ? static_cast<double>(outcome.offset) : NA_REAL;
    SET_STRING_ELT(message_, i,
                   outcome.code == tarnwick::kValid ? static_cast<SEXP>(success_) : r_string(message_of(outcome, "")));
    const bool invalid = outcome.code == tarnwick::kInvalid;
    SET_STRING_ELT(schema_pointer_, i, invalid ? r_string(outcome.schema_pointer()) : NA_STRING);
    SET_STRING_ELT(keyword_, i, invalid ? Rf_mkChar(outcome.keyword ? outcome.keyword : "") : NA_STRING);
    SET_STRING_ELT(document_pointer_, i, invalid ? r_string(outcome.document_pointer()) : NA_STRING);
  }

  // The data frame: `first` (when given) as its first column, then the
  // verdict columns, then `last` (when given).
  Rcpp::List frame(R_xlen_t n, const char* first_name, SEXP first, const char* last_name, SEXP last) {
    std::vector<std::pair<const char*, SEXP> > columns;
    if (first_name) columns.push_back(std::make_pair(first_name, first));
    columns.push_back(std::make_pair("valid", static_cast<SEXP>(valid_)));
    columns.push_back(std::make_pair("code", static_cast<SEXP>(code_)));
    columns.push_back(std::make_pair("message", static_cast<SEXP>(message_)));
    columns.push_back(std::make_pair("schema_pointer", static_cast<SEXP>(schema_pointer_)));
    columns.push_back(std::make_pair("keyword", static_cast<SEXP>(keyword_)));
    columns.push_back(std::make_pair("document_pointer", static_cast<SEXP>(document_pointer_)));
    columns.push_back(std::make_pair("offset", static_cast<SEXP>(offset_)));
    if (last_name) columns.push_back(std::make_pair(last_name, last));
    Rcpp::List df(columns.size());
    Rcpp::CharacterVector names(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
      df[c] = columns[c].second;
      names[c] = columns[c].first;
    }
    df.attr("names") = names;
    Rcpp::IntegerVector row_names(2);
    row_names[0] = NA_INTEGER;
    row_names[1] = -static_cast<int>(n);
    df.attr("row.names") = row_names;
    df.attr("class") = "data.frame";
    return df;
  }

 private:
  Rcpp::LogicalVector valid_;
  Rcpp::IntegerVector code_;
  Rcpp::CharacterVector message_;
  Rcpp::CharacterVector schema_pointer_, keyword_, document_pointer_;
  Rcpp::NumericVector offset_;
  Rcpp::RObject success_;
};

// One input of validate_json as the workers see it: bytes in R's memory
// (for a path, its bytes: the path itself is in `paths`), or a row decided
// before the batch (NA, empty path).
struct Input {
  const char* data;
  size_t size;
  bool decided;
};

Rcpp::List validate_many(SEXP pointer, SEXP json, SEXP paths, SEXP file, SEXP threads, SEXP progress,
                         SEXP comments) {
  const SharedSchema& schema = schema_of(pointer);
  const bool files = Rcpp::as<bool>(file);
  tarnwick::ReadOptions options;
  options.comments = Rcpp::as<bool>(comments);
  const R_xlen_t n = XLENGTH(json);
  if (n > INT_MAX) Rcpp::stop("Too many documents for one data frame");

  std::vector<Input> inputs(static_cast<size_t>(n));
  std::vector<Outcome> outcomes(static_cast<size_t>(n));
  for (R_xlen_t i = 0; i < n; ++i) {
    Input& in = inputs[i];
    SEXP element = STRING_ELT(json, i);
    in.decided = element == NA_STRING;
    if (in.decided) {
      outcomes[i] = Outcome::without_verdict(files ? "JSON file is missing (NA)" : "JSON is missing (NA)");
    } else if (files) {
      in.data = CHAR(STRING_ELT(paths, i));
      in.size = static_cast<size_t>(LENGTH(STRING_ELT(paths, i)));
      if (in.size == 0) {
        in.decided = true;
        outcomes[i] = Outcome::without_verdict("JSON file is not set");
      }
    } else {
      in.data = CHAR(element);
      in.size = static_cast<size_t>(LENGTH(element));
    }
  }
  // The paths as given, for the messages.
  std::vector<std::string> shown;
  if (files) {
    shown.resize(static_cast<size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i)
      if (!inputs[i].decided) shown[i] = CHAR(STRING_ELT(json, i));
  }

  RMonitor monitor(progress);
  const tarnwick::CompiledSchema& compiled = schema.compiled();
  tarnwick::run_batch(static_cast<uint64_t>(n), tarnwick::thread_count(requested_threads(threads), n), monitor,
                      [&](uint64_t i, tarnwick::Poll& poll) {
                        const Input& in = inputs[i];
                        if (in.decided) return;
                        outcomes[i] = files ? tarnwick::validate_file(compiled, std::string(in.data, in.size), shown[i], &poll,
                                                                      options.comments)
                                            : tarnwick::validate_bytes(compiled, in.data, in.size, &poll, options);
                      });
  monitor.raise_if_interrupted();
  monitor.finish(static_cast<uint64_t>(n));

  ResultColumns columns(n, files ? tarnwick::kJsonFileValid : tarnwick::kJsonStringValid);
  for (R_xlen_t i = 0; i < n; ++i) columns.set(i, outcomes[i]);
  std::vector<Outcome>().swap(outcomes);
  if (!files) return columns.frame(n, 0, R_NilValue, 0, R_NilValue);
  Rcpp::CharacterVector file_column(n);
  for (R_xlen_t i = 0; i < n; ++i) SET_STRING_ELT(file_column, i, STRING_ELT(json, i));
  return columns.frame(n, 0, R_NilValue, "file", file_column);
}

SEXP validate_ndjson(SEXP pointer, SEXP path, SEXP shown, SEXP threads, SEXP all, SEXP progress, SEXP comments) {
  const SharedSchema& schema = schema_of(pointer);
  const std::string file = Rcpp::as<std::string>(path);
  const std::string cannot_access = "Cannot access JSON file:" + Rcpp::as<std::string>(shown);
  tarnwick::ChunkSource source(file);
  // A file that cannot be read is the R side's file error, not a C++ error.
  if (!source.open()) return Rcpp::wrap(cannot_access + (source.directory() ? " (a directory)" : ""));
  tarnwick::NdjsonSummary summary;
  RMonitor monitor(progress);
  tarnwick::validate_ndjson_source(source, schema.compiled(), tarnwick::thread_count(requested_threads(threads), ~0u),
                                   Rcpp::as<bool>(all), monitor, summary, Rcpp::as<bool>(comments));
  monitor.raise_if_interrupted();
  monitor.finish(source.position());
  if (summary.read_error)
    return Rcpp::wrap(cannot_access + (source.trailing_bytes() ? tarnwick::ChunkSource::kTrailingBytesNote : ""));

  const R_xlen_t n = static_cast<R_xlen_t>(summary.row_count());
  ResultColumns columns(n, tarnwick::kJsonStringValid);
  Rcpp::NumericVector line(n);
  R_xlen_t i = 0;
  for (size_t b = 0; b < summary.rows.size(); ++b) {
    for (size_t k = 0; k < summary.rows[b].size(); ++k, ++i) {
      line[i] = static_cast<double>(summary.rows[b][k].line);
      columns.set(i, summary.rows[b][k].outcome);
    }
    std::vector<tarnwick::LineOutcome>().swap(summary.rows[b]);
  }
  Rcpp::List df = columns.frame(n, "line", line, 0, R_NilValue);
  df.attr("lines") = static_cast<double>(summary.lines);
  df.attr("valid_lines") = static_cast<double>(summary.valid);
  df.attr("blank_lines") = static_cast<double>(summary.blank);
  return df;
}

}  // namespace

extern "C" SEXP tarnwick_compile_schema(SEXP source, SEXP ref, SEXP file) {
  BEGIN_RCPP
  return compile_schema(source, ref, file);
  END_RCPP
}

extern "C" SEXP tarnwick_validate_many(SEXP pointer, SEXP json, SEXP paths, SEXP file, SEXP threads,
                                       SEXP progress, SEXP comments) {
  BEGIN_RCPP
  return validate_many(pointer, json, paths, file, threads, progress, comments);
  END_RCPP
}

extern "C" SEXP tarnwick_validate_ndjson(SEXP pointer, SEXP path, SEXP shown, SEXP threads, SEXP all,
                                         SEXP progress, SEXP comments) {
  BEGIN_RCPP
  return validate_ndjson(pointer, path, shown, threads, all, progress, comments);
  END_RCPP
}

// What the validator will ignore in one schema text (the internal
// schema_notices()); a text that is not well-formed JSON raises the
// schema-parse message of the operations.
extern "C" SEXP tarnwick_schema_notices(SEXP schemaSEXP) {
  BEGIN_RCPP
  std::string schema = as_byte_string(schemaSEXP);
  if (schema.empty()) Rcpp::stop("JSON Schema is empty");
  tarnwick::SchemaTree tree;
  tarnwick::SpanStream stream(schema.data(), schema.size());
  tarnwick::parse_schema(stream, tree);
  if (tree.HasParseError()) Rcpp::stop(tarnwick::schema_parse_failure(std::move(schema), tree).message);
  return notices_list(tree.document);
  END_RCPP
}

extern "C" SEXP tarnwick_schema_alive(SEXP pointer) {
  return Rf_ScalarLogical(TYPEOF(pointer) == EXTPTRSXP && R_ExternalPtrAddr(pointer) != NULL);
}
