// The hook for rewriting a well-formed schema tree before it is compiled.
//
// Nothing is rewritten: every fault of rapidjson's schema code that a schema
// can trigger is mended where it happens, in the specializations of the
// library's members for the package's schema document type
// (rapidjson_fixes.h). A rewrite of the tree could not express all of them
// (which members "additionalProperties" judges, exact "enum" comparison), and
// it would move the positions that violation messages name. The tree is left
// exactly as the user wrote it, so "enum" values are compared as written and
// every pointer in a message names a position in the user's own schema.
#include "engine.h"

namespace tarnwick {

void repair_schema(rapidjson::Document& tree) { (void)tree; }

}  // namespace tarnwick
