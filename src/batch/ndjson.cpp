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

// A block of whole lines (the last one of the file may lack its line feed).
// Its buffer is reused from block to block, so it is neither allocated nor
// cleared again for every block.
struct Block {
  uint64_t index;
  std::vector<char> buffer;
  size_t size;  // bytes of the buffer in use
  Block() : index(0), size(0) {}
  void reserve(size_t n) {
    if (buffer.size() < n) buffer.resize(n);
  }
};

// What one block holds: its line count, and its reported lines numbered
// from 0 within the block (numbered in the file once all blocks are in).
struct BlockSummary {
  uint64_t lines_in_block, lines, valid, blank;
  std::vector<LineOutcome> rows;
  BlockSummary() : lines_in_block(0), lines(0), valid(0), blank(0) {}
};

bool is_blank(const char* p, const char* end) {
  for (; p < end; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\r') return false;
  return true;
}

void validate_block(const CompiledSchema& schema, const Block& block, bool all, bool comments, size_t max_errors,
                    Poll& poll, BlockSummary& summary) {
  const char* p = block.buffer.data();
  const char* const end = p + block.size;
  uint64_t line = 0;
  for (; p < end; ++line) {
    const char* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* line_end = newline ? newline : end;
    if (is_blank(p, line_end)) {
      ++summary.blank;
    } else {
      poll.check();
      ReadOptions options;
      options.skip_bom = block.index == 0 && line == 0;  // a byte-order mark starts the file only
      options.comments = comments;
      options.max_errors = max_errors;
      Outcome outcome = validate_bytes(schema, p, static_cast<size_t>(line_end - p), &poll, options);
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
  summary.lines_in_block = line;
}

// Cuts the file into blocks of whole lines of about kBlockSize bytes (a
// longer line makes a longer block).
class BlockReader {
 public:
  explicit BlockReader(ChunkSource& source) : source_(source), index_(0), error_(false) {}

  // False at the end of the file (or after a read error).
  bool next(Block& block) {
    block.reserve(carry_.size() + kBlockSize);
    if (!carry_.empty()) std::memcpy(block.buffer.data(), carry_.data(), carry_.size());
    block.size = carry_.size();
    carry_.clear();
    size_t searched = block.size;
    for (;;) {
      block.reserve(block.size + kBlockSize);
      const long n = source_.read(block.buffer.data() + block.size, kBlockSize);
      if (n < 0) error_ = true;
      if (n <= 0) break;
      block.size += static_cast<size_t>(n);
      const char* begin = block.buffer.data();
      const char* last = 0;
      for (const char* p = begin + block.size; p > begin + searched;)
        if (*--p == '\n') {
          last = p;
          break;
        }
      searched = block.size;
      if (last) {
        const size_t keep = static_cast<size_t>(last - begin) + 1;
        carry_.assign(begin + keep, begin + block.size);
        block.size = keep;
        break;
      }
    }
    if (block.size == 0) return false;
    block.index = index_++;
    return true;
  }
  bool error() const { return error_; }

 private:
  ChunkSource& source_;
  std::vector<char> carry_;
  uint64_t index_;
  bool error_;
};

// Numbers the reported lines of every block in the file and adds the block
// to the total; blocks must come in order.
class Totals {
 public:
  explicit Totals(NdjsonSummary& total) : total_(total), next_line_(1) {}
  void add(BlockSummary& part) {
    total_.lines += part.lines;
    total_.valid += part.valid;
    total_.blank += part.blank;
    for (size_t i = 0; i < part.rows.size(); ++i) part.rows[i].line += next_line_;
    next_line_ += part.lines_in_block;
    if (!part.rows.empty()) {
      total_.rows.push_back(std::vector<LineOutcome>());
      total_.rows.back().swap(part.rows);
    }
  }

 private:
  NdjsonSummary& total_;
  uint64_t next_line_;
};

// The queue of blocks between the reader and the workers, bounded so that
// the reader waits when the workers fall behind, and the buffers that the
// workers are done with, which the reader fills again.
class BlockQueue {
 public:
  BlockQueue(size_t capacity, const std::atomic<bool>& stop) : capacity_(capacity), stop_(stop), closed_(false) {}
  // False when the batch is stopping.
  bool push(Block& block) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (queue_.size() >= capacity_ && !stop_.load()) space_.wait_for(lock, kMonitorInterval);
    if (stop_.load()) return false;
    queue_.push_back(Block());
    swap_into(queue_.back(), block);
    if (!spare_.empty()) {
      swap_into(block, spare_.back());
      spare_.pop_back();
    }
    items_.notify_one();
    return true;
  }
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    items_.notify_all();
  }
  // False when there will be no more blocks. `block` gives its buffer back.
  bool pop(Block& block) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!block.buffer.empty()) {
      spare_.push_back(Block());
      swap_into(spare_.back(), block);
    }
    while (queue_.empty() && !closed_ && !stop_.load()) items_.wait_for(lock, kMonitorInterval);
    if (queue_.empty() || stop_.load()) return false;
    swap_into(block, queue_.front());
    queue_.pop_front();
    space_.notify_one();
    return true;
  }

 private:
  static void swap_into(Block& to, Block& from) {
    to.index = from.index;
    to.size = from.size;
    to.buffer.swap(from.buffer);
  }
  size_t capacity_;
  const std::atomic<bool>& stop_;
  bool closed_;
  std::mutex mutex_;
  std::condition_variable items_, space_;
  std::deque<Block> queue_;
  std::vector<Block> spare_;
};

}  // namespace

bool validate_ndjson_source(ChunkSource& source, const CompiledSchema& schema, unsigned threads, bool all,
                            Monitor& monitor, NdjsonSummary& summary, bool comments, size_t max_errors) {
  BlockReader reader(source);
  Totals totals(summary);
  if (threads <= 1) {
    uint64_t done = 0;
    InlinePoll poll(monitor, done);
    Block block;
    try {
      while (reader.next(block)) {
        done = source.position();
        BlockSummary part;
        validate_block(schema, block, all, comments, max_errors, poll, part);
        totals.add(part);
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
      validate_block(schema, block, all, comments, max_errors, poll, part);
      std::lock_guard<std::mutex> lock(results_mutex);
      if (results.size() <= block.index) results.resize(block.index + 1);
      results[block.index] = std::move(part);
    }
  });
  if (!group.watch(monitor, done)) return false;
  for (size_t i = 0; i < results.size(); ++i) totals.add(results[i]);
  summary.read_error = reader.error();
  return true;
}

}  // namespace tarnwick
