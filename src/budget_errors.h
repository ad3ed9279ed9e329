// The errors that end one validation without a verdict when a work budget is
// spent (evaluate/budgets.h says why each budget is what it is). Patterns throw
// validation_too_costly too, when a backtracking search runs over its steps.
#ifndef TARNWICK_BUDGET_ERRORS_H
#define TARNWICK_BUDGET_ERRORS_H

#include <stdexcept>

namespace tarnwick {

class validation_too_wide : public std::runtime_error {
 public:
  validation_too_wide()
      : std::runtime_error(
            "The schema makes validation fan out into more than 100000 sub-schema checks at once; "
            "validation was stopped") {}
};

class validation_too_deep : public std::runtime_error {
 public:
  validation_too_deep()
      : std::runtime_error(
            "The schema chains sub-schema checks too deeply (references through allOf, anyOf, oneOf, not "
            "or dependencies); validation was stopped") {}
};

class validation_too_costly : public std::runtime_error {
 public:
  validation_too_costly()
      : std::runtime_error(
            "The schema makes the sub-schema checks of this document grow faster than the document itself; "
            "validation was stopped") {}
};

}  // namespace tarnwick

#endif  // TARNWICK_BUDGET_ERRORS_H
