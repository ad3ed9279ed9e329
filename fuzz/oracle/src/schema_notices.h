// What the validator will ignore in a schema: keywords it does not implement,
// references it does not follow, patterns it cannot use, and places that
// should hold a schema or a keyword value of some type but hold something
// else. Nothing here knows R.
#ifndef TARNWICK_SCHEMA_NOTICES_H
#define TARNWICK_SCHEMA_NOTICES_H

#include <string>
#include <vector>

#include "engine.h"

namespace tarnwick {

// The rules the validator applies, whatever "$schema" says.
extern const char* const kRulesInForce;

struct SchemaNotice {
  std::string kind;     // "unknown keyword", "remote reference", "invalid pattern", "not a schema", "other draft"
  std::string pointer;  // the place, as a URI-fragment JSON Pointer ("#/properties/a/format")
  std::string detail;   // one English sentence naming the keyword and what happens to it
};

// The notices for a parsed schema tree, in document order. The walk takes
// time linear in the size of the tree and never recurses.
std::vector<SchemaNotice> schema_notices(const rapidjson::Value& schema);

}  // namespace tarnwick

#endif  // TARNWICK_SCHEMA_NOTICES_H
