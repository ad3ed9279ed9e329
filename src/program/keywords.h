// The table of keywords: for each, the drafts that compile it, how it
// compiles into a node, and when the evaluator judges it. Adding a draft's
// keyword is adding a row.
#ifndef TARNWICK_PROGRAM_KEYWORDS_H
#define TARNWICK_PROGRAM_KEYWORDS_H

#include "compiler.h"

namespace tarnwick {
namespace program {

// When a keyword is judged, which decides whether a failed in-place
// sub-schema beside it may stop the evaluation at once (early_stops.cpp).
enum When {
  kAnnotation,  // never: no constraint
  kAtValue,     // at the value's own event (scalars, the start of a value)
  kAtMembers,   // at the members or elements of the value
  kAtEnd,       // when the value ends, in the order of the table
  kAfterEnd     // when the value ends, after every kAtEnd keyword (drafts 06/07)
};

// The in-place sub-schemas whose failure the table of early stops follows.
enum InPlace { kNotInPlace, kAllOf, kAnyOf, kOneOf, kNot, kDependencies };

typedef void (*CompileKeyword)(Compiler& compiler, NodeId node, const rapidjson::Value& value,
                               const rapidjson::Value& schema, const Path& path);

struct Keyword {
  const char* name;
  int first_draft, last_draft;  // the drafts that compile it
  CompileKeyword compile;       // null: nothing to compile (an annotation, or compiled by another row)
  When when;
  InPlace in_place;
};

// Every row, in the order a schema compiles and its end keywords are judged.
const Keyword* keyword_table(size_t* count);
// The row of `name` (any draft), or null for a keyword the table does not know.
const Keyword* find_keyword(const char* name, size_t length);

}  // namespace program
}  // namespace tarnwick

#endif  // TARNWICK_PROGRAM_KEYWORDS_H
