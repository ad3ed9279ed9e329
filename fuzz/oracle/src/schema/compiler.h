// Compiling one schema object: Schema<SchemaDocument>'s constructor, the
// library's with its faults mended (uninitialised validator slots, values of
// the wrong kind at sub-schema positions, duplicate member names, ECMA-262
// patterns, canonical "enum" forms), listed at its head.
//
// Included by schema/corrections.h only, in its place there.
#ifndef TARNWICK_SCHEMA_COMPILER_H
#define TARNWICK_SCHEMA_COMPILER_H

#include <rapidjson/schema.h>

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "events.h"
#include "references.h"
#include "values.h"

RAPIDJSON_NAMESPACE_BEGIN
namespace internal {

///////////////////////////////////////////////////////////////////////////////
// Schema compilation: Schema<SchemaDocument>::Schema().
//
// Faults of the library's constructor, mended here:
//  - "not" holding a value that is not an object: the library still counts a
//    validator for it but never creates one, so the validator array holds an
//    uninitialised pointer that is called and freed. Now "not" is ignored
//    unless it holds an object.
//  - sub-schema positions holding a value that is not an object ("allOf": [1],
//    "items": [1], "patternProperties": {"a": 3}, a dependency schema): the
//    library leaves a null or uninitialised schema pointer there. Now
//    SchemaDocument::CreateSchema() puts the empty schema into every position
//    first, so such a position places no constraint.
//  - "patternProperties" that is not an object: the library calls
//    MemberCount() on it regardless (an assertion; with NDEBUG a read of
//    whatever lies there). Now ignored, like "properties" that is not an object.
//  - "dependencies" in array form holding values that are not strings: the
//    library looks them up as property names (an assertion; with NDEBUG a
//    read through a wrong union member). Now they name no property and are
//    ignored.
//  - duplicate member names under "properties", "patternProperties" and
//    "dependencies": the library compiles every one of them, so the last
//    "properties" entry wins where every lookup elsewhere takes the first,
//    and each duplicate dependency array is allocated over the previous one,
//    which leaks. Now the first of a name wins and the others are skipped.
//  - a "pattern" value or "patternProperties" name: compiled as ECMA-262
//    (see GenericRegex above), over its whole length, NULs included; one that
//    does not compile is ignored: it never fails validation.
//  - "enum": compiled to canonical forms for exact comparison (see the hasher).
//  - an empty "dependencies" object: the library still sets up the table of
//    present properties for every object, with no property to count, and
//    calls memset() on the null pointer that an allocation of 0 bytes gives.
//    Now an empty "dependencies" is not recorded (it constrains nothing).
//  - names are gathered and looked up through a hash map, and property
//    dependencies are stored as lists of indices (see EndObject()).
//  - names listed only by "required" or "dependencies" get the schema
//    tarnwick::fixes::unlisted_property() (see there).
// Under drafts 06 and 07 (the document allocated the block of draft keywords
// after this schema, see drafts.h) it also compiles "const", "contains",
// "propertyNames", "if"/"then"/"else" (07) and numeric "exclusiveMinimum"
// and "exclusiveMaximum" into that block (CompileDraftKeywords below), takes
// booleans as schemas in every schema position, compiles `false` to a schema
// that rejects everything, and ignores boolean exclusive bounds.
// Everything else is the library's constructor as it stands.
template <>
inline Schema<tarnwick::SchemaDocument>::Schema(tarnwick::SchemaDocument* schemaDocument, const PointerType& p,
                                                const ValueType& value, const ValueType& document,
                                                AllocatorType* allocator)
    : allocator_(allocator),
      enum_(),
      enumCount_(),
      not_(),
      type_((1 << kTotalSchemaType) - 1),  // typeless
      validatorCount_(),
      properties_(),
      additionalPropertiesSchema_(),
      patternProperties_(),
      patternPropertyCount_(),
      propertyCount_(),
      minProperties_(),
      maxProperties_(SizeType(~0)),
      additionalProperties_(true),
      hasDependencies_(),
      hasRequired_(),
      hasSchemaDependencies_(),
      additionalItemsSchema_(),
      itemsList_(),
      itemsTuple_(),
      itemsTupleCount_(),
      minItems_(),
      maxItems_(SizeType(~0)),
      additionalItems_(true),
      uniqueItems_(false),
      pattern_(),
      minLength_(0),
      maxLength_(~SizeType(0)),
      exclusiveMinimum_(false),
      exclusiveMaximum_(false) {
  typedef ValueType::ConstValueIterator ConstValueIterator;
  typedef ValueType::ConstMemberIterator ConstMemberIterator;

  tarnwick::fixes::DraftKeywords* draft = 0;
  if (allocator && allocator->draft != tarnwick::kDraft04) draft = new (this + 1) tarnwick::fixes::DraftKeywords();
  // Under drafts 06 and 07 a boolean stands for a schema wherever one is expected.
  const bool booleanSchemas = draft != 0;

  if (!value.IsObject()) {
    if (draft) type_ |= tarnwick::fixes::kDraftRules;
    if (draft && value.IsFalse()) {  // rejects every value: no type bit, the keyword "false"
      draft->rejects_all = true;
      type_ = tarnwick::fixes::kDraftRules | tarnwick::fixes::kDraftKeywords;
    }
    return;
  }

  // A pattern that does not compile yields no regular expression: it is ignored.
  struct Patterns {
    static RegexType* Create(AllocatorType* allocator, const ValueType& v) {
      if (!v.IsString()) return 0;
      tarnwick::Pattern* pattern = tarnwick::Pattern::compile(v.GetString(), v.GetStringLength());
      if (!pattern) return 0;
      return new (allocator->Malloc(sizeof(RegexType))) RegexType(pattern);
    }
  };

  if (const ValueType* v = GetMember(value, GetTypeString())) {
    type_ = 0;
    if (v->IsString())
      AddType(*v);
    else if (v->IsArray())
      for (ConstValueIterator itr = v->Begin(); itr != v->End(); ++itr) AddType(*itr);
  }

  if (const ValueType* v = GetMember(value, GetEnumString()))
    if (v->IsArray() && v->Size() > 0) enum_ = tarnwick::fixes::compile_enum(*v, *allocator_, &enumCount_);

  if (schemaDocument) {
    AssignIfExist(allOf_, *schemaDocument, p, value, GetAllOfString(), document);
    AssignIfExist(anyOf_, *schemaDocument, p, value, GetAnyOfString(), document);
    AssignIfExist(oneOf_, *schemaDocument, p, value, GetOneOfString(), document);
  }

  if (const ValueType* v = GetMember(value, GetNotString())) {
    if (v->IsObject() || (booleanSchemas && v->IsBool())) {
      schemaDocument->CreateSchema(&not_, p.Append(GetNotString(), allocator_), *v, document);
      notValidatorIndex_ = validatorCount_;
      validatorCount_++;
    }
  }

  // Object

  const ValueType* properties = GetMember(value, GetPropertiesString());
  const ValueType* required = GetMember(value, GetRequiredString());
  const ValueType* dependencies = GetMember(value, GetDependenciesString());
  std::vector<char> firstProperty, firstDependency;
  if (properties && properties->IsObject()) firstProperty = tarnwick::fixes::first_occurrences(*properties);
  if (dependencies && dependencies->IsObject()) firstDependency = tarnwick::fixes::first_occurrences(*dependencies);
  // Names are found through a hash map: the library searches its list of
  // names linearly for every name it adds and looks up, which takes time in
  // the square of their number.
  std::unordered_map<std::string, SizeType> nameIndex;
  struct Names {
    static bool Find(const std::unordered_map<std::string, SizeType>& names, const ValueType& name, SizeType* index) {
      std::unordered_map<std::string, SizeType>::const_iterator i =
          names.find(std::string(name.GetString(), name.GetStringLength()));
      if (i == names.end()) return false;
      *index = i->second;
      return true;
    }
  };
  {
    // Gather properties from properties/required/dependencies
    SValue allProperties(kArrayType);
    struct Gather {
      static void Add(SValue& all, std::unordered_map<std::string, SizeType>& names, const ValueType& name,
                      AllocatorType& allocator) {
        if (names.insert(std::make_pair(std::string(name.GetString(), name.GetStringLength()), all.Size())).second) {
          SValue c(name, allocator);
          all.PushBack(c, allocator);
        }
      }
    };

    if (properties && properties->IsObject())
      for (ConstMemberIterator itr = properties->MemberBegin(); itr != properties->MemberEnd(); ++itr)
        Gather::Add(allProperties, nameIndex, itr->name, *allocator_);

    if (required && required->IsArray())
      for (ConstValueIterator itr = required->Begin(); itr != required->End(); ++itr)
        if (itr->IsString()) Gather::Add(allProperties, nameIndex, *itr, *allocator_);

    if (dependencies && dependencies->IsObject())
      for (ConstMemberIterator itr = dependencies->MemberBegin(); itr != dependencies->MemberEnd(); ++itr) {
        Gather::Add(allProperties, nameIndex, itr->name, *allocator_);
        if (itr->value.IsArray())
          for (ConstValueIterator i = itr->value.Begin(); i != itr->value.End(); ++i)
            if (i->IsString()) Gather::Add(allProperties, nameIndex, *i, *allocator_);
      }

    if (allProperties.Size() > 0) {
      propertyCount_ = allProperties.Size();
      const SizeType slots = tarnwick::fixes::name_table_slots(propertyCount_);
      properties_ = static_cast<Property*>(
          allocator_->Malloc(sizeof(Property) * propertyCount_ + sizeof(SizeType) * slots));
      for (SizeType i = 0; i < propertyCount_; i++) {
        new (&properties_[i]) Property();
        properties_[i].name = allProperties[i];
        properties_[i].schema = tarnwick::fixes::unlisted_property();  // until "properties" names it
      }
      if (slots) {  // see tarnwick::fixes::name_table_slots()
        SizeType* table = reinterpret_cast<SizeType*>(properties_ + propertyCount_);
        std::memset(table, 0, sizeof(SizeType) * slots);
        for (SizeType i = 0; i < propertyCount_; i++) {
          SizeType h = tarnwick::fixes::name_hash(properties_[i].name.GetString(), properties_[i].name.GetStringLength());
          while (table[h & (slots - 1)]) ++h;
          table[h & (slots - 1)] = i + 1;
        }
      }
    }
  }

  if (properties && properties->IsObject()) {
    PointerType q = p.Append(GetPropertiesString(), allocator_);
    size_t member = 0;
    for (ConstMemberIterator itr = properties->MemberBegin(); itr != properties->MemberEnd(); ++itr, ++member) {
      SizeType index;
      if (firstProperty[member] && Names::Find(nameIndex, itr->name, &index))
        schemaDocument->CreateSchema(&properties_[index].schema, q.Append(itr->name, allocator_), itr->value,
                                     document);
    }
  }

  if (const ValueType* v = GetMember(value, GetPatternPropertiesString())) {
    if (v->IsObject()) {
      PointerType q = p.Append(GetPatternPropertiesString(), allocator_);
      patternProperties_ = static_cast<PatternProperty*>(allocator_->Malloc(sizeof(PatternProperty) * v->MemberCount()));
      patternPropertyCount_ = 0;

      std::vector<char> first = tarnwick::fixes::first_occurrences(*v);
      size_t member = 0;
      for (ConstMemberIterator itr = v->MemberBegin(); itr != v->MemberEnd(); ++itr, ++member) {
        if (!first[member]) continue;
        new (&patternProperties_[patternPropertyCount_]) PatternProperty();
        patternProperties_[patternPropertyCount_].pattern = Patterns::Create(allocator_, itr->name);
        schemaDocument->CreateSchema(&patternProperties_[patternPropertyCount_].schema,
                                     q.Append(itr->name, allocator_), itr->value, document);
        patternPropertyCount_++;
      }
    }
  }

  if (required && required->IsArray())
    for (ConstValueIterator itr = required->Begin(); itr != required->End(); ++itr)
      if (itr->IsString()) {
        SizeType index;
        if (Names::Find(nameIndex, *itr, &index)) {
          properties_[index].required = true;
          hasRequired_ = true;
        }
      }

  if (dependencies && dependencies->IsObject()) {
    PointerType q = p.Append(GetDependenciesString(), allocator_);
    hasDependencies_ = dependencies->MemberCount() > 0;
    size_t member = 0;
    for (ConstMemberIterator itr = dependencies->MemberBegin(); itr != dependencies->MemberEnd(); ++itr, ++member) {
      SizeType sourceIndex;
      if (firstDependency[member] && Names::Find(nameIndex, itr->name, &sourceIndex)) {
        if (itr->value.IsArray()) {
          // A list of the indices required, not the library's table of one
          // flag per property name: one such table per dependency takes
          // memory in the square of the number of names (see EndObject()).
          std::vector<SizeType> targets;
          for (ConstValueIterator targetItr = itr->value.Begin(); targetItr != itr->value.End(); ++targetItr) {
            SizeType targetIndex;
            if (targetItr->IsString() && Names::Find(nameIndex, *targetItr, &targetIndex))
              targets.push_back(targetIndex);
          }
          SizeType* list = static_cast<SizeType*>(allocator_->Malloc(sizeof(SizeType) * (targets.size() + 1)));
          list[0] = static_cast<SizeType>(targets.size());
          if (!targets.empty()) std::memcpy(list + 1, &targets[0], sizeof(SizeType) * targets.size());
          properties_[sourceIndex].dependencies = reinterpret_cast<bool*>(list);
        } else if (itr->value.IsObject() || (booleanSchemas && itr->value.IsBool())) {
          hasSchemaDependencies_ = true;
          schemaDocument->CreateSchema(&properties_[sourceIndex].dependenciesSchema, q.Append(itr->name, allocator_),
                                       itr->value, document);
          properties_[sourceIndex].dependenciesValidatorIndex = validatorCount_;
          validatorCount_++;
        }
      }
    }
  }

  if (const ValueType* v = GetMember(value, GetAdditionalPropertiesString())) {
    if (v->IsBool())
      additionalProperties_ = v->GetBool();
    else if (v->IsObject())
      schemaDocument->CreateSchema(&additionalPropertiesSchema_, p.Append(GetAdditionalPropertiesString(), allocator_),
                                   *v, document);
  }

  AssignIfExist(minProperties_, value, GetMinPropertiesString());
  AssignIfExist(maxProperties_, value, GetMaxPropertiesString());

  // Array
  if (const ValueType* v = GetMember(value, GetItemsString())) {
    PointerType q = p.Append(GetItemsString(), allocator_);
    if (v->IsObject() || (booleanSchemas && v->IsBool()))  // List validation
      schemaDocument->CreateSchema(&itemsList_, q, *v, document);
    else if (v->IsArray()) {  // Tuple validation
      itemsTuple_ = static_cast<const Schema**>(allocator_->Malloc(sizeof(const Schema*) * v->Size()));
      SizeType index = 0;
      for (ConstValueIterator itr = v->Begin(); itr != v->End(); ++itr, index++)
        schemaDocument->CreateSchema(&itemsTuple_[itemsTupleCount_++], q.Append(index, allocator_), *itr, document);
    }
  }

  AssignIfExist(minItems_, value, GetMinItemsString());
  AssignIfExist(maxItems_, value, GetMaxItemsString());

  if (const ValueType* v = GetMember(value, GetAdditionalItemsString())) {
    if (v->IsBool())
      additionalItems_ = v->GetBool();
    else if (v->IsObject())
      schemaDocument->CreateSchema(&additionalItemsSchema_, p.Append(GetAdditionalItemsString(), allocator_), *v,
                                   document);
  }

  AssignIfExist(uniqueItems_, value, GetUniqueItemsString());

  // String
  AssignIfExist(minLength_, value, GetMinLengthString());
  AssignIfExist(maxLength_, value, GetMaxLengthString());

  if (const ValueType* v = GetMember(value, GetPatternString())) pattern_ = Patterns::Create(allocator_, *v);

  // Number
  if (const ValueType* v = GetMember(value, GetMinimumString()))
    if (v->IsNumber()) minimum_.CopyFrom(*v, *allocator_);

  if (const ValueType* v = GetMember(value, GetMaximumString()))
    if (v->IsNumber()) maximum_.CopyFrom(*v, *allocator_);

  if (!draft) {
    AssignIfExist(exclusiveMinimum_, value, GetExclusiveMinimumString());
    AssignIfExist(exclusiveMaximum_, value, GetExclusiveMaximumString());
  }

  if (const ValueType* v = GetMember(value, GetMultipleOfString()))
    if (v->IsNumber() && v->GetDouble() > 0.0) multipleOf_.CopyFrom(*v, *allocator_);

  // The keywords of drafts 06 and 07, compiled into the block after the
  // schema; kDraftKeywords when any of them judges values. A sub-schema
  // position takes an object or a boolean; "if" counts only with "then" or
  // "else" beside it, and those only with "if".
  if (draft) {
    type_ |= tarnwick::fixes::kDraftRules;
    typedef tarnwick::fixes::DraftKeywordNames Names;
    struct Position {
      static const ValueType* Of(const ValueType& value, const ValueType& name) {
        const ValueType* v = GetMember(value, name);
        return v && (v->IsObject() || v->IsBool()) ? v : 0;
      }
    };
    tarnwick::SchemaDocument& schemas = *schemaDocument;
    tarnwick::fixes::DraftKeywords& keywords = *draft;
    bool judges = false;

    if (const ValueType* v = GetMember(value, Names::Const())) {
      rapidjson::Document one;
      one.SetArray();
      one.PushBack(ValueType(*v, one.GetAllocator()), one.GetAllocator());
      SizeType count;
      keywords.const_form = tarnwick::fixes::compile_enum(one, *allocator_, &count);
      keywords.const_kind = v->IsObject() ? 'o' : (v->IsArray() ? 'a' : 's');
      judges = true;
    }

    if (const ValueType* v = Position::Of(value, Names::Contains())) {
      schemas.CreateSchema(&keywords.contains, p.Append(Names::Contains(), allocator_), *v, document);
      judges = true;
    }

    if (const ValueType* v = Position::Of(value, Names::PropertyNames())) {
      schemas.CreateSchema(&keywords.property_names, p.Append(Names::PropertyNames(), allocator_), *v, document);
      judges = true;
    }

    if (allocator_->draft == tarnwick::kDraft07) {
      const ValueType* condition = Position::Of(value, Names::If());
      const ValueType* then = Position::Of(value, Names::Then());
      const ValueType* otherwise = Position::Of(value, Names::Else());
      if (condition && (then || otherwise)) {
        schemas.CreateSchema(&keywords.if_schema, p.Append(Names::If(), allocator_), *condition, document);
        keywords.if_index = validatorCount_++;
        if (then) {
          schemas.CreateSchema(&keywords.then_schema, p.Append(Names::Then(), allocator_), *then, document);
          validatorCount_++;
        }
        if (otherwise) {
          schemas.CreateSchema(&keywords.else_schema, p.Append(Names::Else(), allocator_), *otherwise, document);
          validatorCount_++;
        }
        judges = true;
      }
    }

    if (const ValueType* v = GetMember(value, GetExclusiveMinimumString()))
      if (v->IsNumber()) {
        keywords.exclusive_minimum.CopyFrom(*v, *allocator_);
        judges = true;
      }
    if (const ValueType* v = GetMember(value, GetExclusiveMaximumString()))
      if (v->IsNumber()) {
        keywords.exclusive_maximum.CopyFrom(*v, *allocator_);
        judges = true;
      }
    if (judges) type_ |= tarnwick::fixes::kDraftKeywords;

    // A count written with a zero fraction (2.0) is an integer in these drafts.
    struct Counts {
      static void Whole(SizeType& out, const ValueType& value, const ValueType& name) {
        if (const ValueType* v = GetMember(value, name))
          if (v->IsDouble() && v->GetDouble() >= 0 && v->GetDouble() <= static_cast<double>(SizeType(~0)) &&
              v->GetDouble() == std::floor(v->GetDouble()))
            out = static_cast<SizeType>(v->GetDouble());
      }
    };
    Counts::Whole(minProperties_, value, GetMinPropertiesString());
    Counts::Whole(maxProperties_, value, GetMaxPropertiesString());
    Counts::Whole(minItems_, value, GetMinItemsString());
    Counts::Whole(maxItems_, value, GetMaxItemsString());
    Counts::Whole(minLength_, value, GetMinLengthString());
    Counts::Whole(maxLength_, value, GetMaxLengthString());
  }

  if (allocator_)
    tarnwick::fixes::note_early_stop(allocator_->early_stops, this, value, allOf_, anyOf_, oneOf_, properties_,
                                     propertyCount_, draft);
}
}  // namespace internal
RAPIDJSON_NAMESPACE_END

#endif  // TARNWICK_SCHEMA_COMPILER_H
