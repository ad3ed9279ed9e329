// The keyword members of Schema<SchemaDocument> that judge strings, member
// names and objects: patterns searched over the whole string (NULs
// included), "patternProperties" with "additionalProperties" (the library
// judged a matched member against the previous member's schema, or let a
// failing one pass), "enum" by canonical form, "minLength" and "maxLength"
// in code points for any bytes, and property "dependencies" by index lists.
//
// Included by schema/corrections.h only, in its place there.
#ifndef TARNWICK_SCHEMA_KEYWORDS_H
#define TARNWICK_SCHEMA_KEYWORDS_H

#include <rapidjson/schema.h>

#include <cstring>

#include "values.h"
#include "references.h"

RAPIDJSON_NAMESPACE_BEGIN
namespace internal {

///////////////////////////////////////////////////////////////////////////////
// Schema<SchemaDocument>::IsPatternMatch(): the whole string is searched,
// not the part before its first NUL.
template <>
inline bool Schema<tarnwick::SchemaDocument>::IsPatternMatch(const RegexType* pattern, const Ch* str,
                                                              SizeType length) {
  return pattern->Search(str, length);
}

// Schema<SchemaDocument>::Key(): "patternProperties" with "additionalProperties".
//
// The library's Key() mishandles a member whose name matches a pattern but is
// not listed under "properties":
//  - with "additionalProperties": false it returns without choosing a schema
//    for the value, so the value is judged against whichever schema the
//    previous member left behind (a wrong verdict naming that member's
//    schema), or against none, which corrupts the validator's stack;
//  - with an "additionalProperties" schema it adds that schema to the pattern
//    schemas and accepts the value when either side accepts it, so a value
//    failing its pattern schema passed;
//  - the kind of pattern check chosen for one member is never reset, so it
//    carries over to the members after it.
// Now a member matched by "properties" or "patternProperties" is judged by
// those schemas only, all of which must accept it, exactly as the library
// does when "additionalProperties" is absent (with its messages), and
// "additionalProperties" judges only the members that neither matches. A name
// that only "required" or "dependencies" lists is not matched by "properties"
// (see tarnwick::fixes::unlisted_property()); it is still marked present.
// Names are found through the constructor's hash table when there are many.
// Under drafts 06 and 07 the name is first judged by "propertyNames", which
// reports at the member's key.
template <>
inline bool Schema<tarnwick::SchemaDocument>::Key(Context& context, const Ch* str, SizeType len, bool) const {
  if (type_ & tarnwick::fixes::kDraftKeywords) {
    const SchemaType* names = tarnwick::fixes::draft_keywords(this)->property_names;
    if (names && names != GetTypeless() && !tarnwick::fixes::name_accepted(*names, context, str, len))
      RAPIDJSON_INVALID_KEYWORD_RETURN(tarnwick::fixes::DraftKeywordNames::PropertyNames());
  }
  context.patternPropertiesSchemaCount = 0;
  context.valuePatternValidatorType = Context::kPatternValidatorOnly;
  if (patternProperties_) {
    for (SizeType i = 0; i < patternPropertyCount_; i++)
      if (patternProperties_[i].pattern && IsPatternMatch(patternProperties_[i].pattern, str, len))
        context.patternPropertiesSchemas[context.patternPropertiesSchemaCount++] = patternProperties_[i].schema;
  }

  SizeType index = 0;
  bool found = false;
  if (const SizeType slots = tarnwick::fixes::name_table_slots(propertyCount_)) {
    // The hash table after the property array (see the constructor).
    const SizeType* table = reinterpret_cast<const SizeType*>(properties_ + propertyCount_);
    for (SizeType h = tarnwick::fixes::name_hash(str, len); table[h & (slots - 1)]; ++h) {
      const SizeType i = table[h & (slots - 1)] - 1;
      if (properties_[i].name.GetStringLength() == len &&
          (len == 0 || std::memcmp(properties_[i].name.GetString(), str, len) == 0)) {
        index = i;
        found = true;
        break;
      }
    }
  } else
    found = FindPropertyIndex(ValueType(str, len).Move(), &index);
  bool listed = false;
  if (found) {
    if (context.propertyExist) context.propertyExist[index] = true;
    listed = properties_[index].schema != tarnwick::fixes::unlisted_property();
  }
  if (listed) {
    if (context.patternPropertiesSchemaCount > 0) {
      context.patternPropertiesSchemas[context.patternPropertiesSchemaCount++] = properties_[index].schema;
      context.valueSchema = GetTypeless();
      context.valuePatternValidatorType = Context::kPatternValidatorWithProperty;
    } else
      context.valueSchema = properties_[index].schema;

    return true;
  }

  if (context.patternPropertiesSchemaCount > 0) {  // patternProperties are not additional properties
    context.valueSchema = GetTypeless();
    return true;
  }

  if (additionalPropertiesSchema_) {
    context.valueSchema = additionalPropertiesSchema_;
    return true;
  } else if (additionalProperties_) {
    context.valueSchema = GetTypeless();
    return true;
  }

  RAPIDJSON_INVALID_KEYWORD_RETURN(GetAdditionalPropertiesString());
}

///////////////////////////////////////////////////////////////////////////////
// Schema<SchemaDocument>::EndValue(): "enum" decided by exact comparison of
// canonical forms (see the hasher) instead of by 64-bit hashes alone, and,
// under drafts 06 and 07, "const" and "if"/"then"/"else" judged after the
// library's keywords. An element of an array whose "contains" is not yet
// matched carries the "contains" validator as its one pattern validator
// (see BeginValue()); when it accepts the element, the array's context is
// told, and no validator is made for the elements after it. The rest is the
// library's member unchanged.
template <>
inline bool Schema<tarnwick::SchemaDocument>::EndValue(Context& context) const {
  if (context.patternPropertiesValidatorCount > 0 &&
      context.objectPatternValidatorType == static_cast<typename Context::PatternValidatorType>(
                                                tarnwick::fixes::kContainsValidator)) {
    if (context.patternPropertiesValidators[0]->IsValid()) tarnwick::fixes::contains_matched(context);
  } else if (context.patternPropertiesValidatorCount > 0) {
    bool otherValid = false;
    SizeType count = context.patternPropertiesValidatorCount;
    if (context.objectPatternValidatorType != Context::kPatternValidatorOnly)
      otherValid = context.patternPropertiesValidators[--count]->IsValid();

    bool patternValid = true;
    for (SizeType i = 0; i < count; i++)
      if (!context.patternPropertiesValidators[i]->IsValid()) {
        patternValid = false;
        break;
      }

    if (context.objectPatternValidatorType == Context::kPatternValidatorOnly) {
      if (!patternValid) RAPIDJSON_INVALID_KEYWORD_RETURN(GetPatternPropertiesString());
    } else if (context.objectPatternValidatorType == Context::kPatternValidatorWithProperty) {
      if (!patternValid || !otherValid) RAPIDJSON_INVALID_KEYWORD_RETURN(GetPatternPropertiesString());
    } else if (!patternValid && !otherValid)  // kPatternValidatorWithAdditionalProperty)
      RAPIDJSON_INVALID_KEYWORD_RETURN(GetPatternPropertiesString());
  }

  if (enum_) {
    const tarnwick::fixes::ValueForm* value = static_cast<const tarnwick::fixes::ValueForm*>(context.hasher);
    if (!tarnwick::fixes::enum_contains(enum_, enumCount_, *value)) RAPIDJSON_INVALID_KEYWORD_RETURN(GetEnumString());
  }

  if (allOf_.schemas)
    for (SizeType i = allOf_.begin; i < allOf_.begin + allOf_.count; i++)
      if (!context.validators[i]->IsValid()) RAPIDJSON_INVALID_KEYWORD_RETURN(GetAllOfString());

  if (anyOf_.schemas) {
    for (SizeType i = anyOf_.begin; i < anyOf_.begin + anyOf_.count; i++)
      if (context.validators[i]->IsValid()) goto foundAny;
    RAPIDJSON_INVALID_KEYWORD_RETURN(GetAnyOfString());
  foundAny:;
  }

  if (oneOf_.schemas) {
    bool oneValid = false;
    for (SizeType i = oneOf_.begin; i < oneOf_.begin + oneOf_.count; i++)
      if (context.validators[i]->IsValid()) {
        if (oneValid)
          RAPIDJSON_INVALID_KEYWORD_RETURN(GetOneOfString());
        else
          oneValid = true;
      }
    if (!oneValid) RAPIDJSON_INVALID_KEYWORD_RETURN(GetOneOfString());
  }

  if (not_ && context.validators[notValidatorIndex_]->IsValid()) RAPIDJSON_INVALID_KEYWORD_RETURN(GetNotString());

  if (type_ & tarnwick::fixes::kDraftKeywords)
    if (const ValueType* failed = tarnwick::fixes::end_draft_keywords(*tarnwick::fixes::draft_keywords(this), context))
      RAPIDJSON_INVALID_KEYWORD_RETURN((*failed));

  return true;
}

// Schema<SchemaDocument>::String(): the library's, with the length counted
// by tarnwick::fixes::count_code_points() (see there), so that "minLength"
// and "maxLength" hold for strings that are not well-formed UTF-8 too, and
// the schema `false` failing with its own keyword.
template <>
inline bool Schema<tarnwick::SchemaDocument>::String(Context& context, const Ch* str, SizeType length, bool) const {
  if (!(type_ & (1 << kStringSchemaType))) TARNWICK_TYPE_FAILURE_RETURN();

  if (minLength_ != 0 || maxLength_ != SizeType(~0)) {
    const SizeType count = tarnwick::fixes::count_code_points(str, length);
    if (count < minLength_) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMinLengthString());
    if (count > maxLength_) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMaxLengthString());
  }

  if (pattern_ && !IsPatternMatch(pattern_, str, length)) RAPIDJSON_INVALID_KEYWORD_RETURN(GetPatternString());

  return CreateParallelValidator(context);
}

