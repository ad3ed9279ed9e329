// Drives the batch runner on several threads for ThreadSanitizer (make tsan):
// one compiled schema shared by every thread (patterns, "uniqueItems",
// "enum", references), documents with every kind of outcome, as texts, as
// files, as bytes that the calling thread hands out in runs, and as NDJSON;
// a batch stopped by its monitor, and one whose task throws. Every multi-threaded result must equal the single-threaded one.
// Exits non-zero on a mismatch; ThreadSanitizer reports races itself.
#include "batch/batch.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Each keyword has a document below that trips it or passes it. "id" goes through a $ref, so
// threads sharing the compiled schema also follow the same reference, and the "enum" holds an
// object as well as strings, so comparing a tag may mean comparing whole values.
const char* const kSchema =
    "{\"type\": \"object\", \"required\": [\"id\"],"
    " \"properties\": {"
    "  \"id\": {\"$ref\": \"#/definitions/Id\"},"
    "  \"name\": {\"type\": \"string\", \"pattern\": \"^[a-z]+(-[a-z]+)*$\"},"
    "  \"tags\": {\"type\": \"array\", \"uniqueItems\": true, \"items\": {\"enum\": [\"a\", \"b\", \"c\", {\"x\": 1}]}},"
    "  \"any\": {\"anyOf\": [{\"type\": \"string\", \"maxLength\": 3}, {\"type\": \"number\", \"multipleOf\": 0.5}]}},"
    " \"patternProperties\": {\"^x-\": {\"type\": \"integer\"}},"
    " \"definitions\": {\"Id\": {\"type\": \"integer\", \"minimum\": 1}}}";

// The entries mix verdicts and parse failures: id 0 is under the minimum of 1, "long" has four
// characters where three are allowed and is no number either, so both "anyOf" branches fail, and
// two texts break off before their closing bracket. The empty text and the trailing newline are
// kept on purpose as edge cases; the NDJSON input below turns them into extra empty lines.
const char* const kDocs[] = {
    "{\"id\": 1, \"name\": \"abc-def\", \"tags\": [\"a\", \"b\"], \"any\": 1.5}",
    "{\"id\": 0}",
    "{\"id\": 2, \"name\": \"Abc\"}",
    "{\"id\": 3, \"tags\": [\"a\", \"a\"]}",
    "{\"id\": 4, \"tags\": [{\"x\": 1}, \"c\"], \"x-n\": 5}",
    "{\"id\": 5, \"x-n\": \"no\"}",
    "{\"id\": 6, \"any\": \"long\"}",
    "{\"id\": 7",
    "[1, 2",
    "",
    "{\"id\": 8}\n",
};
const size_t kDocCount = sizeof kDocs / sizeof kDocs[0];

// Counts its calls and asks for a stop at call number stop_after: with 2 the first call returns
// true and the second false. With 1 << 30, as the comparing runs use, the limit is out of
// practical reach and the batch runs to its end. The counter is a plain int, so keep_going must
// not run on two threads at once.
class Count : public tarnwick::Monitor {
 public:
  explicit Count(int stop_after) : calls(0), stop_after_(stop_after) {}
  bool keep_going(uint64_t) { return ++calls < stop_after_; }
  int calls;

 private:
  int stop_after_;
};

// Joins code and message, so that two runs compare equal only if both agree, not just the verdict.
std::string describe(const tarnwick::Outcome& o) {
  return std::to_string(o.code) + " " + tarnwick::message_of(o, "valid");
}

// A plain int is enough because expect is called from main alone, between batches and never inside
// a task.
int failures = 0;
void expect(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    ++failures;
  }
}

