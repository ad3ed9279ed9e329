// What the validator will ignore in a schema: keywords it does not implement,
// remote references, patterns that are not valid regular expressions,
// sub-schema positions that hold no schema, keywords of other drafts.
#ifndef TARNWICK_SCHEMA_NOTICES_H
#define TARNWICK_SCHEMA_NOTICES_H

#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace tarnwick {

struct SchemaNotice {
  std::string kind;     // "unknown keyword", "remote reference", "invalid pattern", "not a schema", "other draft"
  std::string pointer;  // URI-fragment JSON Pointer of the place, such as "#/properties/a/format"
  std::string detail;   // one English sentence
};

std::vector<SchemaNotice> schema_notices(const rapidjson::Value& schema);

}  // namespace tarnwick

#endif  // TARNWICK_SCHEMA_NOTICES_H
