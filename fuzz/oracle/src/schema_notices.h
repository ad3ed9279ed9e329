// What the validator will ignore in a schema: keywords it does not implement,
// references it does not follow, patterns it cannot use, and places that
// should hold a schema or a keyword value of some type but hold something
// else. Nothing here knows R.
#ifndef TARNWICK_SCHEMA_NOTICES_H
#define TARNWICK_SCHEMA_NOTICES_H

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine.h"

namespace tarnwick {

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

// Local "$ref"s as the compiler reads them, for the notices walk
// (schema_notices_references.cpp). In draft 04 a local reference is a "#"
// fragment that is a JSON Pointer into the whole document; from draft 06 on,
// a reference resolved against the base that "$id" gives the schema holding
// it, when it names the document or a schema with "$id" in it, by pointer or
// by "$id" name. Fragments may hold the characters RFC 3986 allows there.
class LocalReferences {
 public:
  // Why the compiler takes a "$ref" for no local reference.
  enum Unusable { kNoString, kNotFragment, kOtherDocument, kNoPointer, kNoName };

  LocalReferences(const rapidjson::Value& root, Draft draft);

  // Whether the "$ref" of `object` is a local reference, with `target` set
  // to the value it names (null when it names nothing). Each answer is kept.
  bool local(const rapidjson::Value& object, const rapidjson::Value** target);
  // After local() said no: why.
  Unusable why(const rapidjson::Value& object) const;
  // Whether the "$ref" of `object` is resolved against a base ("$id", from
  // draft 06 on), and what the reference `ref` resolves to there.
  bool by_base(const rapidjson::Value& object) const;
  std::string resolved(const rapidjson::Value& object, const rapidjson::Value& ref) const;

 private:
  typedef rapidjson::Value Value;
  const Value* target_of(const Value& object);
  const Value* unusable(const Value& object, Unusable why);
  void gather_bases();
  size_t identify(const Value& schema, size_t enclosing);
  static void subschemas(const Value& schema, std::vector<const Value*>& out);

  const Value& root_;
  const Draft draft_;
  fixes::References references_;
  SchemaAllocator allocator_;
  const Value unusable_;  // stands for "no local reference" among the kept targets
  std::unordered_map<const Value*, const Value*> targets_;
  std::unordered_map<const Value*, Unusable> why_;
  std::unordered_map<const Value*, std::unique_ptr<fixes::References> > inner_;  // pointers into a schema with "$id"
  std::vector<std::string> bases_;
  size_t root_base_;
  std::unordered_map<const Value*, size_t> base_of_;           // schema object -> its base
  std::unordered_map<std::string, const Value*> documents_;    // base -> the root or the schema with that "$id"
  std::unordered_map<std::string, const Value*> anchors_;      // "$id" with a name fragment -> its schema
};

}  // namespace tarnwick

#endif  // TARNWICK_SCHEMA_NOTICES_H
