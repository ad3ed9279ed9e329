// What the validator will ignore in a schema: keywords it does not implement,
// references it does not follow, patterns it cannot use, and places that
// should hold a schema or a keyword value of some type but hold something
// else. Nothing here knows R.
#ifndef TARNWICK_SCHEMA_NOTICES_H
#define TARNWICK_SCHEMA_NOTICES_H

#include <string>
#include <vector>

#include "engine.h"

namespace tarnwick {

// The rules the validator applies to a schema document, chosen by the root's
// "$schema" alone: draft 06 or 07 when it names one of them, draft 04 for
// everything else (no "$schema", another draft, a root that is no object).
enum Draft { kDraft04 = 4, kDraft06 = 6, kDraft07 = 7 };
Draft draft_in_force(const rapidjson::Value& root);
// "draft-04", "draft-06", "draft-07".
const char* draft_name(Draft draft);

struct SchemaNotice {
  std::string kind;     // "unknown keyword", "remote reference", "invalid pattern", "not a schema", "other draft"
  std::string pointer;  // the place, as a URI-fragment JSON Pointer ("#/properties/a/format")
  std::string detail;   // one English sentence naming the keyword and what happens to it
};

// The notices for a parsed schema tree, in document order. The walk takes
// time linear in the size of the tree and never recurses.
std::vector<SchemaNotice> schema_notices(const rapidjson::Value& schema);

// How the notices walk reads the value of each name in a schema object
// (schema_notices_keywords.cpp).
enum Reading {
  kUnknown,
  kAnnotation,
  kFormat,
  kType,
  kEnum,
  kConst,
  kSchemaList,  // allOf, anyOf, oneOf
  kNot,
  kSubschema,   // contains, propertyNames, if, then, else
  kSchemaMap,   // properties
  kDefinitions, // definitions, $defs
  kPatternMap,  // patternProperties
  kRequired,
  kDependencies,
  kBooleanOrSchema,  // additionalProperties, additionalItems
  kCount,            // minLength, maxItems, ...
  kItems,
  kBoolean,  // uniqueItems
  kPattern,
  kNumber,     // minimum, maximum
  kExclusive,  // exclusiveMinimum, exclusiveMaximum
  kMultipleOf,
  kId,  // $id
  kRef
};
Reading reading_of(const rapidjson::Value& name, Draft draft);
// Whether the string `name` is `text`.
bool named(const rapidjson::Value& name, const char* text);
// The drafts that have a keyword this one lacks ("draft 07 and later"), or 0.
const char* drafts_with(const rapidjson::Value& name);
// A draft as sentences name it: "draft 04".
const char* draft_words(Draft draft);

// URI references (uri_references.cpp). resolve_uri() is RFC 3986 section
// 5.2 (an empty base leaves a relative reference relative).
std::string resolve_uri(const std::string& base, const std::string& reference);
void split_fragment(const std::string& uri, std::string* without, std::string* fragment, bool* has_fragment);
// A fragment of the characters RFC 3986 allows there and %XX escapes, decoded;
// false for any other character.
bool decode_fragment(const std::string& fragment, std::string* decoded);
// The reference tokens of a decoded fragment that is a JSON Pointer ("" or
// "/..."), ~1 and ~0 undone; false when it is not one.
bool pointer_tokens(const std::string& decoded, std::vector<std::string>* tokens);

}  // namespace tarnwick

#endif  // TARNWICK_SCHEMA_NOTICES_H
