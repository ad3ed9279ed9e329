// NDJSON: one document per line. One thread reads the file in blocks of
// whole lines; the others validate blocks as they come. At most a few blocks
// per thread are in memory at once, whatever the size of the file.
#include "batch.h"
#include "workers.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace tarnwick {

namespace {

const size_t kBlockSize = 1 << 18;

struct Block {
  uint64_t index;
  uint64_t first_line;
  std::string bytes;  // whole lines; the last one may lack its line feed
};

struct BlockSummary {
  uint64_t lines, valid, blank;
  std::vector<LineOutcome> rows;
  BlockSummary() : lines(0), valid(0), blank(0) {}
};

bool is_blank(const char* p, const char* end) {
  for (; p < end; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\r') return false;
  return true;
}

void validate_block(const SchemaDocument& schema, const Block& block, bool all, Poll& poll,
                    BlockSummary& summary) {
  const char* p = block.bytes.data();
  const char* const end = p + block.bytes.size();
  for (uint64_t line = block.first_line; p < end; ++line) {
    const char* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* line_end = newline ? newline : end;
    if (is_blank(p, line_end)) {
      ++summary.blank;
    } else {
      poll.check();
      Outcome outcome = validate_bytes(schema, p, static_cast<size_t>(line_end - p), &poll);
      ++summary.lines;
      const bool valid = outcome.code == kValid;
      if (valid) ++summary.valid;
      if (!valid || all) {
        summary.rows.push_back(LineOutcome());
        summary.rows.back().line = line;
        summary.rows.back().outcome = std::move(outcome);
      }
    }
    p = line_end + 1;
  }
}

// Cuts the file into blocks of whole lines of about kBlockSize bytes (a
// longer line makes a longer block).
class BlockReader {
 public:
  explicit BlockReader(ChunkSource& source) : source_(source), next_line_(1), index_(0), error_(false) {}

  // False at the end of the file (or after a read error).
  bool next(Block& block) {
    block.bytes.swap(carry_);
    carry_.clear();
    size_t searched = 0;
    for (;;) {
      const size_t old = block.bytes.size();
      block.bytes.resize(old + kBlockSize);
      const long n = source_.read(&block.bytes[old], kBlockSize);
      block.bytes.resize(old + (n > 0 ? static_cast<size_t>(n) : 0));
      if (n < 0) error_ = true;
      if (n <= 0) break;
      const char* begin = block.bytes.data();
      const char* last = 0;
      for (const char* p = begin + block.bytes.size(); p > begin + searched;)
        if (*--p == '\n') {
          last = p;
          break;
        }
      searched = block.bytes.size();
      if (last) {
        const size_t keep = static_cast<size_t>(last - begin) + 1;
        carry_.assign(block.bytes, keep, std::string::npos);
        block.bytes.resize(keep);
        break;
      }
    }
    if (block.bytes.empty()) return false;
    block.index = index_++;
    block.first_line = next_line_;
    next_line_ += static_cast<uint64_t>(std::count(block.bytes.begin(), block.bytes.end(), '\n'));
    return true;
  }
  bool error() const { return error_; }

 private:
  ChunkSource& source_;
  std::string carry_;
  uint64_t next_line_;
  uint64_t index_;
  bool error_;
};

void add(NdjsonSummary& total, BlockSummary& part) {
  total.lines += part.lines;
  total.valid += part.valid;
  total.blank += part.blank;
  if (!part.rows.empty()) {
    total.rows.push_back(std::vector<LineOutcome>());
    total.rows.back().swap(part.rows);
  }
}

// The queue of blocks between the reader and the workers, bounded so that
// the reader waits when the workers fall behind.
class BlockQueue {
 public:
  BlockQueue(size_t capacity, const std::atomic<bool>& stop) : capacity_(capacity), stop_(stop), closed_(false) {}
  // False when the batch is stopping.
  bool push(Block& block) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (queue_.size() >= capacity_ && !stop_.load()) space_.wait_for(lock, kMonitorInterval);
    if (stop_.load()) return false;
    queue_.push_back(Block());
    queue_.back().index = block.index;
    queue_.back().first_line = block.first_line;
    queue_.back().bytes.swap(block.bytes);
    items_.notify_one();
    return true;
  }
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    items_.notify_all();
  }
  // False when there will be no more blocks.
  bool pop(Block& block) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (queue_.empty() && !closed_ && !stop_.load()) items_.wait_for(lock, kMonitorInterval);
    if (queue_.empty() || stop_.load()) return false;
    block.index = queue_.front().index;
    block.first_line = queue_.front().first_line;
    block.bytes.swap(queue_.front().bytes);
    queue_.pop_front();
    space_.notify_one();
    return true;
  }

 private:
  size_t capacity_;
  const std::atomic<bool>& stop_;
  bool closed_;
  std::mutex mutex_;
  std::condition_variable items_, space_;
  std::deque<Block> queue_;
};

}  // namespace

bool validate_ndjson_source(ChunkSource& source, const SchemaDocument& schema, unsigned threads, bool all,
                            Monitor& monitor, NdjsonSummary& summary) {
  BlockReader reader(source);
  if (threads <= 1) {
    uint64_t done = 0;
    InlinePoll poll(monitor, done);
    Block block;
    try {
      while (reader.next(block)) {
        done = source.position();
        BlockSummary part;
        validate_block(schema, block, all, poll, part);
        add(summary, part);
      }
    } catch (const Stopped&) {
      return false;
    }
    summary.read_error = reader.error();
    return true;
  }

  std::atomic<uint64_t> done(0);
  std::mutex results_mutex;
  std::vector<BlockSummary> results;
  WorkerGroup group;
  BlockQueue queue(threads, group.stop);
  group.start(1, [&]() {
    Block block;
    while (reader.next(block)) {
      done.store(source.position());
      if (!queue.push(block)) break;
    }
    queue.close();
  });
  group.start(threads, [&]() {
    FlagPoll poll(group.stop);
    Block block;
    while (queue.pop(block)) {
      BlockSummary part;
      validate_block(schema, block, all, poll, part);
      std::lock_guard<std::mutex> lock(results_mutex);
      if (results.size() <= block.index) results.resize(block.index + 1);
      results[block.index] = std::move(part);
    }
  });
  if (!group.watch(monitor, done)) return false;
  for (size_t i = 0; i < results.size(); ++i) add(summary, results[i]);
  summary.read_error = reader.error();
  return true;
}

}  // namespace tarnwick