std::vector<std::string> run_texts(const tarnwick::SharedSchema& schema, const std::vector<std::string>& docs,
                                   unsigned threads) {
  // Sized before the batch starts: a task assigns only element i and the vector never grows, so
  // the threads need no lock and the results stay in document order however the rows are shared
  // out.
  std::vector<tarnwick::Outcome> outcomes(docs.size());
  Count monitor(1 << 30);
  tarnwick::run_batch(docs.size(), threads, monitor, [&](uint64_t i, tarnwick::Poll& poll) {
    outcomes[i] = tarnwick::validate_bytes(schema.compiled(), docs[i].data(), docs[i].size(), &poll);
  });
  std::vector<std::string> out;
  for (size_t i = 0; i < outcomes.size(); ++i) out.push_back(describe(outcomes[i]));
  return out;
}

// As validate_json runs: the calling thread hands each document's bytes and
// length to the workers through plain arrays that it fills in runs while the
// workers already validate (CallerWork::prepare), and decides every 13th row
// itself; meanwhile() then works on the calling thread's own data.
struct Bytes {
  const char* data;
  size_t size;
};
std::vector<std::string> run_prepared(const tarnwick::SharedSchema& schema, const std::vector<std::string>& docs,
                                      unsigned threads) {
  std::vector<Bytes> inputs(docs.size());
  std::vector<tarnwick::Outcome> outcomes(docs.size());
  std::vector<std::string> own;
  tarnwick::CallerWork caller;
  caller.prepare = [&](uint64_t first, uint64_t last) {
    for (uint64_t i = first; i < last; ++i) {
      // A null pointer marks a row as already decided, here rows 0, 13, 26 and so on. An empty
      // document is not mistaken for one, since data() of an empty std::string is not null.
      inputs[i].data = i % 13 == 0 ? nullptr : docs[i].data();
      inputs[i].size = docs[i].size();
      // The calling thread writes this outcome and the worker leaves the row alone, so the element
      // has a single writer.
      if (!inputs[i].data) outcomes[i] = tarnwick::Outcome::without_verdict("decided");
    }
  };
  caller.meanwhile = [&]() {
    // Only the calling thread touches this vector while the batch runs; its size becomes the last
    // row of the result, so a run that skipped or repeated this work would compare unequal.
    for (size_t i = 0; i < docs.size(); ++i) own.push_back(docs[i]);
  };
  Count monitor(1 << 30);
  tarnwick::run_batch(
      docs.size(), threads, monitor,
      [&](uint64_t i, tarnwick::Poll& poll) {
        // This read is valid only once prepare has filled row i. The arrays have no lock of their
        // own, so the batch runner must order the two, and ThreadSanitizer would report it if it
        // did not.
        const Bytes in = inputs[i];
        if (in.data) outcomes[i] = tarnwick::validate_bytes(schema.compiled(), in.data, in.size, &poll);
      },
      &caller);
  std::vector<std::string> out;
  for (size_t i = 0; i < outcomes.size(); ++i) out.push_back(describe(outcomes[i]));
  out.push_back(std::to_string(own.size()));
  return out;
}

std::vector<std::string> run_files(const tarnwick::SharedSchema& schema, const std::vector<std::string>& paths,
                                   unsigned threads) {
  std::vector<tarnwick::Outcome> outcomes(paths.size());
  Count monitor(1 << 30);
  tarnwick::run_batch(paths.size(), threads, monitor, [&](uint64_t i, tarnwick::Poll& poll) {
    outcomes[i] = tarnwick::validate_file(schema.compiled(), paths[i], paths[i], &poll);
  });
  std::vector<std::string> out;
  for (size_t i = 0; i < outcomes.size(); ++i) out.push_back(describe(outcomes[i]));
  return out;
}

