// The members of Schema<SchemaDocument> that the keywords of drafts 06 and
// 07 need beyond those the other rooms specialize: the schema `false` in
// every value's type check, "const" refused at the start of an object or
// array of the wrong kind, "contains" over the elements of an array,
// "integer" taking numbers with a zero fraction, numeric exclusive bounds
// for doubles, and the destructor that releases the block of draft keywords.
// For a draft-04 schema each is the library's member: the draft paths sit
// behind the type bits (kDraftRules, kDraftKeywords) or on the failure path
// of a type check. They are forced inline, as the library's members they
// replace were inlined where the validator calls them: left to the
// compiler, the larger bodies were called out of line, at 1.6% more
// instructions on a draft-04 workload.
//
// Included by schema/corrections.h only, in its place there.
#ifndef TARNWICK_SCHEMA_DRAFT_KEYWORDS_H
#define TARNWICK_SCHEMA_DRAFT_KEYWORDS_H

#include <rapidjson/schema.h>

#include <cmath>
#include <cstring>

#include "drafts.h"
#include "values.h"

RAPIDJSON_NAMESPACE_BEGIN
namespace internal {

template <>
inline Schema<tarnwick::SchemaDocument>::~Schema() {
  if (allocator_) {
    allocator_->Free(enum_);
  }
  if (properties_) {
    for (SizeType i = 0; i < propertyCount_; i++) properties_[i].~Property();
    AllocatorType::Free(properties_);
  }
  if (patternProperties_) {
    for (SizeType i = 0; i < patternPropertyCount_; i++) patternProperties_[i].~PatternProperty();
    AllocatorType::Free(patternProperties_);
  }
  AllocatorType::Free(itemsTuple_);
#if RAPIDJSON_SCHEMA_HAS_REGEX
  if (pattern_) {
    pattern_->~RegexType();
    allocator_->Free(pattern_);
  }
#endif
  if (type_ & tarnwick::fixes::kDraftRules)
    const_cast<tarnwick::fixes::DraftKeywords*>(tarnwick::fixes::draft_keywords(this))->~DraftKeywords();
}

template <>
inline RAPIDJSON_FORCEINLINE bool Schema<tarnwick::SchemaDocument>::Null(Context& context) const {
  if (!(type_ & (1 << kNullSchemaType))) TARNWICK_TYPE_FAILURE_RETURN();
  return CreateParallelValidator(context);
}

template <>
inline RAPIDJSON_FORCEINLINE bool Schema<tarnwick::SchemaDocument>::Bool(Context& context, bool) const {
  if (!(type_ & (1 << kBooleanSchemaType))) TARNWICK_TYPE_FAILURE_RETURN();
  return CreateParallelValidator(context);
}

// Under drafts 06 and 07 "integer" takes a number with a zero fraction
// (2.0, -0.0), which the reader hands over as a double.
template <>
inline RAPIDJSON_FORCEINLINE bool Schema<tarnwick::SchemaDocument>::Double(Context& context, double d) const {
  if (!(type_ & (1 << kNumberSchemaType))) {
    const bool whole = (type_ & tarnwick::fixes::kDraftRules) && (type_ & (1 << kIntegerSchemaType)) &&
                       std::isfinite(d) && d == std::floor(d);
    if (!whole) TARNWICK_TYPE_FAILURE_RETURN();
  }

  if (!minimum_.IsNull() && !CheckDoubleMinimum(context, d)) return false;

  if (!maximum_.IsNull() && !CheckDoubleMaximum(context, d)) return false;

  if (!multipleOf_.IsNull() && !CheckDoubleMultipleOf(context, d)) return false;

  if (type_ & tarnwick::fixes::kDraftKeywords)
    if (const ValueType* failed = tarnwick::fixes::exclusive_bounds(*tarnwick::fixes::draft_keywords(this), d))
      RAPIDJSON_INVALID_KEYWORD_RETURN((*failed));

  return CreateParallelValidator(context);
}

// "const" whose value is no object fails at the start of an object.
template <>
inline RAPIDJSON_FORCEINLINE bool Schema<tarnwick::SchemaDocument>::StartObject(Context& context) const {
  if (!(type_ & (1 << kObjectSchemaType))) TARNWICK_TYPE_FAILURE_RETURN();

  if (type_ & tarnwick::fixes::kDraftKeywords) {
    const tarnwick::fixes::DraftKeywords* d = tarnwick::fixes::draft_keywords(this);
    if (d->const_form && d->const_kind != 'o') RAPIDJSON_INVALID_KEYWORD_RETURN(tarnwick::fixes::DraftKeywordNames::Const());
  }

  if (hasDependencies_ || hasRequired_) {
    context.propertyExist = static_cast<bool*>(context.factory.MallocState(sizeof(bool) * propertyCount_));
    std::memset(context.propertyExist, 0, sizeof(bool) * propertyCount_);
  }

  if (patternProperties_) {  // pre-allocate schema array
    SizeType count = patternPropertyCount_ + 1;  // extra for valuePatternValidatorType
    context.patternPropertiesSchemas =
        static_cast<const SchemaType**>(context.factory.MallocState(sizeof(const SchemaType*) * count));
    context.patternPropertiesSchemaCount = 0;
    std::memset(context.patternPropertiesSchemas, 0, sizeof(SchemaType*) * count);
  }

  return CreateParallelValidator(context);
}

// "const" whose value is no array fails at the start of an array. An array
// under "contains" keeps the "contains" schema in a one-slot array of
// pattern schemas (which an array's context does not otherwise use), with a
// count of one, until an element matches it (see BeginValue() and
// EndValue()); the schema true is kept with a count of zero, and matches
// the first element.
template <>
inline RAPIDJSON_FORCEINLINE bool Schema<tarnwick::SchemaDocument>::StartArray(Context& context) const {
  if (!(type_ & (1 << kArraySchemaType))) TARNWICK_TYPE_FAILURE_RETURN();

  // Before the context turns into an array's: the violation is the value's.
  const tarnwick::fixes::DraftKeywords* d =
      (type_ & tarnwick::fixes::kDraftKeywords) ? tarnwick::fixes::draft_keywords(this) : 0;
  if (d && d->const_form && d->const_kind != 'a')
    RAPIDJSON_INVALID_KEYWORD_RETURN(tarnwick::fixes::DraftKeywordNames::Const());

  context.arrayElementIndex = 0;
  context.inArray = true;

  if (d) {
    if (d->contains) {
      context.patternPropertiesSchemas =
          static_cast<const SchemaType**>(context.factory.MallocState(sizeof(const SchemaType*)));
      context.patternPropertiesSchemas[0] = d->contains;
      context.patternPropertiesSchemaCount = d->contains == GetTypeless() ? 0 : 1;
    }
  }

  return CreateParallelValidator(context);
}

// "contains" not matched by any element fails at the end of the array.
template <>
inline RAPIDJSON_FORCEINLINE bool Schema<tarnwick::SchemaDocument>::EndArray(Context& context, SizeType elementCount) const {
  context.inArray = false;

  if (elementCount < minItems_) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMinItemsString());

