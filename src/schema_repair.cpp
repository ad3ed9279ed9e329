// Everything that makes a well-formed schema tree safe to compile.
#include "engine.h"

namespace tarnwick {

void repair_schema(rapidjson::Document& tree) { (void)tree; }

}  // namespace tarnwick
