// The keywords of each draft the validator implements, as the notices walk
// reads them, and the keywords of the drafts it does not implement. Which
// draft is in force is decided by the root's "$schema" alone.
#include <cstring>
#include <string>

#include "schema_notices.h"

namespace tarnwick {

namespace {

// Classifies the member names of a schema object by looking them up in two constant tables. One
// table gives the reading of a name, subject to the draft it starts in; the other gives wording
// for names that belong to particular drafts. A caller takes the reading for its draft first, and
// on kUnknown can ask which drafts do have the keyword. The base-gathering pass of LocalReferences
// uses the same readings to find subschemas, so a changed reading also changes which "$id"s are
// registered. Nothing here changes after start-up.
typedef rapidjson::Value Value;

struct Keyword {
  const char* name;
  // One reading serves every draft from `since` on, even where the value's form differs:
  // "exclusiveMinimum" is a boolean in draft 04 and a number from draft 06, yet both read as
  // kExclusive. Code that checks the value therefore needs the draft as well.
  Reading reading;
  // There is no last draft: a row stays in force for all later ones. The lookup compares with <=,
  // so the Draft enumerators must rise from 04 to 07.
  Draft since;  // the first draft that reads it so
};

// Draft 04's keywords, then those that drafts 06 and 07 add. "definitions"
// and "$defs" hold schemas for references and constrain nothing; the
// annotations constrain nothing in any draft.
const Keyword kKeywords[] = {
    {"title", kAnnotation, kDraft04},
    {"description", kAnnotation, kDraft04},
    {"default", kAnnotation, kDraft04},
    {"examples", kAnnotation, kDraft04},
    {"$comment", kAnnotation, kDraft04},
    {"id", kAnnotation, kDraft04},
    {"$schema", kAnnotation, kDraft04},
    {"readOnly", kAnnotation, kDraft04},
    {"writeOnly", kAnnotation, kDraft04},
    {"deprecated", kAnnotation, kDraft04},
    {"format", kFormat, kDraft04},
    {"type", kType, kDraft04},
    {"enum", kEnum, kDraft04},
    {"allOf", kSchemaList, kDraft04},
    {"anyOf", kSchemaList, kDraft04},
    {"oneOf", kSchemaList, kDraft04},
    {"not", kNot, kDraft04},
    {"properties", kSchemaMap, kDraft04},
    {"definitions", kDefinitions, kDraft04},
    {"patternProperties", kPatternMap, kDraft04},
    {"required", kRequired, kDraft04},
    {"dependencies", kDependencies, kDraft04},
    {"additionalProperties", kBooleanOrSchema, kDraft04},
    {"additionalItems", kBooleanOrSchema, kDraft04},
    {"minProperties", kCount, kDraft04},
    {"maxProperties", kCount, kDraft04},
    {"minItems", kCount, kDraft04},
    {"maxItems", kCount, kDraft04},
    {"minLength", kCount, kDraft04},
    {"maxLength", kCount, kDraft04},
    {"items", kItems, kDraft04},
    {"uniqueItems", kBoolean, kDraft04},
    {"pattern", kPattern, kDraft04},
    {"minimum", kNumber, kDraft04},
    {"maximum", kNumber, kDraft04},
    {"exclusiveMinimum", kExclusive, kDraft04},
    {"exclusiveMaximum", kExclusive, kDraft04},
    {"multipleOf", kMultipleOf, kDraft04},
    {"$ref", kRef, kDraft04},
    {"$id", kId, kDraft06},
    {"const", kConst, kDraft06},
    {"contains", kSubschema, kDraft06},
    {"propertyNames", kSubschema, kDraft06},
    {"$defs", kDefinitions, kDraft06},
    {"contentMediaType", kAnnotation, kDraft06},
    {"contentEncoding", kAnnotation, kDraft06},
    {"if", kSubschema, kDraft07},
    {"then", kSubschema, kDraft07},
    {"else", kSubschema, kDraft07}};

// Keywords of other drafts, with the drafts that have them.
struct DraftKeyword {
  const char* name;
  const char* draft;
};
// Some names are in kKeywords too, with a later `since`. Under draft 06, "if" reads as kUnknown
// there and gets "draft 07 and later" from here.
const DraftKeyword kDraftKeywords[] = {{"extends", "draft 03"},
                                       {"disallow", "draft 03"},
                                       {"divisibleBy", "draft 03"},
                                       {"$id", "draft 06 and later"},
                                       {"const", "draft 06 and later"},
                                       {"contains", "draft 06 and later"},
                                       {"propertyNames", "draft 06 and later"},
                                       {"if", "draft 07 and later"},
                                       {"then", "draft 07 and later"},
                                       {"else", "draft 07 and later"},
                                       {"contentEncoding", "draft 07 and later"},
                                       {"contentMediaType", "draft 07 and later"},
                                       {"$defs", "draft 2019-09 and later"},
                                       {"$anchor", "draft 2019-09 and later"},
                                       {"$vocabulary", "draft 2019-09 and later"},
                                       {"$recursiveRef", "draft 2019-09"},
                                       {"$recursiveAnchor", "draft 2019-09"},
                                       {"dependentRequired", "draft 2019-09 and later"},
                                       {"dependentSchemas", "draft 2019-09 and later"},
                                       {"maxContains", "draft 2019-09 and later"},
                                       {"minContains", "draft 2019-09 and later"},
                                       {"unevaluatedItems", "draft 2019-09 and later"},
                                       {"unevaluatedProperties", "draft 2019-09 and later"},
                                       {"contentSchema", "draft 2019-09 and later"},
                                       {"prefixItems", "draft 2020-12"},
                                       {"$dynamicRef", "draft 2020-12"},
                                       {"$dynamicAnchor", "draft 2020-12"}};

}  // namespace

bool named(const Value& name, const char* text) {
  const size_t n = std::strlen(text);
  return name.GetStringLength() == n && std::memcmp(name.GetString(), text, n) == 0;
}

Reading reading_of(const Value& name, Draft draft) {
  for (const Keyword& k : kKeywords)
    if (k.since <= draft && named(name, k.name)) return k.reading;
  return kUnknown;
}

// The draft in force plays no part: "const" gives "draft 06 and later" even under draft 07, so the
// answer fits a notice only after reading_of has returned kUnknown.
const char* drafts_with(const Value& name) {
  for (const DraftKeyword& k : kDraftKeywords)
    if (named(name, k.name)) return k.draft;
  return 0;
}

const char* draft_words(Draft draft) {
  switch (draft) {
    case kDraft06:
      return "draft 06";
    case kDraft07:
      return "draft 07";
    // Any value other than the two above is worded as draft 04, so a newly supported draft needs
    // its own case.
    default:
      return "draft 04";
  }
}

}  // namespace tarnwick
