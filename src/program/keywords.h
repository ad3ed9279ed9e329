// The table of keywords: for each, the drafts that compile it, how it
// compiles into a node, and when the evaluator judges it. Adding a draft's
// keyword is adding a row.
#ifndef TARNWICK_PROGRAM_KEYWORDS_H
#define TARNWICK_PROGRAM_KEYWORDS_H

#include <stdint.h>

#include <cstddef>
#include <string>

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
  kAfterEnd,    // when the value ends, after every kAtEnd keyword (drafts 06/07)
  kUnread       // not by this evaluator: judged as a name it does not know
};

// How the notices treat a keyword of the draft in force.
enum Notes {
  kQuiet,        // no notice of its own, not even repeated or beside a "$ref" (annotations: annotations.cpp)
  kChecked,      // its rule runs; beside a local "$ref" it is ignored
  kBesideRef,    // its rule runs beside a local "$ref" too ("format", "definitions")
  kReferenceRow  // "$ref" itself
};

// The in-place sub-schemas whose failure the table of early stops follows.
enum InPlace { kNotInPlace, kAllOf, kAnyOf, kOneOf, kNot, kDependencies };

struct KeywordSite;
typedef void (*NoticeKeyword)(const KeywordSite& site);

typedef void (*CompileKeyword)(Compiler& compiler, NodeId node, const rapidjson::Value& value,
                               const rapidjson::Value& schema, const Path& path);

// Drafts by number: 3, 4, 6, 7, 2019 (2019-09), 2020 (2020-12). Rows of
// drafts the validator does not implement name keywords for the notices.
struct Keyword {
  const char* name;
  int first_draft, last_draft;  // the drafts that read it
  CompileKeyword compile;       // null: nothing to compile (an annotation, or compiled by another row)
  When when;
  InPlace in_place;
  Notes notes;
  NoticeKeyword notice;  // null: nothing to notice in its value
  int introduced;        // the draft that brought it, when not first_draft
  bool retired;          // gone from the newest draft
};

const int kNewestDraft = 2020;

// Every row, in the order a schema compiles and its end keywords are judged.
const Keyword* keyword_table(size_t* count);
// The rows of one name, by their index in the table, in its order.
struct KeywordRows {
  uint16_t index[2];
  uint16_t count = 0;
};
// The rows of `name`, or null for a name the table does not know.
const KeywordRows* keyword_rows(const char* name, size_t length);
// The row of `name` (any draft), or null for a keyword the table does not know.
const Keyword* find_keyword(const char* name, size_t length);
// The row of `name` that `draft` reads, or null.
const Keyword* keyword_of_draft(const char* name, size_t length, int draft);
// The drafts that have `name`, in words ("draft 07 and later"), or null.
std::string drafts_with(const char* name, size_t length);

// A size limit ("minLength", "maxItems", ...): an unsigned integer of 32
// bits; under drafts 06 and 07 also a double with a zero fraction in that
// range. False for a value the compiler does not read.
bool read_count(const rapidjson::Value& v, Draft draft, uint32_t* out);

// "format", asserted where the program asserts formats (format_keyword.cpp).
void compile_format(Compiler& compiler, NodeId node, const rapidjson::Value& value, const rapidjson::Value& schema,
                    const Path& path);

// The rules of keyword_notices.cpp, one per way a value is read.
void notice_format(const KeywordSite&);
void notice_type(const KeywordSite&);
void notice_enum(const KeywordSite&);
void notice_schema_list(const KeywordSite&);
void notice_not(const KeywordSite&);
void notice_subschema(const KeywordSite&);
void notice_schema_map(const KeywordSite&);
void notice_required(const KeywordSite&);
void notice_dependencies(const KeywordSite&);
void notice_boolean_or_schema(const KeywordSite&);
void notice_count(const KeywordSite&);
void notice_items(const KeywordSite&);
void notice_boolean(const KeywordSite&);
void notice_pattern(const KeywordSite&);
void notice_number(const KeywordSite&);
void notice_exclusive_flag(const KeywordSite&);
void notice_exclusive_bound(const KeywordSite&);
void notice_multiple_of(const KeywordSite&);
void notice_id(const KeywordSite&);
void notice_reference(const KeywordSite&);
void notice_anchor(const KeywordSite&);
void notice_not_built(const KeywordSite&);
void notice_dynamic_reference(const KeywordSite&);
void notice_dependent_required(const KeywordSite&);
void notice_items_2020(const KeywordSite&);

}  // namespace program
}  // namespace tarnwick

#endif  // TARNWICK_PROGRAM_KEYWORDS_H
