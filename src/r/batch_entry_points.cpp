// The R boundary of the batch interface: the compiled schema as an external
// pointer, the inputs turned into bytes and paths (in runs, which the workers
// start on as soon as each is handed out), the outcomes turned into the
// columns of a data frame, and the monitor that checks for a user interrupt
// and drives the progress bar. Everything that calls R runs here, on R's
// thread; the workers read only plain arrays filled here and the bytes of
// CHARSXPs that the inputs keep alive, and write only the numbers of the
// rows they validated into columns allocated before they start. The batch
// itself runs in batch.cpp, sources.cpp and ndjson.cpp, which know nothing
// of R.
#include "tarnwick.h"

#include "../batch/batch.h"
#include "schema_options.h"

// Unwind protection for the R allocations made while workers run (the
// package builds without it elsewhere: RCPP_NO_UNWIND_PROTECT).
#include <Rcpp/unwindProtect.h>
#include <Rversion.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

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
double definitions_of(const rapidjson::Value& root, tarnwick::Draft draft) {
  if (!root.IsObject()) return 0;
  double count = 0;
  for (const char* container : {"definitions", "$defs"}) {
    if (container[0] == '$' && draft == tarnwick::kDraft04) continue;
    rapidjson::Value::ConstMemberIterator d = root.FindMember(container);
    if (d != root.MemberEnd() && d->value.IsObject()) count += d->value.MemberCount();
  }
  return count;
}

}  // namespace

// The columns as a data frame of `n` rows, with the compact row names
// R itself gives one.
Rcpp::List as_data_frame(Rcpp::List& df, size_t n) {
  Rcpp::IntegerVector row_names(2);
  row_names[0] = NA_INTEGER;
  row_names[1] = -static_cast<int>(n);
  df.attr("row.names") = row_names;
  df.attr("class") = "data.frame";
  return df;
}