std::vector<std::string> run_ndjson(const tarnwick::SharedSchema& schema, const std::string& path, unsigned threads) {
  // The source is built anew for each call, so the runs being compared both read the file from its
  // start.
  tarnwick::ChunkSource source(path);
  tarnwick::NdjsonSummary summary;
  Count monitor(1 << 30);
  tarnwick::validate_ndjson_source(source, schema.compiled(), threads, true, monitor, summary);
  std::vector<std::string> out;
  // The totals form the first row, followed by the reported lines in the order of the summary;
  // blocks put together in a different order would therefore count as a mismatch.
  out.push_back(std::to_string(summary.lines) + " " + std::to_string(summary.valid) + " " +
                std::to_string(summary.blank));
  for (size_t b = 0; b < summary.rows.size(); ++b)
    for (size_t i = 0; i < summary.rows[b].size(); ++i)
      out.push_back(std::to_string(summary.rows[b][i].line) + " " + describe(summary.rows[b][i].outcome));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  const std::string schema_text = kSchema;
  tarnwick::SharedSchema schema(schema_text.data(), schema_text.size(), "#");
  if (schema.state() != tarnwick::SharedSchema::kCompiled) {
    std::fprintf(stderr, "schema does not compile\n");
    return 2;
  }

  std::vector<std::string> docs;
  // The step of 7 shares no factor with the 11 documents, so each one comes up once in 11 rows, in
  // the order 0, 7, 3, 10 and so on, which keeps neighbouring rows different.
  for (size_t i = 0; i < 4000; ++i) docs.push_back(kDocs[(i * 7) % kDocCount]);
  const std::vector<std::string> one = run_texts(schema, docs, 1);
  expect(run_texts(schema, docs, 4) == one, "texts on 4 threads");
  std::vector<std::string> prepared_docs;
  for (size_t i = 0; i < 3 * tarnwick::kItemsPerPreparation + 5; ++i) prepared_docs.push_back(kDocs[(i * 7) % kDocCount]);
  expect(run_prepared(schema, prepared_docs, 4) == run_prepared(schema, prepared_docs, 1),
         "texts prepared in runs by the calling thread, on 4 threads");

  std::vector<std::string> paths;
  for (size_t i = 0; i < kDocCount; ++i) {
    const std::string path = dir + "/tsan-doc-" + std::to_string(i) + ".json";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(kDocs[i], f);
    std::fclose(f);
    paths.push_back(path);
  }
  // This path is never created, which adds the outcome of an unreadable file to the comparison.
  paths.push_back(dir + "/tsan-no-such-file.json");
  std::vector<std::string> many;
  // With 12 paths in 200 rows, each file is validated 16 or 17 times, and several threads may have
  // the same one open.
  for (size_t i = 0; i < 200; ++i) many.push_back(paths[i % paths.size()]);
  expect(run_files(schema, many, 4) == run_files(schema, many, 1), "files on 4 threads");

  const std::string ndjson = dir + "/tsan.ndjson";
  FILE* f = std::fopen(ndjson.c_str(), "wb");
  for (size_t i = 0; i < 60000; ++i) std::fprintf(f, "%s\n", i % 100 == 0 ? "  " : kDocs[i % kDocCount]);
  std::fclose(f);
  expect(run_ndjson(schema, ndjson, 4) == run_ndjson(schema, ndjson, 1), "ndjson on 4 threads");

  // A monitor that stops the batch: every thread must stop and be joined.
  std::vector<std::string> slow(200000, kDocs[0]);
  // Neighbouring ints are separate memory locations, so threads may write different rows at the
  // same time; a vector<bool> packs its elements into shared words and would race.
  std::vector<int> seen(slow.size(), 0);
  Count stopper(2);
  const bool finished = tarnwick::run_batch(slow.size(), 4, stopper, [&](uint64_t i, tarnwick::Poll& poll) {
    tarnwick::Outcome o = tarnwick::validate_bytes(schema.compiled(), slow[i].data(), slow[i].size(), &poll);
    seen[i] = o.code == tarnwick::kValid ? 1 : 2;
  });
  (void)finished;
  // A task that throws: the exception reaches the caller after the join.
  bool thrown = false;
  try {
    Count monitor(1 << 30);
    tarnwick::run_batch(1000, 4, monitor, [&](uint64_t i, tarnwick::Poll&) {
      if (i == 500) throw std::runtime_error("task failed");
    });
  } catch (const std::runtime_error&) {
    thrown = true;
  }
  expect(thrown, "a task's exception reaches the caller");

  if (failures == 0) std::printf("tsan driver: all batches agree\n");
  return failures == 0 ? 0 : 1;
}
