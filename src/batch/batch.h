// Many documents against one compiled schema, on any number of threads.
// Nothing here knows R: the R boundary (batch_entry_points.cpp) converts the
// inputs into bytes and paths on the calling thread (in runs, see
// CallerWork) and the outcomes into R vectors after the batch has ended.
#ifndef TARNWICK_BATCH_H
#define TARNWICK_BATCH_H

#include "../engine.h"
#include "schema_documents.h"

#include <stdint.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

// What a schema is compiled with besides its text.
struct SchemaOptions {
  std::vector<OtherDocument> documents;
  bool check = false;
};

// A schema parsed and compiled once. After construction nothing in it
// changes, so validations on many threads may share it.
class SharedSchema {
 public:
  enum State { kCompiled, kNotWellFormed, kNoSuchSchema, kBadReference, kBadDocuments, kFaulty };

  // Parses `length` bytes of schema text and compiles them, rooted at `ref`
  // (a JSON Pointer in URI fragment form, "#" for the whole document), by
  // the rules of `draft` (kDraftOfRoot: the one the root's "$schema" names).
  // `notices`, when given, receives the notices of the whole document
  // (program::schema_notices()) unless the text is not well-formed; rooted
  // at "#", they are recorded by the one compile.
  // `options`: the other documents references may lead
  // to, and whether the documents are checked against their meta-schemas
  // first (kBadDocuments, kFaulty when they cannot be used). `formats`: how
  // "format" is read (program::FormatMode).
  SharedSchema(const char* text, size_t length, const std::string& ref,
               std::vector<program::Notice>* notices = nullptr, Draft draft = program::kDraftOfRoot,
               const SchemaOptions* options = nullptr, program::FormatMode formats = program::kFormatsIgnored);
  ~SharedSchema();
  SharedSchema(const SharedSchema&) = delete;
  SharedSchema& operator=(const SharedSchema&) = delete;

  State state() const { return state_; }
  const SchemaTree& tree() const { return tree_; }
  const CompiledSchema& compiled() const { return *compiled_; }
  // Why the schema cannot be used (any state but kCompiled); `file` is the
  // path as given, null for a schema text.
  std::string failure(const std::string* file) const;
  // The documents beside the schema (never null), and the faults of check.
  const SchemaDocuments& documents() const { return *documents_; }
  const std::vector<std::pair<std::string, std::vector<SchemaFault> > >& faults() const { return faults_; }

 private:
  SchemaTree tree_;
  std::unique_ptr<SchemaDocuments> documents_;
  // The faults of each document checked: its URI (empty: the schema) and faults.
  std::vector<std::pair<std::string, std::vector<SchemaFault> > > faults_;
  std::string ref_;
  std::unique_ptr<CompiledSchema> compiled_;
  State state_;
  bool check(const char* text, size_t length, Draft draft, const SchemaOptions& options);
};

// Thrown by a Poll to end a batch early; the batch runner catches it.
class Stopped : public std::exception {
 public:
  const char* what() const throw() { return "validation was stopped"; }
};

// The validation of this thread for `schema`, started with `poll` (and
// `max_errors`, see Validation::start): kept from one document to the next
// while the schema stays the same.
Validation& thread_validation(const CompiledSchema& schema, Poll* poll, size_t max_errors = 0);
// Frees this thread's kept validation, for programs that account for every
// allocation between two calls (the fuzzer's leak check).
void drop_thread_validation();

// How a document is read: whether a UTF-8 byte-order mark at its start is
// skipped (offsets count it; not on a line of an NDJSON file after the first,
// where it is no part of JSON), and whether comments and trailing commas are
// allowed.
struct ReadOptions {
  bool skip_bom = true;
  bool comments = false;
  size_t max_errors = 0;  // above 0: every error, up to that many (the all-errors mode)
};

// One document as bytes in memory (not copied; NUL bytes allowed).
Outcome validate_bytes(const CompiledSchema& schema, const char* data, size_t size, Poll* poll,
                       ReadOptions options = ReadOptions());

