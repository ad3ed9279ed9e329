// Drafts 06 and 07: which draft a schema document follows, and where a
// compiled schema keeps the keywords those drafts add.
//
// The draft is decided once, from the root of the schema document (its
// "$schema"), before anything is compiled; it is kept in the document's
// allocator, which every compiled schema of the document reaches.
//
// The room for the new keywords. The library's Schema class has no member
// for "const", "contains", "propertyNames", "if"/"then"/"else" or numeric
// exclusive bounds, and adding one is not possible without changing the
// library. Every Schema object of the package is made by one function,
// SchemaDocument::CreateSchema(), so under drafts 06 and 07 that function
// allocates each schema with a trailing block, a DraftKeywords right after
// the Schema object (reached as `this + 1`). Two bits above the type bits of
// the schema's type_ word say that the block is there (kDraftRules) and that
// it holds keywords that judge values (kDraftKeywords). A type bit test
// loads that word anyway, so a draft-04 schema pays one bit test on the few
// paths that look at the block and nothing in memory; a side table would
// cost a lookup per value and context instead. The library tests type_ only
// bit by bit, so the extra bits change none of its checks.
//
// Included by schema/corrections.h only, in its place there.
#ifndef TARNWICK_SCHEMA_DRAFTS_H
#define TARNWICK_SCHEMA_DRAFTS_H

#include <rapidjson/schema.h>

#include <stdint.h>
#include <cstring>

#include "budgets.h"
#include "values.h"
#include "specializations.h"

namespace tarnwick {

// The draft whose rules a schema document follows.
enum Draft { kDraft04 = 4, kDraft06 = 6, kDraft07 = 7 };

// "draft-04", "draft-06" or "draft-07".
inline const char* draft_name(Draft draft) {
  switch (draft) {
    case kDraft06: return "draft-06";
    case kDraft07: return "draft-07";
    default: return "draft-04";
  }
}

// The draft that the root of a schema document selects: an object whose
// "$schema" is a string naming draft 06 or 07 (http or https, with or
// without one trailing "#"). Everything else keeps the rules of draft 04.
inline Draft draft_of_root(const rapidjson::Value& root) {
  if (!root.IsObject()) return kDraft04;
  rapidjson::Value::ConstMemberIterator m = root.FindMember("$schema");
  if (m == root.MemberEnd() || !m->value.IsString()) return kDraft04;
  const char* s = m->value.GetString();
  size_t n = m->value.GetStringLength();
  static const char kPrefix[] = "json-schema.org/draft-0";
  static const char kSuffix[] = "/schema";
  if (n >= 8 && std::memcmp(s, "https://", 8) == 0) {
    s += 8;
    n -= 8;
  } else if (n >= 7 && std::memcmp(s, "http://", 7) == 0) {
    s += 7;
    n -= 7;
  } else {
    return kDraft04;
  }
  if (n > 0 && s[n - 1] == '#') --n;
  const size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
  if (n != prefix + 1 + suffix || std::memcmp(s, kPrefix, prefix) != 0 ||
      std::memcmp(s + prefix + 1, kSuffix, suffix) != 0)
    return kDraft04;
  if (s[prefix] == '6') return kDraft06;
  if (s[prefix] == '7') return kDraft07;
  return kDraft04;
}

// The draft a compiled schema document follows (defined in document.h).
inline Draft draft_in_force(const SchemaDocument& schema);

namespace fixes {

struct DraftReader {};  // see draft_in_force()

typedef rapidjson::internal::Schema<SchemaDocument> CompiledSchema;
typedef rapidjson::GenericValue<rapidjson::UTF8<>, SchemaAllocator> SchemaValue;

// Bits of a compiled schema's type_ word above its type bits.
const unsigned kDraftRules = 1u << 16;     // compiled under 06/07: the trailing block is there
const unsigned kDraftKeywords = 1u << 17;  // the block holds keywords that judge values

// The keywords of drafts 06 and 07 of one compiled schema, in the block after it.
struct DraftKeywords {
  DraftKeywords()
      : rejects_all(false), const_form(0), const_kind(0), contains(0), property_names(0), if_schema(0),
        then_schema(0), else_schema(0), if_index(0) {}
  ~DraftKeywords() { SchemaAllocator::Free(const_form); }

