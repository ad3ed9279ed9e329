// The schema documents beside the one compiled: those the caller hands over
// (by URI, or by their own "$id"), then the standard meta-schemas built in;
// and the check of a schema document against its meta-schema.
#ifndef TARNWICK_BATCH_SCHEMA_DOCUMENTS_H
#define TARNWICK_BATCH_SCHEMA_DOCUMENTS_H

#include <memory>
#include <string>
#include <vector>

#include "../engine.h"
#include "../program/registry.h"

namespace tarnwick {

// A document handed over: its text (a view) and the URI it is named by
// (empty: its root's "$id" names it).
struct OtherDocument {
  std::string uri;
  const char* text;
  size_t length;
};

// Why the documents handed over cannot be used; `entry` (and `other`, for
// a URI given twice) count from 0.
struct DocumentsFault {
  enum Kind { kNone, kNotWellFormed, kNoUri, kNotAbsolute, kDuplicate } kind = kNone;
  size_t entry = 0, other = 0;
  std::string uri;     // the URI at fault
  std::string reason;  // kNotWellFormed: the parser's message
  size_t offset = 0;
};

// The built-in meta-schemas, parsed once per process, each by its "$id".
const program::Registry& builtin_metaschemas();

class SchemaDocuments {
 public:
  // Parses every document; false with `fault()` set when one cannot be used.
  bool add(const std::vector<OtherDocument>& documents);
  const DocumentsFault& fault() const { return fault_; }
  // The documents handed over, then the built-in ones.
  const program::Registry& registry() const { return registry_; }
  size_t size() const { return trees_.size(); }
  const rapidjson::Value& root(size_t i) const { return trees_[i]->document; }
  const std::string& uri(size_t i) const { return uris_[i]; }

 private:
  std::vector<std::unique_ptr<SchemaTree> > trees_;
  std::vector<std::string> uris_;
  program::Registry registry_;
  DocumentsFault fault_;
};

// A place where a schema document does not match its meta-schema.
struct SchemaFault {
  std::string pointer;       // in the schema document
  std::string keyword;       // of the meta-schema
  std::string meta_pointer;  // the meta-schema's schema that failed
};

// Checks `text` (the schema document `root`, parsed from it) against its
// meta-schema: the document of `registry` its "$schema" names, else the
// standard meta-schema of `draft`. The faults, in document order (the
// first one for now, as the evaluator stops at it).
std::vector<SchemaFault> check_schema(const char* text, size_t length, const rapidjson::Value& root, Draft draft,
                                      const program::Registry& registry);

}  // namespace tarnwick

#endif  // TARNWICK_BATCH_SCHEMA_DOCUMENTS_H
