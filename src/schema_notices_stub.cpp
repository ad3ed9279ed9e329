// Placeholder until the schema diagnostics are in: reports nothing.
#include "schema_notices.h"

namespace tarnwick {

std::vector<SchemaNotice> schema_notices(const rapidjson::Value&) { return std::vector<SchemaNotice>(); }

}  // namespace tarnwick
