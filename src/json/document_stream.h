// The one input stream type the reader parses schemas and documents from.
// Every stream of the package (bytes in memory, a file, a gzip file) is a
// window of bytes that the reader walks, and a way to show the next window.
// Reading one byte is inline; only moving to the next window is a virtual
// call. One type means the reader and the validator's handlers, the heaviest
// code of the package, are compiled once (engine.cpp), not once per stream.
#ifndef TARNWICK_DOCUMENT_STREAM_H
#define TARNWICK_DOCUMENT_STREAM_H

#include <cstddef>
#include <cstring>

#include "plain_run.h"
#include "rapidjson.h"  // RAPIDJSON_ASSERT as the engine defines it

namespace tarnwick {

class DocumentStream {
 public:
  typedef char Ch;

  // The current byte is always readable: after the last byte of the input
  // there is a '\0'.
  Ch Peek() const { return *current_; }
  Ch Take() {
    const Ch c = *current_;
    if (current_ < last_)
      ++current_;
    else
      next_window();
    return c;
  }
  // Takes the whitespace from the current byte on; most calls meet none.
  void SkipWhitespace() {
    for (;;) {
      const char c = *current_;
      if (static_cast<unsigned char>(c) > ' ' || (c != ' ' && c != '\n' && c != '\r' && c != '\t')) return;
      Take();
    }
  }
  size_t Tell() const { return consumed_ + static_cast<size_t>(current_ - window_); }

  // Inside a string: takes the bytes from the current one up to the first
  // '"', '\\' or control character, short of the window's last byte (where
  // Take shows the next window), and puts them on the reader's stack `os` at
  // once. (The reader names it for input streams too, but never copies a
  // string onto one.)
  template <typename OutputStream>
  auto TakeStringRun(OutputStream& os) -> decltype(os.Push(0), void()) {
    const char* p = current_;
    const char* const end = static_cast<size_t>(last_ - p) > kLongestRun ? p + kLongestRun : last_;
    p = end_of_plain_run(p, end);
    const size_t n = static_cast<size_t>(p - current_);
    if (n == 0) return;
    std::memcpy(os.Push(static_cast<rapidjson::SizeType>(n)), current_, n);
    current_ = p;
  }

  // For the reader's reading of numbers in place (a local change of the
  // vendored reader, src/vendor/rapidjson/LOCAL_CHANGES.md): the bytes of
  // the window from the current one on, [Buffered(&end), end), and taking
  // `count` of them at once, fewer than Buffered shows.
  const Ch* Buffered(const Ch** end) const {
    *end = last_ + 1;
    return current_;
  }
  void Skip(size_t count) { current_ += count; }

  // Output members the reader names but never calls on an input stream.
  Ch* PutBegin() { RAPIDJSON_ASSERT(false); return 0; }
  void Put(Ch) { RAPIDJSON_ASSERT(false); }
  void Flush() { RAPIDJSON_ASSERT(false); }
  size_t PutEnd(Ch*) { RAPIDJSON_ASSERT(false); return 0; }

 protected:
  DocumentStream() : window_(kEnd), current_(kEnd), last_(kEnd), consumed_(0) {}
  DocumentStream(const DocumentStream&) = delete;
  DocumentStream& operator=(const DocumentStream&) = delete;
  virtual ~DocumentStream() {}

  // Called when the byte at last_ has been taken, and again at every Take
  // once the input has ended: shows the next window (window_, current_,
  // last_, consumed_), or shows the end.
  virtual void next_window() = 0;

  // Shows the end after `total` bytes: a window of one '\0'.
  void show_end(size_t total) {
    window_ = current_ = last_ = kEnd;
    consumed_ = total;
  }

  // One NUL byte, the same object in every translation unit (an inline
  // variable): the streams tell "ended" by this address, which a string
  // literal would not give, as identical literals of two translation units
  // need not be one object (nor are they under the sanitizers).
  static constexpr char kEnd[1] = {'\0'};
  static constexpr size_t kLongestRun = 1 << 16;  // a run's length fits the reader's SizeType

  const char* window_;   // the first byte of the window
  const char* current_;  // the next byte
  const char* last_;     // the last byte of the window
  size_t consumed_;      // bytes before window_[0]
};

// Bytes in memory (not copied; NUL bytes allowed). Unlike rapidjson's
// StringStream it knows where the bytes end, so a NUL byte inside them is
// told apart from the end (see Validation::outcome).
class SpanStream : public DocumentStream {
 public:
  SpanStream(const char* data, size_t size) : size_(size) {
    if (size == 0) return;
    window_ = current_ = data;
    last_ = data + size - 1;
  }
  bool exhausted() const { return window_ == kEnd; }

 private:
  void next_window() { show_end(size_); }
  size_t size_;
};

// The reader's SkipWhitespace for these streams (found by argument-dependent
// lookup, and preferred to rapidjson's template as an exact match that is no
// template): inline, one test when there is no whitespace.
inline void SkipWhitespace(DocumentStream& s) { s.SkipWhitespace(); }
inline void SkipWhitespace(SpanStream& s) { s.SkipWhitespace(); }

}  // namespace tarnwick

#endif  // TARNWICK_DOCUMENT_STREAM_H
