// The compiled schema that many validations share, the outcome of one
// document, and the runner that shares the documents of a batch out to
// worker threads.
#include "batch.h"
#include "workers.h"

#include <algorithm>

namespace tarnwick {

SharedSchema::SharedSchema(const char* text, size_t length, const std::string& ref,
                           std::vector<program::Notice>* notices, Draft draft, const SchemaOptions* options, program::FormatMode formats)
    : documents_(new SchemaDocuments), ref_(ref), state_(kCompiled) {
  SpanStream stream(text, length);
  parse_schema(stream, tree_);
  if (tree_.HasParseError()) {
    state_ = kNotWellFormed;
    return;
  }
  if (!documents_->add(options ? options->documents : std::vector<OtherDocument>())) {
    state_ = kBadDocuments;
    return;
  }
  const program::Registry* registry = &documents_->registry();
  if (options && options->check && !check(text, length, draft, *options)) {
    state_ = kFaulty;
    return;
  }
  if (notices && (ref.empty() || ref == "#")) {
    compiled_ = program::compile_with_notices(tree_.document, notices, nullptr, draft, registry, formats);
    return;
  }
  program::RootState root = program::kRootFound;
  compiled_ = program::compile_program(tree_.document, ref, &root, draft, registry, formats);
  if (root == program::kRootNotPointer) state_ = kBadReference;
  if (root == program::kRootMissing) state_ = kNoSuchSchema;
  if (notices) *notices = program::schema_notices(tree_.document, nullptr, compiled_.get(), draft, registry, formats);
}

SharedSchema::~SharedSchema() {}

// Each document against its meta-schema: the schema by the draft in force,
// each document handed over by its own.
bool SharedSchema::check(const char* text, size_t length, Draft draft, const SchemaOptions& options) {
  const Draft in_force = draft != program::kDraftOfRoot ? draft : program::draft_of_root(tree_.document);
  std::vector<SchemaFault> found = check_schema(text, length, tree_.document, in_force, documents_->registry());
  if (!found.empty()) faults_.emplace_back(std::string(), std::move(found));
  for (size_t i = 0; i < documents_->size(); ++i) {
    const OtherDocument& d = options.documents[i];
    const Draft declared = program::declared_draft(documents_->root(i));
    found = check_schema(d.text, d.length, documents_->root(i), declared == program::kDraftOfRoot ? in_force : declared,
                         documents_->registry());
    if (!found.empty()) faults_.emplace_back(documents_->uri(i), std::move(found));
  }
  return faults_.empty();
}

std::string SharedSchema::failure(const std::string* file) const {
  switch (state_) {
    case kNotWellFormed: return schema_not_well_formed_msg(file, tree_.GetErrorOffset(), tree_.failure_reason());
    case kBadReference: return root_not_pointer_msg(ref_);
    case kNoSuchSchema: return root_missing_msg(ref_);
    default: return std::string();
  }
}

namespace {

// A validation keeps a reference to its schema, so it is reused only for
// the schema of the same serial; one whose schema has been freed is never
// used again, and destroying it does not touch the schema.
struct KeptValidation {
  std::unique_ptr<Validation> validation;
  uint64_t serial = 0;
};

// One thread-local object, so that a document costs one look-up of it.
thread_local KeptValidation kept;

}  // namespace

void drop_thread_validation() {
  kept.validation.reset();
  kept.serial = 0;
}

Validation& thread_validation(const CompiledSchema& schema, Poll* poll, size_t max_errors) {
  if (!kept.validation || kept.serial != schema.serial) {
    kept.validation.reset();
    kept.validation.reset(new Validation(schema));
    kept.serial = schema.serial;
  }
  kept.validation->start(poll, max_errors);
  return *kept.validation;
}

Outcome validate_bytes(const CompiledSchema& schema, const char* data, size_t size, Poll* poll,
                       ReadOptions options) {
  try {
    SpanStream stream(data, size);
    if (options.skip_bom && size >= 3 && std::equal(data, data + 3, "\xEF\xBB\xBF"))
      for (int i = 0; i < 3; ++i) stream.Take();
    Validation& validation = thread_validation(schema, poll, options.max_errors);
    validation.read(stream, options.comments);
    return validation.outcome(stream.exhausted(), stream.Tell());
  } catch (const Stopped&) {
    throw;
  } catch (const std::exception& e) {
    // A work budget or an input limit: this document alone has no verdict.
    return Outcome::without_verdict(e.what());
  }
}

unsigned thread_count(unsigned requested, uint64_t items) {
  unsigned threads = requested;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  if (items < threads) threads = static_cast<unsigned>(std::max<uint64_t>(items, 1));
  return threads;
}

namespace {

// Items are handed out in runs, so that threads seldom meet on the shared
// counters: short runs for a small batch, so that every thread gets a share,
// longer ones for a big batch, where short documents would otherwise make
// the counters the bottleneck.
uint64_t items_per_claim(uint64_t n, unsigned threads) {
  return std::max<uint64_t>(16, std::min<uint64_t>(256, n / (static_cast<uint64_t>(threads) * 256)));
}

void prepare_all(uint64_t n, const CallerWork* caller, std::atomic<uint64_t>* ready) {
  if (!caller || !caller->prepare) return;
  for (uint64_t first = 0; first < n; first += kItemsPerPreparation) {
    const uint64_t last = std::min(n, first + kItemsPerPreparation);
    caller->prepare(first, last);
    if (ready) ready->store(last, std::memory_order_release);
  }
}

}  // namespace

bool run_batch(uint64_t n, unsigned threads, Monitor& monitor,
               const std::function<void(uint64_t, Poll&)>& task, const CallerWork* caller) {
  if (threads <= 1) {
    prepare_all(n, caller, nullptr);
    if (caller && caller->meanwhile) caller->meanwhile();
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
  const uint64_t claim = items_per_claim(n, threads);
  const bool prepared = caller && caller->prepare;
  std::atomic<uint64_t> next(0), done(0), ready(prepared ? 0 : n);
  WorkerGroup group;
  group.start(threads, [&]() {
    FlagPoll poll(group.stop);
    for (;;) {
      const uint64_t first = next.fetch_add(claim);
      if (first >= n) return;
      const uint64_t last = std::min(n, first + claim);
      // Waits for the calling thread to prepare the run, giving way to it:
      // on a busy machine a spinning worker would take its core.
      for (unsigned tries = 0; ready.load(std::memory_order_acquire) < last; ++tries) {
        poll.check();
        if (tries < 64)
          std::this_thread::yield();
        else
          std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      for (uint64_t i = first; i < last; ++i) {
        poll.check();
        task(i, poll);
      }
      done.fetch_add(last - first, std::memory_order_relaxed);
    }
  });
  // Should the calling thread's part throw, the group stops and joins the
  // workers on the way out.
  prepare_all(n, caller, &ready);
  if (caller && caller->meanwhile) caller->meanwhile();
  return group.watch(monitor, done);
}

}  // namespace tarnwick
