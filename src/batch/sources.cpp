// Files as the batch interface reads them: plain or gzip-compressed (zlib
// reads a plain file through unchanged), in chunks, never whole.
#include "batch.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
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

// The file and, for a gzip file, the decompressor. A file is gzip when it
// starts with gzip's two magic bytes; members follow one another until the
// end; anything else after a member is refused, not dropped in silence.
struct ChunkSource::Inflater {
  std::FILE* file = 0;
  bool gzip = false;
  bool between_members = false;  // the last member ended, nothing read since
  bool ended = false;
  z_stream z = z_stream();
  std::vector<unsigned char> input = std::vector<unsigned char>(kZlibBufferSize);
  uint64_t raw = 0;  // bytes read from the file

  ~Inflater() {
    if (gzip) inflateEnd(&z);
    if (file) std::fclose(file);
  }
  // Fills the input when it is empty; false at the end of the file.
  bool refill(std::string& error) {
    if (z.avail_in > 0) return true;
    const size_t n = std::fread(input.data(), 1, input.size(), file);
    if (n == 0 && std::ferror(file)) error = std::strerror(errno);
    raw += n;
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(n);
    return n > 0;
  }
};

const char* const ChunkSource::kTrailingBytesNote = " (bytes after the end of its gzip data)";

ChunkSource::ChunkSource(const std::string& path) : file_(0), directory_(false), trailing_bytes_(false) {
  if (is_directory(path)) {
    directory_ = true;
    error_ = "it is a directory";
    return;
  }
  std::unique_ptr<Inflater> inflater(new Inflater);
  inflater->file = std::fopen(path.c_str(), "rb");
  if (!inflater->file) {
    error_ = std::strerror(errno);
    return;
  }
  if (inflater->refill(error_) && inflater->z.avail_in >= 2 && inflater->input[0] == 0x1f &&
      inflater->input[1] == 0x8b) {
    if (inflateInit2(&inflater->z, 15 + 16) != Z_OK) {  // gzip members only
      error_ = "zlib could not start";
      return;
    }
    inflater->gzip = true;
  }
  file_ = inflater.release();
}

ChunkSource::~ChunkSource() { delete file_; }

long ChunkSource::read(char* buffer, size_t size) {
  if (!file_) return -1;
  Inflater& in = *file_;
  if (in.ended) return 0;
  if (!in.gzip) {  // a plain file, passed through
    size_t n = std::min(size, static_cast<size_t>(in.z.avail_in));
    std::memcpy(buffer, in.z.next_in, n);
    in.z.next_in += n;
    in.z.avail_in -= static_cast<uInt>(n);
    if (n < size) {
      const size_t more = std::fread(buffer + n, 1, size - n, in.file);
      if (more == 0 && std::ferror(in.file)) {
        error_ = std::strerror(errno);
        return -1;
      }
      in.raw += more;
      n += more;
    }
    if (n == 0) in.ended = true;
    return static_cast<long>(n);
  }
  in.z.next_out = reinterpret_cast<Bytef*>(buffer);
  in.z.avail_out = static_cast<uInt>(std::min(size, static_cast<size_t>(UINT32_MAX)));
  while (in.z.avail_out > 0) {
    if (!in.refill(error_)) {
      if (!error_.empty()) return -1;
      if (!in.between_members) {
        error_ = "the gzip data ends early";
        return -1;
      }
      in.ended = true;
      break;
    }
    if (in.between_members) {
      // After a member: another member, or bytes that are not gzip data.
      if (in.z.next_in[0] != 0x1f || (in.z.avail_in >= 2 && in.z.next_in[1] != 0x8b)) {
        error_ = "bytes after the end of its gzip data";
        trailing_bytes_ = true;
        return -1;
      }
      inflateReset(&in.z);
      in.between_members = false;
    }
    const int status = inflate(&in.z, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      in.between_members = true;
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      error_ = in.z.msg ? in.z.msg : "the gzip data is corrupt";
      return -1;
    }
  }
  return static_cast<long>(size - in.z.avail_out);
}

uint64_t ChunkSource::position() const { return file_ ? file_->raw - file_->z.avail_in : 0; }

Outcome validate_file(const CompiledSchema& schema, const std::string& path, const std::string& shown,
                      Poll* poll, bool comments, size_t max_errors) {
  ChunkSource source(path);
  if (!source.open())
    return Outcome::without_verdict(kCannotAccess + shown + (source.directory() ? " (a directory)" : ""));
  try {
    ChunkStream stream(source);
    if (stream.starts_with_bom())
      for (int i = 0; i < 3; ++i) stream.Take();
    Validation& validation = thread_validation(schema, poll, max_errors);
    validation.read(stream, comments);
    if (stream.read_error())
      return Outcome::without_verdict(kCannotAccess + shown +
                                      (source.trailing_bytes() ? ChunkSource::kTrailingBytesNote : ""));
    return validation.outcome(stream.exhausted(), stream.Tell());
  } catch (const Stopped&) {
    throw;
  } catch (const std::exception& e) {
    return Outcome::without_verdict(e.what());
  }
}

}  // namespace tarnwick
