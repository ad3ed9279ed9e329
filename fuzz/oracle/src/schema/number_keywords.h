// The keyword members of Schema<SchemaDocument> that judge numbers:
// "minimum" and "maximum" compared exactly (the library rounds integers above
// 2^53 to double), no overflow on the most negative integer, and
// "multipleOf" on decimal values (the library's floating remainder is wrong
// both ways).
//
// Included by schema/corrections.h only, in its place there.
#ifndef TARNWICK_SCHEMA_NUMBER_KEYWORDS_H
#define TARNWICK_SCHEMA_NUMBER_KEYWORDS_H

#include <rapidjson/schema.h>

#include <cmath>

#include "values.h"

RAPIDJSON_NAMESPACE_BEGIN
namespace internal {

// Schema<SchemaDocument>::CheckInt(): the library's, except that
//  - for an integer "multipleOf" the magnitude of a negative number is taken
//    in unsigned arithmetic: the library negates the int64_t, which overflows
//    for -9223372036854775808 (undefined behaviour);
//  - a "minimum" or "maximum" that is a double is compared with the integer
//    exactly (tarnwick::fixes::compare_integer), not through a double;
//  - under drafts 06 and 07, numeric "exclusiveMinimum" and
//    "exclusiveMaximum" are judged after the library's keywords, and the
//    schema `false` fails with its own keyword (so in CheckUint()).
template <>
inline bool Schema<tarnwick::SchemaDocument>::CheckInt(Context& context, int64_t i) const {
  if (!(type_ & ((1 << kIntegerSchemaType) | (1 << kNumberSchemaType)))) TARNWICK_TYPE_FAILURE_RETURN();

  if (!minimum_.IsNull()) {
    if (minimum_.IsInt64()) {
      if (exclusiveMinimum_ ? i <= minimum_.GetInt64() : i < minimum_.GetInt64())
        RAPIDJSON_INVALID_KEYWORD_RETURN(GetMinimumString());
    } else if (minimum_.IsUint64()) {
      RAPIDJSON_INVALID_KEYWORD_RETURN(GetMinimumString());  // i <= max(int64_t) < minimum.GetUint64()
    } else {
      const int c = tarnwick::fixes::compare_integer(i, minimum_.GetDouble());
      if (exclusiveMinimum_ ? c <= 0 : c < 0) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMinimumString());
    }
  }

  if (!maximum_.IsNull()) {
    if (maximum_.IsInt64()) {
      if (exclusiveMaximum_ ? i >= maximum_.GetInt64() : i > maximum_.GetInt64())
        RAPIDJSON_INVALID_KEYWORD_RETURN(GetMaximumString());
    } else if (maximum_.IsUint64())
      /* do nothing */;  // i <= max(int64_t) < maximum_.GetUint64()
    else {
      const int c = tarnwick::fixes::compare_integer(i, maximum_.GetDouble());
      if (exclusiveMaximum_ ? c >= 0 : c > 0) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMaximumString());
    }
  }

  if (!multipleOf_.IsNull()) {
    if (multipleOf_.IsUint64()) {
      const uint64_t magnitude = i >= 0 ? static_cast<uint64_t>(i) : 0 - static_cast<uint64_t>(i);
      if (magnitude % multipleOf_.GetUint64() != 0) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMultipleOfString());
    } else if (!tarnwick::fixes::is_multiple(i >= 0 ? static_cast<uint64_t>(i) : 0 - static_cast<uint64_t>(i),
                                             multipleOf_))
      RAPIDJSON_INVALID_KEYWORD_RETURN(GetMultipleOfString());
  }

  if (type_ & tarnwick::fixes::kDraftKeywords)
    if (const ValueType* failed = tarnwick::fixes::exclusive_bounds(*tarnwick::fixes::draft_keywords(this), i))
      RAPIDJSON_INVALID_KEYWORD_RETURN((*failed));

  return true;
}

