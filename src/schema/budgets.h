// The allocator of the compiled schema and of the validator's state, and the
// three budgets that keep one validation within bounds: live sub-validators
// (validation_too_wide), the depth of the validator's own stack
// (validation_too_deep) and the work of nested sub-schema checks
// (validation_too_costly). The allocator's own type is what makes the
// package's schema types (named at the end) distinct from the library's
// defaults, so every correction applies to them alone.
//
// Included by schema/corrections.h only, in its place there.
#ifndef TARNWICK_SCHEMA_BUDGETS_H
#define TARNWICK_SCHEMA_BUDGETS_H

#include <rapidjson/schema.h>

#include <stdint.h>
#include <cstddef>
#include <stdexcept>

#include "../budget_errors.h"

namespace tarnwick {

// The allocator of the compiled schema and of the validator's state. It is
// the library's CrtAllocator under a type of the package's own, which makes
// the schema document, the validator and the hasher types below distinct
// from the library's defaults, so the specializations apply to them alone.
//
// It also counts the live sub-validators of one validation: every validator
// of a validation shares its top validator's state allocator.
//
// And while a schema document compiles, its allocator carries the document's
// reference resolver (see fixes::References), which the library's members
// reach through the document's allocator_ since they take no extra argument.
namespace fixes {
class References;
struct EarlyStops;
}
struct SchemaAllocator : rapidjson::CrtAllocator {
  SchemaAllocator()
      : live_validators(0), references(0), root(0), root_found(false), top(0), values(0), nested_work(0),
        stack_base(0), draft(4), listeners(0), early_stops(0) {}
  ~SchemaAllocator();  // in schema/events.h
  SchemaAllocator(const SchemaAllocator&) = delete;
  SchemaAllocator& operator=(const SchemaAllocator&) = delete;
  size_t live_validators;
  fixes::References* references;
  // Given to a schema document's constructor: the pointer of the sub-schema
  // to validate against instead of the whole document (references still
  // resolve against the whole document); root_found tells whether an object
  // of the document was compiled at that pointer.
  const rapidjson::GenericPointer<rapidjson::Value, SchemaAllocator>* root;
  bool root_found;
  // The validator that reads the document (set by Validation::read), the
  // values it has begun, and the work done by all its sub-validators, for the
  // work budget below.
  const void* top;
  uint64_t values;
  uint64_t nested_work;
  // The frame from which the document is read (set by Validation::read), for
  // the stack budget below; 0 when not set.
  uintptr_t stack_base;
  // The draft (4, 6 or 7) of the schema document compiled with this
  // allocator, decided by its constructor from the document's root.
  int draft;
  // The contexts on the top validator's stack that listen to events (see
  // schema/events.h).
  size_t listeners;
  // A compiled schema document's early stops (see schema/events.h), owned.
  fixes::EarlyStops* early_stops;
};

// The most sub-validators one validation may have alive at once. The
// validator gives each value one sub-validator per "allOf", "anyOf", "oneOf",
// "not" and schema dependency, and each of those does the same for the values
// below it, so a schema such as {"anyOf": [{"items": {"$ref": "#"}},
// {"items": {"$ref": "#"}}]} needs 2^n of them at once for n nested arrays and
// would exhaust memory. Past this budget validation stops with
// validation_too_wide, an ordinary error in R. Sound schemas stay far below
// it: it takes a fan-out that multiplies at every level to come near.
const size_t kMaxLiveValidators = 100000;

// The most call stack that validation may take below the frame that reads the
// document. Every value starts its sub-validators from inside its parent's
// handling of the same event, so a chain of references through "allOf",
// "anyOf", "oneOf", "not" or schema dependencies recurses once per link for
// every event, however flat the schema tree is: {"not": {"$ref": ...}} chained
// 50000 times overflows an 8 MB stack. Past this budget validation stops with
// validation_too_deep, an ordinary error in R. A megabyte takes chains of
// thousands of links; documents nested to the reader's limit of 1000 levels
// under a recursive "allOf" stay well inside it.
const size_t kMaxValidationStack = 1 << 20;

// The work that sub-validators may do: kNestedWorkAllowance units, plus
// kNestedWorkPerValue for every value of the document. A unit is one value
// begun by one sub-validator, plus one for each schema on that sub-validator's
// stack, since the library hands each event to the sub-validators of every
// schema on the stack, and each of those does the same down its own stack. A
// recursive schema whose recursion passes through "allOf" or "anyOf" thus
// costs time cubic in the depth of the document ({"items": {"allOf":
// [{"$ref": "#"}]}} on 999 nested arrays: seconds; with a few links per level:
// minutes). Past the budget validation stops with validation_too_costly, an
// ordinary error in R. Sound schemas on real data do a few units per value;
// a tree recursing through "allOf" passes up to about 300 levels deep.
const uint64_t kNestedWorkAllowance = 10000000;
const uint64_t kNestedWorkPerValue = 1000;
// Making (and later releasing) a sub-validator costs as much as this many
// units: it allocates its own stacks.
const uint64_t kNestedWorkPerValidator = 100;

// One more value begun by `validator` with `contexts` schemas on its stack:
// counted for the top validator, and as work against the budget above for a
// sub-validator.
inline void count_value(SchemaAllocator& state, const void* validator, size_t contexts) {
  if (validator == state.top) {
    ++state.values;
  } else {
    state.nested_work += 1 + contexts;
    if (state.nested_work > kNestedWorkAllowance + kNestedWorkPerValue * state.values) throw validation_too_costly();
  }
}

// Takes back count_value() for a value that is begun again.
inline void uncount_value(SchemaAllocator& state, const void* validator, size_t contexts) {
  if (validator == state.top)
    --state.values;
  else
    state.nested_work -= 1 + contexts;
}

inline uintptr_t current_frame() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

typedef rapidjson::GenericSchemaDocument<rapidjson::Value, SchemaAllocator> SchemaDocument;
typedef rapidjson::GenericSchemaValidator<SchemaDocument, rapidjson::BaseReaderHandler<rapidjson::UTF8<> >,
                                          SchemaAllocator>
    SchemaValidator;
}  // namespace tarnwick

#endif  // TARNWICK_SCHEMA_BUDGETS_H
