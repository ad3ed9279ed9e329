// Many documents against one compiled schema, on any number of threads.
// Nothing here knows R: the R boundary (batch_entry_points.cpp) converts the
// inputs into views and paths before a batch starts and the outcomes into R
// vectors after it has ended, on the calling thread.
#ifndef TARNWICK_BATCH_H
#define TARNWICK_BATCH_H

#include "engine.h"

#include <stdint.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

// A schema parsed and compiled once. After construction nothing in it
// changes, so validations on many threads may share it.
class SharedSchema {
 public:
  enum State { kCompiled, kNotWellFormed, kNoSuchSchema, kBadReference };

  // Parses `length` bytes of schema text and compiles them, rooted at `ref`
  // (a JSON Pointer in URI fragment form, "#" for the whole document).
  SharedSchema(const char* text, size_t length, const std::string& ref);

  State state() const { return state_; }
  const SchemaTree& tree() const { return tree_; }
  const SchemaDocument& compiled() const { return *compiled_; }

 private:
  SharedSchema(const SharedSchema&);
  SharedSchema& operator=(const SharedSchema&);
  SchemaTree tree_;
  SchemaAllocator allocator_;
  std::unique_ptr<SchemaDocument> compiled_;
  State state_;
};

// The code of an outcome that has no verdict: the input could not be read
// (NA in R).
const int kNoVerdict = -1;

// The outcome of one document, kept small: a batch may hold millions. The
// message is composed from it when the results reach R (message_of).
struct Outcome {
  int code;
  // Code 100: why the reader stopped (a static text: the reader's own
  // message, or the refusal of the nesting limit or of a number too big).
  const char* reason;
  int64_t offset;  // -1 unless code 100
  // Code 200: the keyword (the library's own static string) and both
  // pointers in URI fragment form.
  const char* keyword;
  std::string schema_pointer;
  std::string document_pointer;
  // Without a verdict: why.
  std::unique_ptr<std::string> note;

  Outcome() : code(kValid), reason(0), offset(-1), keyword(0) {}
  static Outcome without_verdict(std::string why);
};

// The message of an outcome, the same text the four operations give;
// `success_text` for a valid document.
std::string message_of(const Outcome& outcome, const char* success_text);

// Thrown by a Poll to end a batch early; the batch runner catches it.
class Stopped : public std::exception {
 public:
  const char* what() const throw() { return "validation was stopped"; }
};

// Bytes in memory as a reader's input stream. Unlike rapidjson's
// StringStream it knows where the bytes end, so a NUL byte inside them is
// told apart from the end (see outcome_of).
class SpanStream {
 public:
  typedef char Ch;
  SpanStream(const char* data, size_t size) : begin_(data), p_(data), end_(data + size) {}
  Ch Peek() const { return p_ < end_ ? *p_ : '\0'; }
  Ch Take() { return p_ < end_ ? *p_++ : '\0'; }
  size_t Tell() const { return static_cast<size_t>(p_ - begin_); }
  bool exhausted() const { return p_ == end_; }
  // Output members the reader names but never calls on an input stream.
  Ch* PutBegin() { RAPIDJSON_ASSERT(false); return 0; }
  void Put(Ch) { RAPIDJSON_ASSERT(false); }
  void Flush() { RAPIDJSON_ASSERT(false); }
  size_t PutEnd(Ch*) { RAPIDJSON_ASSERT(false); return 0; }

 private:
  const char* begin_;
  const char* p_;
  const char* end_;
};

// The outcome of a finished validation. `exhausted` tells whether the reader
// consumed its whole input; a document that parsed but was not (the reader
// took a NUL byte for the end) is not well-formed: more follows its root.
Outcome outcome_of(const Validation& validation, bool exhausted, size_t position);

// One document as bytes in memory (not copied; NUL bytes allowed). A UTF-8
// byte-order mark at the start is skipped; offsets count it.
Outcome validate_bytes(const SchemaDocument& schema, const char* data, size_t size, Poll* poll);

// One document read from a file, plain or gzip-compressed. `path` is opened;
// `shown` is the path as the user gave it, for the messages.
Outcome validate_file(const SchemaDocument& schema, const std::string& path, const std::string& shown,
                      Poll* poll);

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

// Runs task(i, poll) for every i below n, on `threads` threads (on the
// calling thread alone for 1), each i exactly once. The task must call
// poll.check() now and then; validations do so through the reader. False
// when the monitor stopped the batch. An exception that a task throws (other
// than Stopped) stops the other threads and is thrown again here, after every
// thread has been joined.
bool run_batch(uint64_t n, unsigned threads, Monitor& monitor,
               const std::function<void(uint64_t, Poll&)>& task);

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

 private:
  ChunkSource(const ChunkSource&);
  ChunkSource& operator=(const ChunkSource&);
  void* file_;
  bool directory_;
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
bool validate_ndjson_source(ChunkSource& source, const SchemaDocument& schema, unsigned threads, bool all,
                            Monitor& monitor, NdjsonSummary& summary);

}  // namespace tarnwick

#endif  // TARNWICK_BATCH_H