// Schema<SchemaDocument>::CheckUint(): the library's, except that a
// "minimum" or "maximum" that is a double is compared with the integer
// exactly (tarnwick::fixes::compare_integer), not through a double.
template <>
inline bool Schema<tarnwick::SchemaDocument>::CheckUint(Context& context, uint64_t i) const {
  if (!(type_ & ((1 << kIntegerSchemaType) | (1 << kNumberSchemaType)))) TARNWICK_TYPE_FAILURE_RETURN();

  if (!minimum_.IsNull()) {
    if (minimum_.IsUint64()) {
      if (exclusiveMinimum_ ? i <= minimum_.GetUint64() : i < minimum_.GetUint64())
        RAPIDJSON_INVALID_KEYWORD_RETURN(GetMinimumString());
    } else if (minimum_.IsInt64())
      /* do nothing */;  // i >= 0 > minimum.Getint64()
    else {
      const int c = tarnwick::fixes::compare_integer(i, minimum_.GetDouble());
      if (exclusiveMinimum_ ? c <= 0 : c < 0) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMinimumString());
    }
  }

  if (!maximum_.IsNull()) {
    if (maximum_.IsUint64()) {
      if (exclusiveMaximum_ ? i >= maximum_.GetUint64() : i > maximum_.GetUint64())
        RAPIDJSON_INVALID_KEYWORD_RETURN(GetMaximumString());
    } else if (maximum_.IsInt64())
      RAPIDJSON_INVALID_KEYWORD_RETURN(GetMaximumString());  // i >= 0 > maximum_
    else {
      const int c = tarnwick::fixes::compare_integer(i, maximum_.GetDouble());
      if (exclusiveMaximum_ ? c >= 0 : c > 0) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMaximumString());
    }
  }

  if (!multipleOf_.IsNull()) {
    if (multipleOf_.IsUint64()) {
      if (i % multipleOf_.GetUint64() != 0) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMultipleOfString());
    } else if (!tarnwick::fixes::is_multiple(i, multipleOf_))
      RAPIDJSON_INVALID_KEYWORD_RETURN(GetMultipleOfString());
  }

  if (type_ & tarnwick::fixes::kDraftKeywords)
    if (const ValueType* failed = tarnwick::fixes::exclusive_bounds(*tarnwick::fixes::draft_keywords(this), i))
      RAPIDJSON_INVALID_KEYWORD_RETURN((*failed));

  return true;
}

// CheckDoubleMinimum() and CheckDoubleMaximum(), which judge a double
// document: the library's, except that an integer limit is compared with the
// double exactly instead of being converted to a double, which rounds above
// 2^53: the double 2^64 passed a "maximum" of 2^64 - 1.
template <>
inline bool Schema<tarnwick::SchemaDocument>::CheckDoubleMinimum(Context& context, double d) const {
  int c;  // the sign of d - minimum
  if (minimum_.IsInt64())
    c = -tarnwick::fixes::compare_integer(minimum_.GetInt64(), d);
  else if (minimum_.IsUint64())
    c = -tarnwick::fixes::compare_integer(minimum_.GetUint64(), d);
  else
    c = d < minimum_.GetDouble() ? -1 : (d > minimum_.GetDouble() ? 1 : 0);
  if (exclusiveMinimum_ ? c <= 0 : c < 0) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMinimumString());
  return true;
}

template <>
inline bool Schema<tarnwick::SchemaDocument>::CheckDoubleMaximum(Context& context, double d) const {
  int c;  // the sign of d - maximum
  if (maximum_.IsInt64())
    c = -tarnwick::fixes::compare_integer(maximum_.GetInt64(), d);
  else if (maximum_.IsUint64())
    c = -tarnwick::fixes::compare_integer(maximum_.GetUint64(), d);
  else
    c = d < maximum_.GetDouble() ? -1 : (d > maximum_.GetDouble() ? 1 : 0);
  if (exclusiveMaximum_ ? c >= 0 : c > 0) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMaximumString());
  return true;
}

// CheckDoubleMultipleOf(): decided on decimal values (see
// tarnwick::fixes::is_multiple). The library's a - floor(a / b) * b rounds
// the quotient and ignores the remainder's sign: 0.6000000000000001 and 1e308
// passed 0.1 and 0.3, 19.99 failed 0.01, and above 2^53 every double came out
// a multiple of 3.
template <>
inline bool Schema<tarnwick::SchemaDocument>::CheckDoubleMultipleOf(Context& context, double d) const {
  if (!tarnwick::fixes::is_multiple(d, multipleOf_)) RAPIDJSON_INVALID_KEYWORD_RETURN(GetMultipleOfString());
  return true;
}
}  // namespace internal
RAPIDJSON_NAMESPACE_END

#endif  // TARNWICK_SCHEMA_NUMBER_KEYWORDS_H
