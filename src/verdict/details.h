// The detail of an error: a short text a person reads ("must be >= 1, got
// 0"), composed from the keyword that failed, the schema node holding it and
// what the evaluator knew of the value where it failed. One composer per
// keyword (details.cpp); values are cut at kDetailValueLength bytes.
#ifndef TARNWICK_VERDICT_DETAILS_H
#define TARNWICK_VERDICT_DETAILS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "../program/program.h"

namespace tarnwick {

const size_t kDetailValueLength = 40;

// What is known of a failed value where its error was found.
struct ErrorFacts {
  const program::Node* node = nullptr;  // the schema holding the keyword
  const char* keyword = nullptr;
  std::string value;        // the value as JSON text, cut; empty: not known (a container)
  const char* got = nullptr;  // the value's type name; null: not known
  std::string member;       // the member name the error is about (required, additionalProperties...)
  int64_t count = -1;       // characters of a string, members or elements counted; -1: not known
  std::string branches;     // in-place sub-schemas: what their branches did, already composed
};

std::string compose_detail(const ErrorFacts& facts);

// `s` (n bytes) as a JSON string, cut at kDetailValueLength bytes (never
// inside a UTF-8 sequence) with "..." after it.
std::string quoted_cut(const char* s, size_t n);
// A canonical form (json/canonical_form.h) as JSON text, cut.
std::string form_as_json(const std::string& form);
// A number as the shortest text that reads back as it.
std::string number_text(double d);

// The last row of a document whose errors ran past the limit.
std::string too_many_errors_detail(size_t limit);

}  // namespace tarnwick

#endif  // TARNWICK_VERDICT_DETAILS_H
