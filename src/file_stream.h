// The stream over an open file that the reader parses, in place of the
// library's FileReadStream, which gives '\0' both at the end of the file and
// for a NUL byte in it (so a NUL ended the input without a word) and takes a
// read error for the end. This stream gives '\0' only at the real end; a NUL
// byte reaches the reader as another control character, which no JSON text
// may hold outside a string nor inside one unescaped, so the parse fails at
// the NUL's offset with the reader's own message. A read error (ferror; a
// directory, an I/O error) also ends the input, and is recorded for the
// operation to report.
#ifndef TARNWICK_FILE_STREAM_H
#define TARNWICK_FILE_STREAM_H

#include <cstddef>
#include <cstdio>

namespace tarnwick {

class FileStream {
 public:
  typedef char Ch;

  // What the reader sees for a NUL byte that is not the end.
  static constexpr char kNulStandIn = '\x01';

  // `buffer` of `size` bytes, at least 4, is used for reading and must
  // outlive the stream.
  FileStream(std::FILE* file, char* buffer, size_t size)
      : file_(file), buffer_(buffer), size_(size), end_(buffer), current_(buffer), consumed_(0),
        at_end_(false), read_failed_(false) {
    RAPIDJSON_ASSERT(file_ != 0);
    RAPIDJSON_ASSERT(size_ >= 4);
    Fill();
  }

  Ch Peek() const { return Shown(); }
  Ch Take() {
    const Ch c = Shown();
    if (current_ < end_ && ++current_ == end_) Fill();
    return c;
  }
  size_t Tell() const { return consumed_ + static_cast<size_t>(current_ - buffer_); }

  // Whether reading the file failed; the input then ended where it failed.
  bool read_failed() const { return read_failed_; }

  // Not a stream for writing.
  void Put(Ch) { RAPIDJSON_ASSERT(false); }
  void Flush() { RAPIDJSON_ASSERT(false); }
  Ch* PutBegin() {
    RAPIDJSON_ASSERT(false);
    return 0;
  }
  size_t PutEnd(Ch*) {
    RAPIDJSON_ASSERT(false);
    return 0;
  }

  // For encoding detection only: the next four bytes as read, when all four
  // are in the buffer.
  const Ch* Peek4() const { return current_ + 4 <= end_ ? current_ : 0; }

 private:
  Ch Shown() const {
    if (current_ == end_) return '\0';
    return *current_ == '\0' ? kNulStandIn : *current_;
  }

  void Fill() {
    if (at_end_) return;
    consumed_ += static_cast<size_t>(end_ - buffer_);
    const size_t n = std::fread(buffer_, 1, size_, file_);
    current_ = buffer_;
    end_ = buffer_ + n;
    if (std::ferror(file_)) read_failed_ = at_end_ = true;
    if (n == 0) at_end_ = true;
  }

  std::FILE* file_;
  char* buffer_;
  size_t size_;
  char* end_;      // one past the last byte read
  char* current_;  // the next byte; end_ at the end of the input
  size_t consumed_;  // bytes before buffer_[0]
  bool at_end_;
  bool read_failed_;
};

}  // namespace tarnwick

#endif  // TARNWICK_FILE_STREAM_H
