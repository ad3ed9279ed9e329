// The bounds of one evaluation, counted in levels and units of work so that
// a schema is refused the same way on every build: evaluations alive at once
// (validation_too_wide), levels of evaluations inside evaluations
// (validation_too_deep) and the work of nested evaluations beyond what the
// document itself takes (validation_too_costly).
#ifndef TARNWICK_EVALUATE_BUDGETS_H
#define TARNWICK_EVALUATE_BUDGETS_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "../budget_errors.h"

namespace tarnwick {
namespace evaluate {

// Every "allOf", "anyOf", "oneOf", "not", schema dependency, if/then/else,
// pattern schema and unmatched "contains" gives a value an evaluation of its
// own, and each does the same below it, so a fan-out that multiplies at
// every level of the document would exhaust memory.
const size_t kMaxLiveEvaluations = 100000;

// An evaluation inside an evaluation is one level; a chain of references
// through in-place sub-schemas adds one per link. Each level takes a few
// frames of the machine stack while an event is handed down: 5000 levels
// take under 1 MB at -O2, far inside the 8 MB of R's thread and of worker
// threads; under AddressSanitizer, whose red zones inflate every frame, they
// take 6 to 8 MB (tools/sanitize.sh gives its R process 16 MB).
const unsigned kMaxLevels = 5000;

// kNestedWorkAllowance units, plus kNestedWorkPerValue for every value of the
// document. A nested evaluation pays one unit per value it begins plus one
// per value it has open, and kNestedWorkPerEvaluation when it is made.
const uint64_t kNestedWorkAllowance = 10000000;
const uint64_t kNestedWorkPerValue = 1000;
const uint64_t kNestedWorkPerEvaluation = 100;

// The errors are the engine's own (budget_errors.h): both engines and the
// patterns end a validation with the same types and texts.
using ::tarnwick::validation_too_costly;
using ::tarnwick::validation_too_deep;
using ::tarnwick::validation_too_wide;

// What one evaluation has spent.
struct Spent {
  size_t live = 0;
  uint64_t values = 0;       // begun by the top evaluation
  uint64_t nested_work = 0;  // done by all the others

  void nested(uint64_t units) {
    nested_work += units;
    if (nested_work > kNestedWorkAllowance + kNestedWorkPerValue * values) throw validation_too_costly();
  }
};

}  // namespace evaluate
}  // namespace tarnwick

#endif  // TARNWICK_EVALUATE_BUDGETS_H