  bool rejects_all;       // the schema `false`
  uint64_t* const_form;   // "const": the canonical form of its value (compile_enum of one value;
                          // const_form[2] is the size of the form)
  char const_kind;        // 'o' for an object, 'a' for an array, 's' for any other value
  const CompiledSchema* contains;
  const CompiledSchema* property_names;
  const CompiledSchema* if_schema;    // with then/else: their sub-validators start at if_index
  const CompiledSchema* then_schema;  // null when absent
  const CompiledSchema* else_schema;
  rapidjson::SizeType if_index;
  SchemaValue exclusive_minimum;  // numeric bounds; null when absent
  SchemaValue exclusive_maximum;

 private:
  DraftKeywords(const DraftKeywords&);
  DraftKeywords& operator=(const DraftKeywords&);
};

// The keywords that the new checks report, as static strings (the message
// composers and the batch outcomes keep the pointer).
struct DraftKeywordNames {
  static const rapidjson::Value& Const() { static const rapidjson::Value v("const"); return v; }
  static const rapidjson::Value& Contains() { static const rapidjson::Value v("contains"); return v; }
  static const rapidjson::Value& PropertyNames() { static const rapidjson::Value v("propertyNames"); return v; }
  static const rapidjson::Value& If() { static const rapidjson::Value v("if"); return v; }
  static const rapidjson::Value& Then() { static const rapidjson::Value v("then"); return v; }
  static const rapidjson::Value& Else() { static const rapidjson::Value v("else"); return v; }
  static const rapidjson::Value& ExclusiveMinimum() { static const rapidjson::Value v("exclusiveMinimum"); return v; }
  static const rapidjson::Value& ExclusiveMaximum() { static const rapidjson::Value v("exclusiveMaximum"); return v; }
  static const rapidjson::Value& False() { static const rapidjson::Value v("false"); return v; }
};

// An element of an array whose "contains" is still unmatched gets the
// "contains" schema as its one pattern validator, of the pattern validator
// type kPatternValidatorWithAdditionalProperty (2): the mended Key() never
// gives members that type, so it marks the "contains" validator, and it is
// the one type whose failure decides nothing by itself.
const int kContainsValidator = 2;

// The sign of `value` minus `bound` (a number), compared exactly.
inline int compare_to_bound(int64_t value, const SchemaValue& bound) {
  if (bound.IsInt64()) return value < bound.GetInt64() ? -1 : (value > bound.GetInt64() ? 1 : 0);
  if (bound.IsUint64()) return -1;  // value <= max(int64_t) < bound
  return compare_integer(value, bound.GetDouble());
}
inline int compare_to_bound(uint64_t value, const SchemaValue& bound) {
  if (bound.IsUint64()) return value < bound.GetUint64() ? -1 : (value > bound.GetUint64() ? 1 : 0);
  if (bound.IsInt64()) return 1;  // value >= 0 > bound
  return compare_integer(value, bound.GetDouble());
}
inline int compare_to_bound(double value, const SchemaValue& bound) {
  if (bound.IsInt64()) return -compare_integer(bound.GetInt64(), value);
  if (bound.IsUint64()) return -compare_integer(bound.GetUint64(), value);
  const double b = bound.GetDouble();
  return value < b ? -1 : (value > b ? 1 : 0);
}

// The block of draft keywords after a compiled schema whose type_ has kDraftRules.
template <class Schema>
inline const DraftKeywords* draft_keywords(const Schema* schema) {
  return reinterpret_cast<const DraftKeywords*>(schema + 1);
}

// Inside a member of the compiled schema: a failed type check, which the
// schema `false` reports as the keyword "false".
#define TARNWICK_TYPE_FAILURE_RETURN()                                                              \
  RAPIDJSON_INVALID_KEYWORD_RETURN((((type_ & ::tarnwick::fixes::kDraftRules) &&                    \
                                     ::tarnwick::fixes::draft_keywords(this)->rejects_all)          \
                                        ? ::tarnwick::fixes::DraftKeywordNames::False()             \
                                        : GetTypeString()))

// At the start of a value: the hasher that "const" compares by, and the
// sub-validators of "if", "then" and "else" in the context's validators
// array (from if_index on), which the constructor counted.
template <class Context>
inline void start_draft_keywords(const DraftKeywords& d, Context& context) {
  if (d.const_form && !context.hasher) {  // for "const" alone: its form bounds what is kept
    context.hasher = context.factory.CreateHasher();
    static_cast<ValueForm*>(context.hasher)->Limit(static_cast<size_t>(d.const_form[2]));
  }
  if (d.if_schema) {
    rapidjson::SizeType i = d.if_index;
    context.validators[i++] = context.factory.CreateSchemaValidator(*d.if_schema);
    if (d.then_schema) context.validators[i++] = context.factory.CreateSchemaValidator(*d.then_schema);
    if (d.else_schema) context.validators[i] = context.factory.CreateSchemaValidator(*d.else_schema);
  }
}

// The draft keywords judged when a value ends ("const", "if"/"then"/"else"):
// the keyword that fails, or null.
template <class Context>
inline const rapidjson::Value* end_draft_keywords(const DraftKeywords& d, Context& context) {
  if (d.const_form) {
    const ValueForm& value = *static_cast<const ValueForm*>(context.hasher);
    if (value.Over() || !enum_contains(d.const_form, 1, value)) return &DraftKeywordNames::Const();
  }
  if (d.if_schema) {
    const rapidjson::SizeType then_index = d.if_index + 1, else_index = then_index + (d.then_schema ? 1 : 0);
    if (context.validators[d.if_index]->IsValid()) {
      if (d.then_schema && !context.validators[then_index]->IsValid()) return &DraftKeywordNames::Then();
    } else if (d.else_schema && !context.validators[else_index]->IsValid()) {
      return &DraftKeywordNames::Else();
    }
  }
  return 0;
}

// An element has matched the "contains" of the array that holds it. The
// element's context lies right above the array's on the validator's stack of
// contexts (the library pushes each value's context onto its parent's), and
// the array's context holds the "contains" schema in its one-slot array of
// pattern schemas until an element matches (see StartArray()).
template <class Context>
inline void contains_matched(Context& element) {
  Context& array = (&element)[-1];
  array.patternPropertiesSchemas[0] = 0;
  array.patternPropertiesSchemaCount = 0;
}

// Numeric "exclusiveMinimum" and "exclusiveMaximum": the keyword that
// `value` fails, or null.
template <class Number>
inline const rapidjson::Value* exclusive_bounds(const DraftKeywords& d, Number value) {
  if (!d.exclusive_minimum.IsNull() && compare_to_bound(value, d.exclusive_minimum) <= 0)
    return &DraftKeywordNames::ExclusiveMinimum();
  if (!d.exclusive_maximum.IsNull() && compare_to_bound(value, d.exclusive_maximum) >= 0)
    return &DraftKeywordNames::ExclusiveMaximum();
  return 0;
}

// Whether a member name passes "propertyNames": the name judged as a string
// on a context of its own, as a validator judges a string at its root (the
// schema's check, the event handed to the hasher and sub-validators that the
// check made, then the value's end), without a validator of its own for
// every name.
template <class Context>
inline bool name_accepted(const CompiledSchema& schema, Context& context, const char* name,
                          rapidjson::SizeType length) {
  Context check(context.factory, &schema);
  if (!schema.String(check, name, length, false)) return false;
  if (check.hasher) static_cast<ValueForm*>(check.hasher)->String(name, length, false);
  for (rapidjson::SizeType i = 0; i < check.validatorCount; ++i)
    static_cast<SchemaValidator*>(check.validators[i])->String(name, length, false);
  return schema.EndValue(check);
}

}  // namespace fixes
}  // namespace tarnwick

#endif  // TARNWICK_SCHEMA_DRAFTS_H
