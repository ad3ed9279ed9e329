// Files as the batch interface reads them: plain or gzip-compressed (zlib
// reads a plain file through unchanged), in chunks, never whole.
#include "batch.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tarnwick {

namespace {

const size_t kFileBufferSize = 65536;
const unsigned kZlibBufferSize = 131072;

const char* const kCannotAccess = "Cannot access JSON file:";

bool is_directory(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A file as a reader's input stream, in the manner of rapidjson's
// FileReadStream: the current byte is always in the buffer, and a NUL stands
// after the last one.
class ChunkStream : public DocumentStream {
 public:
  explicit ChunkStream(ChunkSource& source)
      : source_(source), buffer_(kFileBufferSize), size_(0), eof_(false), error_(false) {
    Fill();
  }
  // True once the last byte of the file has been taken.
  bool exhausted() const { return eof_; }
  bool read_error() const { return error_; }
  bool starts_with_bom() const {
    return consumed_ == 0 && size_ >= 3 && std::memcmp(&buffer_[0], "\xEF\xBB\xBF", 3) == 0;
  }

 private:
  void next_window() { Fill(); }
  void Fill() {
    if (eof_) return;
    const size_t before = consumed_ + size_;
    const long n = source_.read(&buffer_[0], buffer_.size() - 1);
    if (n <= 0) {
      if (n < 0) error_ = true;
      eof_ = true;
      size_ = 0;
      show_end(before);
      return;
    }
    size_ = static_cast<size_t>(n);
    consumed_ = before;
    window_ = current_ = &buffer_[0];
    last_ = &buffer_[0] + size_ - 1;
    buffer_[size_] = '\0';
  }
  ChunkSource& source_;
  std::vector<char> buffer_;
  size_t size_;
  bool eof_;
  bool error_;
};

}  // namespace

ChunkSource::ChunkSource(const std::string& path) : file_(0), directory_(false) {
  if (is_directory(path)) {
    directory_ = true;
    error_ = "it is a directory";
    return;
  }
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) {
    error_ = std::strerror(errno);
    return;
  }
  gzbuffer(file, kZlibBufferSize);
  file_ = file;
}

ChunkSource::~ChunkSource() {
  if (file_) gzclose_r(static_cast<gzFile>(file_));
}

long ChunkSource::read(char* buffer, size_t size) {
  if (!file_) return -1;
  const int n = gzread(static_cast<gzFile>(file_), buffer, static_cast<unsigned>(size));
  if (n < 0) {
    int code = 0;
    error_ = gzerror(static_cast<gzFile>(file_), &code);
    return -1;
  }
  // A gzip stream cut short reads as its end with an error recorded.
  int code = Z_OK;
  gzerror(static_cast<gzFile>(file_), &code);
  if (n == 0 && code != Z_OK && code != Z_STREAM_END) {
    error_ = gzerror(static_cast<gzFile>(file_), &code);
    return -1;
  }
  return n;
}

uint64_t ChunkSource::position() const {
  return file_ ? static_cast<uint64_t>(gzoffset(static_cast<gzFile>(file_))) : 0;
}

Outcome validate_file(const SchemaDocument& schema, const std::string& path, const std::string& shown,
                      Poll* poll) {
  ChunkSource source(path);
  if (!source.open())
    return Outcome::without_verdict(kCannotAccess + shown + (source.directory() ? " (a directory)" : ""));
  try {
    ChunkStream stream(source);
    if (stream.starts_with_bom())
      for (int i = 0; i < 3; ++i) stream.Take();
    Validation validation(schema, poll);
    validation.read(stream);
    if (stream.read_error()) return Outcome::without_verdict(kCannotAccess + shown);
    return outcome_of(validation, stream.exhausted(), stream.Tell());
  } catch (const Stopped&) {
    throw;
  } catch (const std::exception& e) {
    return Outcome::without_verdict(e.what());
  }
}

}  // namespace tarnwick
