// The compiled schema that many validations share, the outcome of one
// document, and the runner that shares the documents of a batch out to
// worker threads.
#include "batch.h"
#include "workers.h"

#include <algorithm>

#include <rapidjson/error/en.h>

namespace tarnwick {

// The state starts as kCompiled and each failure overwrites it, so compiled_ is null in every
// other state and compiled() may be dereferenced only after state() has been checked.
SharedSchema::SharedSchema(const char* text, size_t length, const std::string& ref) : state_(kCompiled) {
  SpanStream stream(text, length);
  parse_schema_tree(stream, tree_);
  if (tree_.HasParseError()) {
    state_ = kNotWellFormed;
    return;
  }
  std::unique_ptr<SchemaDocument::PointerType> root;
  if (!ref.empty() && ref != "#") {
    // Read as a "$ref" fragment is read, so "#/$defs/Order" names a schema too.
    root.reset(new SchemaDocument::PointerType());
    if (ref[0] != '#' || !fixes::parse_reference_fragment(ref.data(), ref.size(), root.get(), &allocator_)) {
      state_ = kBadReference;
      return;
    }
    // The allocator carries the root pointer into the SchemaDocument constructor, which sets
    // root_found and swaps its root schema. References still resolve against the whole tree.
    allocator_.root = root.get();
  }
  compiled_.reset(new SchemaDocument(tree_.document, 0, &allocator_));
  // The pointer belongs to this constructor's local root, so it is cleared before that object
  // dies; the allocator lives on as a member.
  allocator_.root = 0;
  if (root && !allocator_.root_found) {
    compiled_.reset();
    state_ = kNoSuchSchema;
  }
}

Outcome Outcome::without_verdict(std::string why) {
  Outcome outcome;
  outcome.code = kNoVerdict;
  outcome.note.reset(new std::string(std::move(why)));
  return outcome;
}

// The order of the branches decides the verdict. A handler that refuses an event ends the parse
// with kParseErrorTermination, which an invalid document and an exceeded limit share, so that code
// is passed over first and the limits are asked about before the validator.
Outcome outcome_of(const Validation& validation, bool exhausted, size_t position) {
  const Reader& reader = validation.reader();
  const SchemaValidator& validator = validation.validator();
  Outcome outcome;
  if (reader.HasParseError() && reader.GetParseErrorCode() != rapidjson::kParseErrorTermination) {
    outcome.code = kNotWellFormed;
    outcome.reason = rapidjson::GetParseError_En(reader.GetParseErrorCode());
    outcome.offset = static_cast<int64_t>(reader.GetErrorOffset());
  } else if (validation.nesting_exceeded() || validation.number_too_big()) {
    outcome.code = kNotWellFormed;
    outcome.reason = validation.nesting_exceeded() ? kNestingErrorText
                                                   : rapidjson::GetParseError_En(rapidjson::kParseErrorNumberTooBig);
    outcome.offset = static_cast<int64_t>(reader.GetErrorOffset());
  } else if (validator.IsValid()) {
    if (!exhausted) {
      // The reader took a NUL byte after the document for the end of its input.
      outcome.code = kNotWellFormed;
      outcome.reason = rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentRootNotSingular);
      outcome.offset = static_cast<int64_t>(position);
    }
  } else {
    outcome.code = kInvalid;
    // Both pointers are rendered into strings owned by the outcome, because the validator they
    // come from is gone once validate_bytes returns.
    outcome.schema_pointer = uri_fragment(validator.GetInvalidSchemaPointer());
    outcome.keyword = validator.GetInvalidSchemaKeyword();
    outcome.document_pointer = uri_fragment(validator.GetInvalidDocumentPointer());
  }
  return outcome;
}

std::string message_of(const Outcome& outcome, const char* success_text) {
  switch (outcome.code) {
    case kValid:
      return success_text;
    case kNotWellFormed:
      return build_reader_refusal_msg(static_cast<size_t>(outcome.offset), outcome.reason);
    case kInvalid:
      return compose_invalid_error_msg(outcome.schema_pointer, outcome.keyword, outcome.document_pointer);
    default:
      return outcome.note ? *outcome.note : std::string();
  }
}

Outcome validate_bytes(const SchemaDocument& schema, const char* data, size_t size, Poll* poll) {
  try {
    SpanStream stream(data, size);
    // The size test comes first so that a shorter input is not read past its end. Skipping through
    // Take() moves Tell() to 3, which keeps later offsets relative to the original bytes.
    if (size >= 3 && std::equal(data, data + 3, "\xEF\xBB\xBF"))
      for (int i = 0; i < 3; ++i) stream.Take();
    Validation validation(schema, poll);
    validation.read(stream);
    return outcome_of(validation, stream.exhausted(), stream.Tell());
  } catch (const Stopped&) {
    // Stopped derives from std::exception, so without this earlier handler a stopped batch would
    // be recorded as a document without a verdict.
    throw;
  } catch (const std::exception& e) {
    // The work budgets of schema/budgets.h: this document alone has no verdict.
    return Outcome::without_verdict(e.what());
  }
}

// The result is at least 1: 8 requested threads for 3 items give 3, and for 0 items give 1. The
// inner max covers hardware_concurrency() returning 0 when the count is unknown.
unsigned thread_count(unsigned requested, uint64_t items) {
  unsigned threads = requested;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  if (items < threads) threads = static_cast<unsigned>(std::max<uint64_t>(items, 1));
  return threads;
}

namespace {

// Items are handed out in runs of this many, so that threads seldom meet on
// the shared counter.
const uint64_t kItemsPerClaim = 16;

}  // namespace

bool run_batch(uint64_t n, unsigned threads, Monitor& monitor,
               const std::function<void(uint64_t, Poll&)>& task) {
  if (threads <= 1) {
    uint64_t done = 0;
    InlinePoll poll(monitor, done);
    try {
      for (; done < n; ++done) {
        poll.check();
        task(done, poll);
      }
    } catch (const Stopped&) {
      return false;
    }
    return true;
  }
  // next hands out work and runs ahead of done, which counts finished items for the monitor.
  std::atomic<uint64_t> next(0), done(0);
  WorkerGroup group;
  group.start(threads, [&]() {
    FlagPoll poll(group.stop);
    for (;;) {
      // The atomic add gives each run to one thread. With n = 40 the claims start at 0, 16 and 32,
      // the last run is cut to 40, and a claim of 48 ends its thread.
      const uint64_t first = next.fetch_add(kItemsPerClaim);
      if (first >= n) return;
      const uint64_t last = std::min(n, first + kItemsPerClaim);
      for (uint64_t i = first; i < last; ++i) {
        poll.check();
        task(i, poll);
      }
      // Relaxed order is enough for a progress count; no thread reads an item's result on the
      // strength of it.
      done.fetch_add(last - first, std::memory_order_relaxed);
    }
  });
  // The workers use next, done and task by reference, so they must have ended before this frame is
  // left.
  return group.watch(monitor, done);
}

}  // namespace tarnwick