// One document read from a file, plain or gzip-compressed. `path` is opened;
// `shown` is the path as the user gave it, for the messages.
Outcome validate_file(const CompiledSchema& schema, const std::string& path, const std::string& shown,
                      Poll* poll, bool comments = false, size_t max_errors = 0);

// Watches a batch from the calling thread.
class Monitor {
 public:
  virtual ~Monitor() {}
  // Called on the calling thread about every kMonitorMilliseconds with the
  // number of items done; false stops the batch.
  virtual bool keep_going(uint64_t done) = 0;
};
const unsigned kMonitorMilliseconds = 100;

// The threads to use: `requested`, or every core for 0, never more than the
// items to share out.
unsigned thread_count(unsigned requested, uint64_t items);

// What the calling thread does for a batch while the workers run: first
// prepare(first, last) for the items in order, in runs of
// kItemsPerPreparation, then meanwhile() (may be empty). A worker takes an
// item only once its run has been prepared: the end of each run is published
// with a release store that the worker's acquire load sees, so what prepare()
// wrote for the run is visible to the worker; the workers read it and never
// write it. With one thread both run before the first task.
struct CallerWork {
  std::function<void(uint64_t, uint64_t)> prepare;
  std::function<void()> meanwhile;
};
const uint64_t kItemsPerPreparation = 4096;

// Runs task(i, poll) for every i below n, on `threads` threads (on the
// calling thread alone for 1), each i exactly once. The task must call
// poll.check() now and then; validations do so through the reader. False
// when the monitor stopped the batch. An exception that a task throws (other
// than Stopped) stops the other threads and is thrown again here, after every
// thread has been joined; so is one that `caller` throws.
bool run_batch(uint64_t n, unsigned threads, Monitor& monitor,
               const std::function<void(uint64_t, Poll&)>& task, const CallerWork* caller = nullptr);

// A source of bytes read in chunks: a file, plain or gzip-compressed.
class ChunkSource {
 public:
  // Opens `path`; open() is false (and error() says why) when it cannot.
  explicit ChunkSource(const std::string& path);
  ~ChunkSource();
  bool open() const { return file_ != 0; }
  bool directory() const { return directory_; }
  // Up to `size` bytes into `buffer`; 0 at the end. -1 on a read error.
  long read(char* buffer, size_t size);
  const std::string& error() const { return error_; }
  // The bytes of the file (compressed bytes for gzip) read so far.
  uint64_t position() const;
  // Whether reading stopped at bytes after the last gzip member that are no
  // gzip member (a read error).
  bool trailing_bytes() const { return trailing_bytes_; }
  // What a message adds after the path for such a file.
  static const char* const kTrailingBytesNote;

 private:
  ChunkSource(const ChunkSource&);
  ChunkSource& operator=(const ChunkSource&);
  struct Inflater;
  Inflater* file_;
  bool directory_;
  bool trailing_bytes_;
  std::string error_;
};

// A line of NDJSON that is reported: every line that is not valid, or every
// line when all lines are asked for.
struct LineOutcome {
  uint64_t line;  // 1-based, blank lines counted
  Outcome outcome;
};

struct NdjsonSummary {
  uint64_t lines;   // documents (lines that are not blank)
  uint64_t valid;
  uint64_t blank;
  bool read_error;
  // The reported lines, in line order, block by block as they were
  // validated (merging them would hold them twice).
  std::vector<std::vector<LineOutcome> > rows;
  NdjsonSummary() : lines(0), valid(0), blank(0), read_error(false) {}
  size_t row_count() const {
    size_t n = 0;
    for (size_t i = 0; i < rows.size(); ++i) n += rows[i].size();
    return n;
  }
};

// Validates every line of `source` as one document. Blocks of lines are read
// on one thread and validated on `threads` threads; memory is bounded by the
// blocks in flight, not by the size of the file. False when stopped.
// `max_errors` above 0 reports every error of each line, up to that many.
bool validate_ndjson_source(ChunkSource& source, const CompiledSchema& schema, unsigned threads, bool all,
                            Monitor& monitor, NdjsonSummary& summary, bool comments = false,
                            size_t max_errors = 0);

}  // namespace tarnwick

#endif  // TARNWICK_BATCH_H