  if (elementCount > maxItems_) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMaxItemsString());

  if ((type_ & tarnwick::fixes::kDraftKeywords) && tarnwick::fixes::draft_keywords(this)->contains &&
      context.patternPropertiesSchemas[0])
    RAPIDJSON_INVALID_KEYWORD_RETURN(tarnwick::fixes::DraftKeywordNames::Contains());

  return true;
}

// The library's, and under "contains", while no element has matched, each
// element gets a validator of the "contains" schema (made by the validator
// with the pattern validators, of type kContainsValidator). The schema
// `true` matches the first element without one; once an element matched,
// the rest get none.
template <>
inline RAPIDJSON_FORCEINLINE bool Schema<tarnwick::SchemaDocument>::BeginValue(Context& context) const {
  if (context.inArray) {
    if (uniqueItems_) context.valueUniqueness = true;

    if (itemsList_)
      context.valueSchema = itemsList_;
    else if (itemsTuple_) {
      if (context.arrayElementIndex < itemsTupleCount_)
        context.valueSchema = itemsTuple_[context.arrayElementIndex];
      else if (additionalItemsSchema_)
        context.valueSchema = additionalItemsSchema_;
      else if (additionalItems_)
        context.valueSchema = GetTypeless();
      else
        RAPIDJSON_INVALID_KEYWORD_RETURN(GetItemsString());
    } else
      context.valueSchema = GetTypeless();

    context.arrayElementIndex++;

    if ((type_ & tarnwick::fixes::kDraftKeywords) && tarnwick::fixes::draft_keywords(this)->contains) {
      const SchemaType** contains = context.patternPropertiesSchemas;
      if (contains[0] == GetTypeless()) contains[0] = 0;
      context.valuePatternValidatorType =
          static_cast<Context::PatternValidatorType>(tarnwick::fixes::kContainsValidator);
    }
  }
  return true;
}

}  // namespace internal
RAPIDJSON_NAMESPACE_END

#endif  // TARNWICK_SCHEMA_DRAFT_KEYWORDS_H