// The notices of a schema tree as a list of three character vectors (kind,
// pointer, detail), one element per notice, and the name of the draft in
// force.
Rcpp::List notices_list(const std::vector<tarnwick::program::Notice>& notices, tarnwick::Draft draft) {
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

Rcpp::List notices_list(const rapidjson::Value& root, tarnwick::program::FormatMode formats) {
  tarnwick::Draft draft = tarnwick::kDraft04;
  const std::vector<tarnwick::program::Notice> notices =
      tarnwick::program::schema_notices(root, &draft, nullptr, tarnwick::program::kDraftOfRoot, nullptr, formats);
  return notices_list(notices, draft);
}

namespace {

// The draft asked for: NULL for the one the root's "$schema" names, else
// its number (4, 6, 7, 2019, 2020), as R checked it.
tarnwick::Draft requested_draft(SEXP draft) {
  if (Rf_isNull(draft)) return tarnwick::program::kDraftOfRoot;
  switch (Rcpp::as<int>(draft)) {
    case 4: return tarnwick::kDraft04;
    case 6: return tarnwick::kDraft06;
    case 7: return tarnwick::kDraft07;
    case 2019: return tarnwick::kDraft2019;
    case 2020: return tarnwick::kDraft2020;
    default: Rcpp::stop("'draft' names no draft the validator implements");
  }
}

// `formats =` as R checked it: NULL by the draft, TRUE every draft, FALSE none.
tarnwick::program::FormatMode format_mode(SEXP formats) {
  if (Rf_isNull(formats)) return tarnwick::program::kFormatsByDraft;
  return Rcpp::as<bool>(formats) ? tarnwick::program::kFormatsAll : tarnwick::program::kFormatsNone;
}

// Parses and compiles the schema (a string or a raw vector) rooted at `ref`.
// The outcome comes back as a list; R raises the errors.
Rcpp::List compile_schema(SEXP source, SEXP ref, SEXP file, SEXP draft, SEXP formats, SEXP refs_uris,
                          SEXP refs_texts, SEXP check) {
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
  const tarnwick::Draft requested = requested_draft(draft);
  std::vector<tarnwick::program::Notice> found;
  const tarnwick::SchemaOptions options = schema_options(refs_uris, refs_texts, check);
  std::unique_ptr<SharedSchema> schema(new SharedSchema(text, length, root, &found, requested, &options,
                                                        format_mode(formats)));
  const char* states[] = {"compiled", "not well-formed", "no such schema", "bad reference", "bad refs", "faulty"};
  Rcpp::RObject message, objects, references, definitions, notices, pointer, refs_fault, faults;
  if (schema->state() == SharedSchema::kBadDocuments) refs_fault = documents_fault_list(schema->documents().fault());
  if (schema->state() == SharedSchema::kFaulty) faults = schema_faults_list(schema->faults());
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
    // A meta-schema of one's own may choose the draft (vocabularies.h).
    const tarnwick::Draft in_force = schema->state() == SharedSchema::kCompiled ? schema->compiled().draft
                                     : requested != tarnwick::program::kDraftOfRoot ? requested
                                                                                   : tarnwick::draft_of_root(document);
    definitions = Rcpp::wrap(definitions_of(document, in_force));
    notices = notices_list(found, in_force);
  }
  const char* state = states[schema->state()];
  if (schema->state() == SharedSchema::kCompiled) {
    pointer = R_MakeExternalPtr(schema.release(), R_NilValue, R_NilValue);
    R_RegisterCFinalizerEx(pointer, finalize_schema, TRUE);
  }
  return Rcpp::List::create(Rcpp::Named("state") = state, Rcpp::Named("message") = message,
                            Rcpp::Named("objects") = objects,
                            Rcpp::Named("references") = references, Rcpp::Named("definitions") = definitions,
                            Rcpp::Named("notices") = notices, Rcpp::Named("pointer") = pointer,
                            Rcpp::Named("refs_fault") = refs_fault, Rcpp::Named("faults") = faults);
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

// The numbers of each row (valid, code, offset) in the columns R will hold.
// Plain arrays once allocated: a worker may fill the rows it validated, with
// no call into R.
struct RowNumbers {
  int* valid;
  int* code;
  double* offset;

  void set(size_t i, const Outcome& outcome) const {
    const bool verdict = outcome.code != tarnwick::kNoVerdict;
    valid[i] = verdict ? outcome.code == tarnwick::kValid : NA_LOGICAL;
    code[i] = verdict ? outcome.code : NA_INTEGER;
    offset[i] = outcome.offset >= 0 ? static_cast<double>(outcome.offset) : NA_REAL;
  }
};

// The columns shared by both result tables. The numbers are allocated first
// and not filled (numbers() fills a row); the strings (add_strings()) start
// with every row valid: the success text as message, NA elsewhere. The
// columns of NA strings are one vector until a row of one of them is set,
// when that column gets a copy of its own; R copies a vector held twice
// before it modifies it, so the sharing never shows.
class ResultColumns {
 public:
  // R may collect garbage here and in add_strings(). Should an allocation
  // fail, what was already allocated is left to the collector.
  explicit ResultColumns(R_xlen_t n) : n_(n), na_(R_NilValue) {
    SEXP holder = PROTECT(Rf_allocVector(VECSXP, kSlots));
    const SEXPTYPE types[kNumbers] = {LGLSXP, INTSXP, REALSXP};
    for (int k = 0; k < kNumbers; ++k) SET_VECTOR_ELT(holder, k, Rf_allocVector(types[k], n));
    holder_ = holder;
    UNPROTECT(1);
    numbers_ = RowNumbers{LOGICAL(VECTOR_ELT(holder, kValid)), INTEGER(VECTOR_ELT(holder, kCode)),
                          REAL(VECTOR_ELT(holder, kOffset))};
  }

  const RowNumbers& numbers() const { return numbers_; }

  void add_strings(const char* success_text) {
    SEXP success = PROTECT(Rf_mkString(success_text));
    SET_VECTOR_ELT(holder_, kSuccess, success);
    SET_VECTOR_ELT(holder_, kMessage, repeated(success, n_));
    UNPROTECT(1);
    na_ = repeated(Rf_ScalarString(NA_STRING), n_);
    SET_VECTOR_ELT(holder_, kNotApplicable, na_);
    for (int k = kSchemaPointer; k <= kDetail; ++k) SET_VECTOR_ELT(holder_, k, na_);
  }

  // The strings of a row that is not valid (its numbers are set apart).
  // `message`: the message of the outcome, when already composed.
  void set_strings(R_xlen_t i, const Outcome& outcome, const std::string* message = nullptr) {
    if (outcome.code == tarnwick::kValid) return;
    SET_STRING_ELT(column(kMessage), i, r_string(message ? *message : message_of(outcome, "")));
    if (outcome.code != tarnwick::kInvalid) return;
    SET_STRING_ELT(writable(kSchemaPointer), i, r_string(outcome.schema_pointer()));
    SET_STRING_ELT(writable(kKeyword), i, keyword_string(outcome.keyword));
    SET_STRING_ELT(writable(kDocumentPointer), i, r_string(outcome.document_pointer()));
  }

  // The detail column (NA in every row until set).
  void set_detail(R_xlen_t i, const std::string& detail) {
    SET_STRING_ELT(writable(kDetail), i, utf8_string(detail));
  }

  // The data frame: `first` (when given) as its first column, then the
  // verdict columns, then `last` (when given), then the detail column.
  Rcpp::List frame(const char* first_name, SEXP first, const char* last_name, SEXP last) {
    std::vector<std::pair<const char*, SEXP> > columns;
    if (first_name) columns.push_back(std::make_pair(first_name, first));
    const char* names[] = {"valid", "code", "message", "schema_pointer", "keyword", "document_pointer", "offset"};
    const int order[] = {kValid, kCode, kMessage, kSchemaPointer, kKeyword, kDocumentPointer, kOffset};
    for (int c = 0; c < 7; ++c) columns.push_back(std::make_pair(names[c], column(order[c])));
    if (last_name) columns.push_back(std::make_pair(last_name, last));
    columns.push_back(std::make_pair("detail", column(kDetail)));
    Rcpp::List df(columns.size());
    Rcpp::CharacterVector labels(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
      df[c] = columns[c].second;
      labels[c] = columns[c].first;
    }
    df.attr("names") = labels;
    return as_data_frame(df, static_cast<size_t>(n_));
  }

 private:
  enum Slot { kValid, kCode, kOffset, kMessage, kSchemaPointer, kKeyword, kDocumentPointer, kDetail,
              kNotApplicable, kSuccess, kSlots };
  static const int kNumbers = 3;

  // `n` copies of the one string of `x`, by R's rep_len(), whose loop
  // inside R costs a third of one of SET_STRING_ELT() calls from here.
  static SEXP repeated(SEXP x, R_xlen_t n) {
    PROTECT(x);
    SEXP call = PROTECT(Rf_lang3(Rf_install("rep_len"), x, Rf_ScalarReal(static_cast<double>(n))));
    SEXP made = Rf_eval(call, R_BaseEnv);
    UNPROTECT(2);
    return made;
  }

  SEXP column(int k) const { return VECTOR_ELT(holder_, k); }
  // Column `k`, its own vector from the first row set on.
  SEXP writable(int k) {
    SEXP c = column(k);
    if (c != na_) return c;
    c = Rf_duplicate(na_);
    SET_VECTOR_ELT(holder_, k, c);
    return c;
  }

  // Keywords are static strings, a few of them in a batch: their CHARSXPs
  // are made once each. A CHARSXP held here is also in the keyword column,
  // which keeps it alive.
  SEXP keyword_string(const char* keyword) {
    for (size_t k = 0; k < keywords_.size(); ++k)
      if (keywords_[k].first == keyword) return keywords_[k].second;
    SEXP made = Rf_mkChar(keyword ? keyword : "");
    keywords_.push_back(std::make_pair(keyword, made));
    return made;
  }

  R_xlen_t n_;
  Rcpp::RObject holder_;  // the columns, the shared NA column and the success text, kept alive
  RowNumbers numbers_;
  SEXP na_;
  std::vector<std::pair<const char*, SEXP> > keywords_;
};

// One input of validate_json as the workers see it: bytes in R's memory and
// their count, both taken on R's thread (CHAR() and LENGTH()) before the
// input is handed to the workers; for a file, the bytes of the path to open.
// Null data for a row decided before the batch (NA, empty path).
struct Input {
  const char* data;
  size_t size;
};

// `x` as a character vector whose elements are in memory for as long as it
// is protected: `x` itself when it is a plain vector, else (ALTREP) a plain
// copy made with STRING_ELT, so that no element is made again, or dropped,
// while the workers read the bytes of an earlier one. On R's thread, before
// any worker starts; R may collect garbage here.
SEXP plain_strings(SEXP x) {
  if (!ALTREP(x)) return x;
  return Rcpp::unwindProtect([&]() -> SEXP {
    const R_xlen_t n = XLENGTH(x);
    SEXP copy = PROTECT(Rf_allocVector(STRSXP, n));
    for (R_xlen_t i = 0; i < n; ++i) SET_STRING_ELT(copy, i, STRING_ELT(x, i));
    UNPROTECT(1);
    return copy;
  });
}

// The outcome of a document that is not valid, with its message and detail
// composed on the worker that validated it.
struct Reported {
  Outcome outcome;
  std::string message;
  std::string detail;
  explicit Reported(Outcome&& o)
      : outcome(std::move(o)), message(message_of(outcome, "")), detail(outcome.detail_text()) {}
};

// The long table of every error (json_errors(), validate_ndjson(errors =
// "all")): one row per error of each outcome in turn, one row for a document
// that is not well-formed or has no verdict. `first` names the column of
// the document's number (`id`, `line`).
class ErrorTable {
 public:
  void add(double number, const Outcome& outcome) {
    if (outcome.code == tarnwick::kValid) return;
    if (outcome.code == tarnwick::kInvalid && !outcome.detail->errors.empty()) {
      for (const tarnwick::ErrorRow& e : outcome.detail->errors)
        rows_.push_back(Row{number, outcome.code, -1, e.keyword, e.keyword ? &e.schema_pointer : nullptr,
                            &e.document_pointer, e.detail});
      return;
    }
    const bool invalid = outcome.code == tarnwick::kInvalid;
    rows_.push_back(Row{number, outcome.code, outcome.offset, invalid ? outcome.keyword : nullptr,
                        invalid ? &outcome.schema_pointer() : nullptr, invalid ? &outcome.document_pointer() : nullptr,
                        outcome.detail_text()});
  }

  Rcpp::List frame(const char* first) const {
    const R_xlen_t n = static_cast<R_xlen_t>(rows_.size());
    Rcpp::NumericVector number(n), offset(n);
    Rcpp::IntegerVector code(n);
    Rcpp::CharacterVector schema_pointer(n), keyword(n), document_pointer(n), detail(n);
    for (R_xlen_t i = 0; i < n; ++i) {
      const Row& r = rows_[static_cast<size_t>(i)];
      number[i] = r.number;
      code[i] = r.code == tarnwick::kNoVerdict ? NA_INTEGER : r.code;
      offset[i] = r.offset >= 0 ? static_cast<double>(r.offset) : NA_REAL;
      SET_STRING_ELT(schema_pointer, i, r.schema_pointer ? r_string(*r.schema_pointer) : NA_STRING);
      SET_STRING_ELT(keyword, i, r.keyword ? Rf_mkChar(r.keyword) : NA_STRING);
      SET_STRING_ELT(document_pointer, i, r.document_pointer ? r_string(*r.document_pointer) : NA_STRING);
      SET_STRING_ELT(detail, i, utf8_string(r.detail));
    }
    Rcpp::List df = Rcpp::List::create(Rcpp::Named(first) = number, Rcpp::Named("schema_pointer") = schema_pointer,
                                       Rcpp::Named("keyword") = keyword,
                                       Rcpp::Named("document_pointer") = document_pointer,
                                       Rcpp::Named("detail") = detail, Rcpp::Named("offset") = offset,
                                       Rcpp::Named("code") = code);
    return as_data_frame(df, n);
  }

 private:
  // The strings are the outcomes', which outlive the table.
  struct Row {
    double number;
    int code;
    int64_t offset;
    const char* keyword;
    const std::string* schema_pointer;
    const std::string* document_pointer;
    std::string detail;
  };
  std::vector<Row> rows_;
};

// Per row, null for a valid document, else its outcome. The slots start null
// without a pass over them on R's thread (calloc hands out zeroed pages,
// touched first by the workers that fill them).
class ReportedRows {
 public:
  explicit ReportedRows(size_t n) : slots_(static_cast<Reported**>(std::calloc(n ? n : 1, sizeof(Reported*)))), n_(n) {
    if (!slots_) throw std::bad_alloc();
  }
  ~ReportedRows() {
    for (size_t i = 0; i < n_; ++i) delete slots_[i];
    std::free(slots_);
  }
  Reported*& operator[](size_t i) { return slots_[i]; }

 private:
  ReportedRows(const ReportedRows&);
  ReportedRows& operator=(const ReportedRows&);
  Reported** slots_;
  size_t n_;
};

// Whether R has marked the string as ASCII, which it does for every string
// of ASCII bytes alone: most texts, which then need no translation.
inline bool marked_ascii(SEXP element) {
#if R_VERSION >= R_Version(4, 5, 0)
  return Rf_charIsASCII(element);
#else
  // No call for it before R 4.5: the mark is bit 6 of the string's levels.
  return (LEVELS(element) & 64) != 0;
#endif
}

// The bytes of each text as UTF-8, as enc2utf8() would make them, taken on
// R's thread: a text marked ASCII, UTF-8 or "bytes" as it is, any other
// through R's own translation, which hands back the text itself when it is
// already UTF-8. A translated text is made a CHARSXP and held here, so that
// its bytes live as long as the batch.
class Utf8Texts {
 public:
  // The element, or its translation. R may raise an error (memory).
  SEXP of(SEXP element, R_xlen_t i, R_xlen_t n) {
    if (marked_ascii(element)) return element;
    const cetype_t encoding = Rf_getCharCE(element);
    if (encoding == CE_UTF8 || encoding == CE_BYTES) return element;
    const void* vmax = vmaxget();
    const char* bytes = Rf_translateCharUTF8(element);
    // Text already in UTF-8 (native in a UTF-8 locale) comes back the same.
    if (bytes == CHAR(element) || std::strcmp(bytes, CHAR(element)) == 0) {
      vmaxset(vmax);
      return element;
    }
    SEXP made = PROTECT(Rf_mkCharCE(bytes, CE_UTF8));
    vmaxset(vmax);
    if (copies_ == R_NilValue) copies_ = Rf_allocVector(STRSXP, n);
    SET_STRING_ELT(copies_, i, made);
    UNPROTECT(1);
    return made;
  }

 private:
  Rcpp::RObject copies_;
};

// How far ahead of the element it reads the preparation asks for the next
// CHARSXPs' headers: the texts lie scattered over R's heap, and each is
// otherwise a cache miss of its own.
const uint64_t kPrefetchDistance = 32;

// The header of a CHARSXP (its type, encoding and length) may straddle two
// cache lines: both are asked for.
inline void prefetch_header(const SEXP* elements, uint64_t i) {
  const char* header = reinterpret_cast<const char*>(elements[i]);
  __builtin_prefetch(header);
  __builtin_prefetch(header + 40);
}

// `max_errors` above 0: every error of every document, as the long table
// of json_errors().
Rcpp::List validate_many(SEXP pointer, SEXP json, SEXP paths, SEXP file, SEXP threads, SEXP progress,
                         SEXP comments, size_t max_errors) {
  const SharedSchema& schema = schema_of(pointer);
  const bool files = Rcpp::as<bool>(file);
  tarnwick::ReadOptions options;
  options.comments = Rcpp::as<bool>(comments);
  options.max_errors = max_errors;
  const R_xlen_t n = XLENGTH(json);
  if (n > INT_MAX) Rcpp::stop("Too many documents for one data frame");
  const size_t count = static_cast<size_t>(n);

  // The inputs, kept in memory (protected) until the batch has ended: every
  // CHARSXP whose bytes a worker reads is an element of one of them, or of
  // `utf8`.
  Rcpp::Shield<SEXP> texts(plain_strings(json));
  Rcpp::Shield<SEXP> targets(files ? plain_strings(paths) : R_NilValue);
  // The table of one row per document (not for the long table of errors):
  // its numbers are allocated here and written by the workers, row by row;
  // its strings are made on R's thread while they work.
  std::unique_ptr<ResultColumns> columns;
  if (!max_errors) {
    Rcpp::unwindProtect([&]() -> SEXP {
      columns.reset(new ResultColumns(n));
      return R_NilValue;
    });
  }
  const RowNumbers* numbers = columns ? &columns->numbers() : nullptr;

  // Neither array is cleared up front: R's thread fills them in runs, and
  // the workers read a run only once the batch runner has published it
  // (CallerWork::prepare).
  std::unique_ptr<Input[]> inputs(new Input[count ? count : 1]);
  std::unique_ptr<Input[]> shown(files ? new Input[count ? count : 1] : nullptr);
  ReportedRows reported(count);
  Utf8Texts utf8;
  Rcpp::RObject file_column;
  const char* success_text = files ? tarnwick::kJsonFileValid : tarnwick::kJsonStringValid;

  tarnwick::CallerWork caller;
  // Plain vectors (above): their elements are read in place, on R's thread.
  const SEXP* elements = STRING_PTR_RO(texts);
  const SEXP* path_elements = files ? STRING_PTR_RO(targets) : nullptr;
  // The bytes of a run of inputs (null for NA). Only R's API and plain
  // stores run inside, so that an R error (memory) unwinds as a C++
  // exception once outside, and the workers are stopped and joined before
  // R carries on.
  auto read_run = [&](uint64_t first, uint64_t last) {
    Rcpp::unwindProtect([&]() -> SEXP {
      for (uint64_t i = first; i < last; ++i) {
        if (i + kPrefetchDistance < count) prefetch_header(files ? path_elements : elements, i + kPrefetchDistance);
        const SEXP element = elements[i];
        Input& in = inputs[i];
        if (element == NA_STRING) {
          in.data = nullptr;
          continue;
        }
        const SEXP bytes = files ? path_elements[i] : utf8.of(element, static_cast<R_xlen_t>(i), n);
        in.data = CHAR(bytes);
        in.size = static_cast<size_t>(LENGTH(bytes));
        if (!files) continue;
        shown[i].data = CHAR(element);
        shown[i].size = static_cast<size_t>(LENGTH(element));
        if (in.size == 0) in.data = nullptr;
      }
      return R_NilValue;
    });
  };
  // The rows decided before the batch: an NA, a file without a path.
  auto decide = [&](uint64_t i) {
    Outcome outcome = Outcome::without_verdict(elements[i] == NA_STRING
                                                   ? (files ? "JSON file is missing (NA)" : "JSON is missing (NA)")
                                                   : "JSON file is not set");
    if (numbers) numbers->set(i, outcome);
    reported[i] = new Reported(std::move(outcome));
  };
  caller.prepare = [&](uint64_t first, uint64_t last) {
    read_run(first, last);
    for (uint64_t i = first; i < last; ++i)
      if (!inputs[i].data) decide(i);
  };
  caller.meanwhile = [&]() {
    Rcpp::unwindProtect([&]() -> SEXP {
      if (columns) columns->add_strings(success_text);
      if (files && !max_errors) {
        SEXP column = PROTECT(Rf_allocVector(STRSXP, n));
        for (R_xlen_t i = 0; i < n; ++i) SET_STRING_ELT(column, i, elements[i]);
        file_column = column;
        UNPROTECT(1);
      }
      return R_NilValue;
    });
  };

  RMonitor monitor(progress);
  const tarnwick::CompiledSchema& compiled = schema.compiled();
  tarnwick::run_batch(
      static_cast<uint64_t>(n), tarnwick::thread_count(requested_threads(threads), n), monitor,
      [&](uint64_t i, tarnwick::Poll& poll) {
        const Input in = inputs[i];
        if (!in.data) return;
        Outcome outcome =
            files ? tarnwick::validate_file(compiled, std::string(in.data, in.size),
                                            std::string(shown[i].data, shown[i].size), &poll, options.comments,
                                            options.max_errors)
                  : tarnwick::validate_bytes(compiled, in.data, in.size, &poll, options);
        if (numbers) numbers->set(i, outcome);
        if (outcome.code != tarnwick::kValid) reported[i] = new Reported(std::move(outcome));
      },
      &caller);
  monitor.raise_if_interrupted();
  monitor.finish(static_cast<uint64_t>(n));

  if (max_errors) {
    ErrorTable table;
    for (R_xlen_t i = 0; i < n; ++i)
      if (reported[i]) table.add(static_cast<double>(i) + 1, reported[i]->outcome);
    return table.frame("id");
  }

  // The strings of the rows that are not valid, and the rows that the hint
  // in R looks at: not well-formed texts, files without a verdict (1-based).
  std::vector<int> suspects;
  for (R_xlen_t i = 0; i < n; ++i) {
    const Reported* row = reported[i];
    if (!row) continue;
    columns->set_strings(i, row->outcome, &row->message);
    if (!row->detail.empty()) columns->set_detail(i, row->detail);
    if (files ? row->outcome.code == tarnwick::kNoVerdict : row->outcome.code == tarnwick::kNotWellFormed)
      suspects.push_back(static_cast<int>(i) + 1);
  }
  Rcpp::List df = files ? columns->frame(0, R_NilValue, "file", file_column) : columns->frame(0, R_NilValue, 0, R_NilValue);
  df.attr("suspects") = Rcpp::IntegerVector(suspects.begin(), suspects.end());
  return df;
}

SEXP validate_ndjson(SEXP pointer, SEXP path, SEXP shown, SEXP threads, SEXP all, SEXP progress, SEXP comments,
                     SEXP max_errors) {
  const size_t limit = static_cast<size_t>(Rcpp::as<double>(max_errors));
  const SharedSchema& schema = schema_of(pointer);
  const std::string file = Rcpp::as<std::string>(path);
  const std::string cannot_access = "Cannot access JSON file:" + Rcpp::as<std::string>(shown);
  tarnwick::ChunkSource source(file);
  // A file that cannot be read is the R side's file error, not a C++ error.
  if (!source.open()) return Rcpp::wrap(cannot_access + (source.directory() ? " (a directory)" : ""));
  tarnwick::NdjsonSummary summary;
  RMonitor monitor(progress);
  tarnwick::validate_ndjson_source(source, schema.compiled(), tarnwick::thread_count(requested_threads(threads), ~0u),
                                   Rcpp::as<bool>(all) && !limit, monitor, summary, Rcpp::as<bool>(comments), limit);
  monitor.raise_if_interrupted();
  monitor.finish(source.position());
  if (summary.read_error)
    return Rcpp::wrap(cannot_access + (source.trailing_bytes() ? tarnwick::ChunkSource::kTrailingBytesNote : ""));

  Rcpp::List df;
  if (limit) {
    ErrorTable table;
    for (size_t b = 0; b < summary.rows.size(); ++b)
      for (size_t k = 0; k < summary.rows[b].size(); ++k)
        table.add(static_cast<double>(summary.rows[b][k].line), summary.rows[b][k].outcome);
    df = table.frame("line");
  } else {
    const R_xlen_t n = static_cast<R_xlen_t>(summary.row_count());
    ResultColumns columns(n);
    columns.add_strings(tarnwick::kJsonStringValid);
    Rcpp::NumericVector line(n);
    R_xlen_t i = 0;
    for (size_t b = 0; b < summary.rows.size(); ++b) {
      for (size_t k = 0; k < summary.rows[b].size(); ++k, ++i) {
        const Outcome& outcome = summary.rows[b][k].outcome;
        line[i] = static_cast<double>(summary.rows[b][k].line);
        columns.numbers().set(static_cast<size_t>(i), outcome);
        columns.set_strings(i, outcome);
        if (outcome.code != tarnwick::kValid) columns.set_detail(i, outcome.detail_text());
      }
      std::vector<tarnwick::LineOutcome>().swap(summary.rows[b]);
    }
    df = columns.frame("line", line, 0, R_NilValue);
  }
  df.attr("lines") = static_cast<double>(summary.lines);
  df.attr("valid_lines") = static_cast<double>(summary.valid);
  df.attr("blank_lines") = static_cast<double>(summary.blank);
  return df;
}

}  // namespace

extern "C" SEXP tarnwick_compile_schema(SEXP source, SEXP ref, SEXP file, SEXP draft, SEXP formats) {
  BEGIN_RCPP
  return compile_schema(source, ref, file, draft, formats, R_NilValue, R_NilValue, Rf_ScalarLogical(FALSE));
  END_RCPP
}

// The same with the other documents references may lead to (uris, texts)
// and the check against the meta-schemas.
extern "C" SEXP tarnwick_compile_schema_with_refs(SEXP source, SEXP ref, SEXP file, SEXP draft, SEXP formats,
                                                  SEXP refs_uris, SEXP refs_texts, SEXP check) {
  BEGIN_RCPP
  return compile_schema(source, ref, file, draft, formats, refs_uris, refs_texts, check);
  END_RCPP
}

extern "C" SEXP tarnwick_validate_many(SEXP pointer, SEXP json, SEXP paths, SEXP file, SEXP threads,
                                       SEXP progress, SEXP comments) {
  BEGIN_RCPP
  return validate_many(pointer, json, paths, file, threads, progress, comments, 0);
  END_RCPP
}

extern "C" SEXP tarnwick_json_errors(SEXP pointer, SEXP json, SEXP paths, SEXP file, SEXP threads, SEXP progress,
                                     SEXP comments, SEXP max_errors) {
  BEGIN_RCPP
  return validate_many(pointer, json, paths, file, threads, progress, comments,
                       static_cast<size_t>(Rcpp::as<double>(max_errors)));
  END_RCPP
}

extern "C" SEXP tarnwick_validate_ndjson(SEXP pointer, SEXP path, SEXP shown, SEXP threads, SEXP all,
                                         SEXP progress, SEXP comments, SEXP max_errors) {
  BEGIN_RCPP
  return validate_ndjson(pointer, path, shown, threads, all, progress, comments, max_errors);
  END_RCPP
}

// What the validator will ignore in one schema text (the internal
// schema_notices()); a text that is not well-formed JSON raises the
// schema-parse message of the operations.
// `formats`: NA reads "format" as the four operations do, otherwise as
// tarnwick_schema(formats =) does.
extern "C" SEXP tarnwick_schema_notices(SEXP schemaSEXP, SEXP formats) {
  BEGIN_RCPP
  std::string schema = as_byte_string(schemaSEXP);
  if (schema.empty()) Rcpp::stop("JSON Schema is empty");
  tarnwick::SchemaTree tree;
  tarnwick::SpanStream stream(schema.data(), schema.size());
  tarnwick::parse_schema(stream, tree);
  if (tree.HasParseError()) Rcpp::stop(tarnwick::schema_parse_failure(std::move(schema), tree).message);
  const bool as_operations = TYPEOF(formats) == LGLSXP && XLENGTH(formats) == 1 && LOGICAL(formats)[0] == NA_LOGICAL;
  return notices_list(tree.document, as_operations ? tarnwick::program::kFormatsIgnored : format_mode(formats));
  END_RCPP
}

extern "C" SEXP tarnwick_schema_alive(SEXP pointer) {
  return Rf_ScalarLogical(TYPEOF(pointer) == EXTPTRSXP && R_ExternalPtrAddr(pointer) != NULL);
}