// Schema<SchemaDocument>::EndObject(): the library's, except that the
// property dependencies of a name are the list of indices the constructor
// stores in Property::dependencies (its first element is their count)
// instead of the library's table of one flag per property name.
template <>
inline bool Schema<tarnwick::SchemaDocument>::EndObject(Context& context, SizeType memberCount) const {
  if (hasRequired_)
    for (SizeType index = 0; index < propertyCount_; index++)
      if (properties_[index].required)
        if (!context.propertyExist[index]) RAPIDJSON_INVALID_KEYWORD_RETURN(GetRequiredString());

  if (memberCount < minProperties_) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMinPropertiesString());

  if (memberCount > maxProperties_) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMaxPropertiesString());

  if (hasDependencies_) {
    for (SizeType sourceIndex = 0; sourceIndex < propertyCount_; sourceIndex++)
      if (context.propertyExist[sourceIndex]) {
        if (properties_[sourceIndex].dependencies) {
          const SizeType* list = reinterpret_cast<const SizeType*>(properties_[sourceIndex].dependencies);
          for (SizeType k = 1; k <= list[0]; k++)
            if (!context.propertyExist[list[k]]) RAPIDJSON_INVALID_KEYWORD_RETURN(GetDependenciesString());
        } else if (properties_[sourceIndex].dependenciesSchema)
          if (!context.validators[properties_[sourceIndex].dependenciesValidatorIndex]->IsValid())
            RAPIDJSON_INVALID_KEYWORD_RETURN(GetDependenciesString());
      }
  }

  return true;
}
}  // namespace internal
RAPIDJSON_NAMESPACE_END

#endif  // TARNWICK_SCHEMA_KEYWORDS_H
