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
#include <cstring>

#include "document_stream.h"

namespace tarnwick {

class FileStream : public DocumentStream {
 public:
  // What the reader sees for a NUL byte that is not the end.
  static constexpr char kNulStandIn = '\x01';

  // `buffer` of `size` bytes, at least 4, is used for reading and must
  // outlive the stream.
  FileStream(std::FILE* file, char* buffer, size_t size)
      : file_(file), buffer_(buffer), size_(size), read_count_(0), at_end_(false), read_failed_(false) {
    RAPIDJSON_ASSERT(file_ != 0);
    RAPIDJSON_ASSERT(size_ >= 4);
    Fill();
  }

  // Whether reading the file failed; the input then ended where it failed.
  bool read_failed() const { return read_failed_; }

  // For encoding detection only: the next four bytes, when all four are in
  // the buffer.
  const Ch* Peek4() const { return current_ + 4 <= last_ ? current_ : 0; }

 private:
  void next_window() { Fill(); }

  // Reads the next buffer full. NUL bytes become kNulStandIn, so that the
  // only '\0' the reader meets is the one written after the last byte of the
  // file (the buffer then holds fewer than `size_` bytes, so it fits).
  void Fill() {
    if (at_end_) return;
    consumed_ += read_count_;
    read_count_ = std::fread(buffer_, 1, size_, file_);
    window_ = current_ = buffer_;
    char* const end = buffer_ + read_count_;
    for (char* nul = static_cast<char*>(std::memchr(buffer_, '\0', read_count_)); nul;
         nul = static_cast<char*>(std::memchr(nul + 1, '\0', static_cast<size_t>(end - nul - 1))))
      *nul = kNulStandIn;
    if (read_count_ < size_) {
      if (std::ferror(file_)) read_failed_ = true;
      *end = '\0';
      last_ = end;
      at_end_ = true;
    } else {
      last_ = end - 1;
    }
  }

  std::FILE* file_;
  char* buffer_;
  size_t size_;
  size_t read_count_;  // bytes in the buffer
  bool at_end_;
  bool read_failed_;
};

// The reader's SkipWhitespace for this stream (document_stream.h).
inline void SkipWhitespace(FileStream& s) { s.SkipWhitespace(); }

}  // namespace tarnwick

#endif  // TARNWICK_FILE_STREAM_H
