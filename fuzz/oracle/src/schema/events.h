// The validator's handling of the reader's events. The library's handlers
// (GenericSchemaValidator::Null() ... EndArray()) are kept step for step,
// with three changes:
//  - stopping as soon as the verdict is certain: the library learns that an
//    "allOf" branch, every "anyOf" or "oneOf" branch, a schema dependency or
//    a "patternProperties" schema has failed only when the value ends, so a
//    violation under a root "allOf" was reported only after the whole
//    document had been read, and a syntax error after it turned the 200 into
//    a 100. The top validator now stops at the event that makes the failure
//    certain, wherever nothing else could still be reported first (see
//    EarlyStop), with the very schema, keyword and document pointer the end
//    of the value would have reported;
//  - events are handed down the schema stack only when some context on it
//    has sub-validators, pattern validators or a hasher (the top validator
//    counts them as contexts come and go);
//  - the document pointer is composed only when a violation is reported:
//    the top validator keeps the names of the open members (array indexes
//    are on the contexts already), and sub-validators, whose pointers are
//    never read, keep nothing.
//
// Included by schema/corrections.h only, in its place there.
#ifndef TARNWICK_SCHEMA_EVENTS_H
#define TARNWICK_SCHEMA_EVENTS_H

#include <rapidjson/schema.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "budgets.h"
#include "drafts.h"
#include "values.h"

namespace tarnwick {
namespace fixes {

using rapidjson::SizeType;

// When a failed sub-validator of a schema decides its value's verdict at
// once. The library judges a value's own keywords in a fixed order (members
// and elements as they come; at the end "required", "minProperties",
// "maxProperties", "dependencies", "minItems", "maxItems", then
// "patternProperties", "enum", "allOf", "anyOf", "oneOf", "not"), and the
// first failure is reported. A failed branch therefore decides the report
// only when the schema has nothing that could fail earlier: no keyword that
// judges members or elements (whose values would fail inside the value,
// before its end) and none checked at the end before it. Schemas are judged
// by the names of their keywords, so that any keyword this table does not
// know keeps the library's order.
struct EarlyStop {
  SizeType all_begin, all_count;  // "allOf": one failed branch decides
  SizeType any_begin, any_count;  // "anyOf": every branch failed decides
  SizeType one_begin, one_count;  // "oneOf": every branch failed decides
  // Schema dependencies: (validator index, property index); a failed one
  // decides once its property is present.
  std::vector<std::pair<SizeType, SizeType> > dependencies;
  // Drafts 06 and 07, where the schema judges nothing else first: "const"
  // decides once the value's form has outgrown the constant's; "else" once
  // the "if" and "else" validators (at these indexes) have both failed.
  bool const_outgrown;
  SizeType if_index, else_index;  // else_index 0: no such stop
};

// The early stops of one compiled schema document, by schema.
struct EarlyStops {
  EarlyStops() : dependencies(false) {}
  std::unordered_map<const void*, EarlyStop> schemas;
  bool dependencies;  // whether any has a schema dependency
};

inline bool keyword_is(const rapidjson::Value& name, const char* keyword) {
  const size_t n = std::strlen(keyword);
  return name.GetStringLength() == n && std::memcmp(name.GetString(), keyword, n) == 0;
}

// The keywords that judge nothing inside an array or object, nor anything at
// its end before "allOf": the annotations and the scalar keywords.
inline bool keyword_inert(const rapidjson::Value& name) {
  static const char* const inert[] = {"$schema",   "id",        "title",     "description",      "default",
                                      "definitions", "format",  "type",      "minimum",          "maximum",
                                      "exclusiveMinimum", "exclusiveMaximum", "multipleOf", "minLength",
                                      "maxLength", "pattern",   "not",
                                      // annotations and containers of drafts 06 and 07
                                      "$id", "$comment", "examples", "contentMediaType", "contentEncoding",
                                      "readOnly", "writeOnly", "$defs"};
  for (const char* keyword : inert)
    if (keyword_is(name, keyword)) return true;
  return false;
}

// The early stops of the schema compiled from `value`, recorded in `table`
// under `schema` when it has any. Called by the schema constructor with its
// own fields.
//
// Under drafts 06 and 07 (`draft` set) "const" and "if"/"then"/"else" are
// judged at the end after all of those, so they do not hold back the
// others' stops; they stop early themselves only where nothing else is
// judged at the end ("not" included) and, for "else", no "const" either.
template <class SchemaArray, class Property>
void note_early_stop(EarlyStops*& table, const void* schema, const rapidjson::Value& value, const SchemaArray& allOf,
                     const SchemaArray& anyOf, const SchemaArray& oneOf, const Property* properties,
                     SizeType propertyCount, const DraftKeywords* draft) {
  bool all = false, any = false, one = false, dependencies = false, negation = false;
  for (rapidjson::Value::ConstMemberIterator m = value.MemberBegin(); m != value.MemberEnd(); ++m) {
    if (keyword_is(m->name, "allOf"))
      all = true;
    else if (keyword_is(m->name, "anyOf"))
      any = true;
    else if (keyword_is(m->name, "oneOf"))
      one = true;
    else if (keyword_is(m->name, "dependencies"))
      dependencies = true;
    else if (keyword_is(m->name, "not"))
      negation = true;
    else if (draft && (keyword_is(m->name, "const") || keyword_is(m->name, "if") || keyword_is(m->name, "then") ||
                       keyword_is(m->name, "else")))
      continue;
    else if (!keyword_inert(m->name))
      return;
  }
  EarlyStop stop = EarlyStop();
  const bool judged_before_drafts = all || any || one || dependencies || negation;
  if (draft && !judged_before_drafts) {
    stop.const_outgrown = draft->const_form != 0;
    if (draft->if_schema && draft->else_schema && !draft->const_form)
      stop.if_index = draft->if_index, stop.else_index = draft->if_index + (draft->then_schema ? 2 : 1);
  }
  // "dependencies" is judged before all three, "allOf" before "anyOf", and
  // both before "oneOf".
  if (!dependencies && allOf.schemas) stop.all_begin = allOf.begin, stop.all_count = allOf.count;
  if (!dependencies && !all && anyOf.schemas) stop.any_begin = anyOf.begin, stop.any_count = anyOf.count;
  if (!dependencies && !all && !any && oneOf.schemas) stop.one_begin = oneOf.begin, stop.one_count = oneOf.count;
  for (SizeType i = 0; i < propertyCount; i++)
    if (!properties[i].dependencies && properties[i].dependenciesSchema)
      stop.dependencies.push_back(std::make_pair(properties[i].dependenciesValidatorIndex, i));
  if (!stop.all_count && !stop.any_count && !stop.one_count && stop.dependencies.empty() && !stop.const_outgrown &&
      !stop.else_index)
    return;
  if (!table) table = new EarlyStops;
  if (!stop.dependencies.empty()) table->dependencies = true;
  table->schemas[schema] = stop;
}

inline bool all_failed(rapidjson::internal::ISchemaValidator* const* validators, SizeType begin, SizeType count) {
  for (SizeType i = begin; i < begin + count; i++)
    if (validators[i]->IsValid()) return false;
  return true;
}

// The keyword whose failure is certain for `context`, whose schema has the
// early stops `stop`; none when nothing is decided yet.
template <class Context>
const char* decided(const EarlyStop& stop, const Context& context) {
  typedef typename Context::SchemaType SchemaType;
  rapidjson::internal::ISchemaValidator* const* v = context.validators;
  if (!v) return 0;
  for (size_t i = 0; i < stop.dependencies.size(); i++)
    if (context.propertyExist && context.propertyExist[stop.dependencies[i].second] &&
        !v[stop.dependencies[i].first]->IsValid())
      return SchemaType::GetDependenciesString().GetString();
  for (SizeType i = stop.all_begin; i < stop.all_begin + stop.all_count; i++)
    if (!v[i]->IsValid()) return SchemaType::GetAllOfString().GetString();
  if (stop.any_count && all_failed(v, stop.any_begin, stop.any_count)) return SchemaType::GetAnyOfString().GetString();
  if (stop.one_count && all_failed(v, stop.one_begin, stop.one_count)) return SchemaType::GetOneOfString().GetString();
  if (stop.else_index && !v[stop.if_index]->IsValid() && !v[stop.else_index]->IsValid()) return "else";
  return 0;
}

// Whether the "const" of `context`'s schema fails now: its hasher has kept
// more than the constant's form (it does so only under "const").
template <class Context>
bool const_outgrown(const EarlyStops* table, const Context& context) {
  if (!table || !context.hasher || !static_cast<const ValueForm*>(context.hasher)->Over()) return false;
  std::unordered_map<const void*, EarlyStop>::const_iterator found = table->schemas.find(context.schema);
  return found != table->schemas.end() && found->second.const_outgrown;
}

template <class Context>
const char* decided_by(const EarlyStops* table, const Context& context) {
  if (!table || !context.validators) return 0;
  std::unordered_map<const void*, EarlyStop>::const_iterator found = table->schemas.find(context.schema);
  return found == table->schemas.end() ? 0 : decided(found->second, context);
}

// Adds an element's canonical form to those of its array (`slot`, the
// context's arrayElementHashCodes); false when an equal element came before.
inline bool remember_element(void*& slot, std::string& form) {
  SeenElements* seen = static_cast<SeenElements*>(slot);
  if (!seen) slot = seen = new SeenElements;
  return seen->insert(std::move(form)).second;
}

// A member name as a token of the document pointer: '~' and '/' escaped.
inline void append_escaped_token(std::string& path, const char* name, SizeType length) {
  path += '/';
  for (SizeType i = 0; i < length; i++) {
    if (name[i] == '~')
      path += "~0";
    else if (name[i] == '/')
      path += "~1";
    else
      path += name[i];
  }
}

inline void append_index_token(std::string& path, SizeType index) {
  path += '/';
  path += std::to_string(index);
}

// The member names the top validator keeps on its document stack: each name's
// bytes followed by its length, so the last one comes off in one step.
struct NameStack {
  template <class Stack>
  static void push(Stack& stack, const char* name, SizeType length) {
    std::memcpy(stack.template Push<char>(length + sizeof(SizeType)), name, length);
    std::memcpy(stack.template Top<char>() - (sizeof(SizeType) - 1), &length, sizeof(SizeType));
  }
  template <class Stack>
  static size_t count(const Stack& stack) { return all(stack).size(); }
  template <class Stack>
  static void pop(Stack& stack) {
    SizeType length;
    std::memcpy(&length, stack.template Top<char>() - (sizeof(SizeType) - 1), sizeof(SizeType));
    stack.template Pop<char>(length + sizeof(SizeType));
  }
  // Every name, the oldest first.
  template <class Stack>
  static std::vector<std::pair<const char*, SizeType> > all(const Stack& stack) {
    std::vector<std::pair<const char*, SizeType> > names;
    const char* bottom = stack.template Bottom<char>();
    const char* end = bottom + stack.GetSize();
    while (end > bottom) {
      SizeType length;
      end -= sizeof(SizeType);
      std::memcpy(&length, end, sizeof(SizeType));
      end -= length;
      names.push_back(std::make_pair(end, length));
    }
    std::reverse(names.begin(), names.end());
    return names;
  }
};

}  // namespace fixes

inline SchemaAllocator::~SchemaAllocator() { delete early_stops; }

}  // namespace tarnwick

RAPIDJSON_NAMESPACE_BEGIN

// The document pointer of the reported violation, composed from the contexts
// (each child of an array is at its parent's arrayElementIndex - 1) and the
// names of the open members. The context on top may carry one more token:
// the element whose "items" or "uniqueItems" failed when it is in an array,
// the member whose name failed when a name is left over. The text is the
// library's, handed to the same constructor.
template <>
inline tarnwick::SchemaValidator::PointerType tarnwick::SchemaValidator::GetInvalidDocumentPointer() const {
  if (schemaStack_.Empty()) return PointerType();
  const std::vector<std::pair<const char*, SizeType> > names = tarnwick::fixes::NameStack::all(documentStack_);
  std::string path;
  size_t next = 0;
  const Context* context = schemaStack_.template Bottom<Context>();
  const Context* top = schemaStack_.template End<Context>() - 1;
  for (; context != top; ++context) {
    if (context->inArray)
      tarnwick::fixes::append_index_token(path, context->arrayElementIndex - 1);
    else if (next < names.size()) {
      tarnwick::fixes::append_escaped_token(path, names[next].first, names[next].second);
      ++next;
    }
  }
  if (top->inArray)
    tarnwick::fixes::append_index_token(path, top->arrayElementIndex - 1);
  else if (next < names.size())
    tarnwick::fixes::append_escaped_token(path, names[next].first, names[next].second);
  return PointerType(path.data(), path.size());
}

// Member names are kept by the top validator only (see above).
template <>
inline void tarnwick::SchemaValidator::AppendToken(const Ch* str, SizeType len) {
  const tarnwick::SchemaAllocator& state = GetStateAllocator();
  if (state.top == this || !state.top) tarnwick::fixes::NameStack::push(documentStack_, str, len);
}

// Hands an event to the hasher, sub-validators and pattern validators of every
// context on the stack. Sub-validators walk as the library does. The top
// validator skips the walk when no context listens, skips sub-validators that
// have failed already (they ignore every event), and checks a sub-validator
// that fails for a certain verdict, which it then reports at once; its walk
// is a function of its own, so that the frames sub-validators stack up stay
// the library's size (see TARNWICK_SCALAR_).
#define TARNWICK_FORWARD_(method, arg2)                                                                             \
  if (GetStateAllocator().top != this) {                                                                            \
    for (Context* context = schemaStack_.template Bottom<Context>(); context != schemaStack_.template End<Context>(); \
         context++) {                                                                                               \
      if (context->hasher) static_cast<HasherType*>(context->hasher)->method arg2;                                  \
      if (context->validators)                                                                                      \
        for (SizeType i_ = 0; i_ < context->validatorCount; i_++)                                                   \
          static_cast<GenericSchemaValidator*>(context->validators[i_])->method arg2;                               \
      if (context->patternPropertiesValidators)                                                                     \
        for (SizeType i_ = 0; i_ < context->patternPropertiesValidatorCount; i_++)                                  \
          static_cast<GenericSchemaValidator*>(context->patternPropertiesValidators[i_])->method arg2;              \
    }                                                                                                               \
  } else if (GetStateAllocator().listeners && ![&]() __attribute__((noinline)) -> bool {                           \
               Context* stop = 0;                                                                                   \
               const char* stop_keyword = 0;                                                                        \
               for (Context* context = schemaStack_.template Bottom<Context>();                                     \
                    context != schemaStack_.template End<Context>(); context++) {                                   \
                 bool failed_ = false;                                                                              \
                 if (context->hasher) {                                                                             \
                   static_cast<HasherType*>(context->hasher)->method arg2;                                          \
                   if (tarnwick::fixes::const_outgrown(schemaDocument_->allocator_->early_stops, *context))         \
                     stop = context, stop_keyword = "const";                                                        \
                 }                                                                                                  \
                 if (context->validators)                                                                           \
                   for (SizeType i_ = 0; i_ < context->validatorCount; i_++) {                                      \
                     GenericSchemaValidator* v_ = static_cast<GenericSchemaValidator*>(context->validators[i_]);     \
                     if (v_->valid_ && !v_->method arg2) failed_ = true;                                            \
                   }                                                                                                \
                 if (context->patternPropertiesValidators)                                                          \
                   for (SizeType i_ = 0; i_ < context->patternPropertiesValidatorCount; i_++) {                     \
                     GenericSchemaValidator* v_ =                                                                   \
                         static_cast<GenericSchemaValidator*>(context->patternPropertiesValidators[i_]);            \
                     if (v_->valid_ && !v_->method arg2 &&                                                          \
                         context->objectPatternValidatorType != Context::kPatternValidatorWithAdditionalProperty) { \
                       stop = context;                                                                              \
                       stop_keyword = SchemaType::GetPatternPropertiesString().GetString();                         \
                     }                                                                                              \
                   }                                                                                                \
                 if (failed_)                                                                                       \
                   if (const char* keyword_ =                                                                       \
                           tarnwick::fixes::decided_by(schemaDocument_->allocator_->early_stops, *context))         \
                     stop = context, stop_keyword = keyword_;                                                       \
               }                                                                                                    \
               if (stop) TARNWICK_STOP_AT_(stop, stop_keyword);                                                     \
               return true;                                                                                         \
             }())                                                                                                   \
  return false

// Reports the violation `keyword` of `context` now, as the end of its value
// would: the contexts above it and the names of their members go, so the
// stack is what it would be then.
#define TARNWICK_STOP_AT_(context, keyword)                                                                    \
  {                                                                                                           \
    while (schemaStack_.template End<Context>() - 1 != (context)) PopSchema();                                \
    size_t names_ = 0;                                                                                        \
    for (const Context* c_ = schemaStack_.template Bottom<Context>(); c_ != (context); ++c_)                  \
      if (!c_->inArray) ++names_;                                                                             \
    for (size_t n_ = tarnwick::fixes::NameStack::count(documentStack_); n_ > names_; --n_)                    \
      tarnwick::fixes::NameStack::pop(documentStack_);                                                        \
    (context)->invalidKeyword = (keyword);                                                                    \
    (context)->inArray = false;                                                                               \
    return valid_ = false;                                                                                    \
  }

// The library's first steps for a value, and on the top validator the count
// of contexts that listen to events (see TARNWICK_FORWARD_).
#define TARNWICK_BEGIN_(method, arg1)                                                                          \
  if (!valid_) return false;                                                                                  \
  if (!BeginValue() || !CurrentSchema().method arg1) return valid_ = false;                                   \
  {                                                                                                           \
    tarnwick::SchemaAllocator& state_ = GetStateAllocator();                                                  \
    const Context& begun_ = CurrentContext();                                                                 \
    if (state_.top == this && (begun_.hasher || begun_.validators || begun_.patternPropertiesValidators))     \
      ++state_.listeners;                                                                                     \
  }

#define TARNWICK_VALUE_(method, arg1, arg2) \
  TARNWICK_BEGIN_(method, arg1);            \
  TARNWICK_FORWARD_(method, arg2);          \
  return valid_ = EndValue() && outputHandler_.method arg2

// A scalar inside an array or object is judged on a context of its own that
// goes on the stack only when it must: when its schema gives it
// sub-validators, or it fails (the stack is then what the library's would
// be); its hasher ("enum", "uniqueItems") is fed here. `check` is the
// schema's handler on a context. Where a member has pattern schemas the
// value takes the library's way, and so do all values of sub-validators:
// they call one another down chains of sub-schemas, and the budget of
// stack (kMaxValidationStack) must meet frames of the library's size. The
// top validator's way is a function of its own for the same reason
// (-1: take the library's way).
#define TARNWICK_SCALAR_(method, arg1, arg2, check)                                                    \
  if (!valid_) return false;                                                                           \
  if (GetStateAllocator().top == this && !schemaStack_.Empty() &&                                      \
      CurrentContext().patternPropertiesSchemaCount == 0) {                                            \
    const int judged_ = [&]() __attribute__((noinline)) -> int {                                       \
      Context& parent_ = CurrentContext();                                                             \
      tarnwick::SchemaAllocator& scalar_state_ = GetStateAllocator();                                  \
      tarnwick::count_value(scalar_state_, this, schemaStack_.GetSize() / sizeof(Context));            \
      if (!parent_.schema->BeginValue(parent_)) {                                                      \
        ++parent_.arrayElementIndex;                                                                   \
        return valid_ = false;                                                                         \
      }                                                                                                \
      if (parent_.valueSchema) {                                                                       \
        Context scalar_(*this, parent_.valueSchema);                                                   \
        scalar_.arrayUniqueness = parent_.valueUniqueness;                                             \
        const bool checked_ = check(scalar_);                                                          \
        if (!checked_ || scalar_.validators || scalar_.patternPropertiesValidators) {                  \
          new (schemaStack_.template Push<Context>()) Context(scalar_);                                \
          scalar_.hasher = 0;                                                                          \
          scalar_.validators = 0;                                                                      \
          scalar_.patternPropertiesValidators = 0;                                                     \
          scalar_.patternPropertiesSchemas = 0;                                                        \
          scalar_.propertyExist = 0;                                                                   \
          if (!checked_) return valid_ = false;                                                        \
          tarnwick::SchemaAllocator& state_ = GetStateAllocator();                                     \
          if (state_.top == this) ++state_.listeners;                                                  \
          TARNWICK_FORWARD_(method, arg2);                                                             \
          return valid_ = EndValue() && outputHandler_.method arg2;                                    \
        }                                                                                              \
        if (scalar_.hasher) static_cast<HasherType*>(scalar_.hasher)->method arg2;                     \
        {                                                                                              \
          TARNWICK_FORWARD_(method, arg2);                                                             \
        }                                                                                              \
        /* The schema's EndValue() judges only what a hasher and sub-validators gathered. */           \
        if (scalar_.hasher) {                                                                          \
          if (!scalar_.schema->EndValue(scalar_)) {                                                    \
            new (schemaStack_.template Push<Context>()) Context(scalar_);                              \
            scalar_.hasher = 0;                                                                        \
            return valid_ = false;                                                                     \
          }                                                                                            \
          if (scalar_.arrayUniqueness &&                                                               \
              !tarnwick::fixes::remember_element(parent_.arrayElementHashCodes,                        \
                                                 static_cast<HasherType*>(scalar_.hasher)->Form())) {  \
            parent_.invalidKeyword = SchemaType::GetUniqueItemsString().GetString();                   \
            return valid_ = false;                                                                     \
          }                                                                                            \
        }                                                                                              \
        if ((scalar_state_.top == this || !scalar_state_.top) && !parent_.inArray)                     \
          tarnwick::fixes::NameStack::pop(documentStack_);                                             \
        return valid_ = outputHandler_.method arg2;                                                    \
      }                                                                                                \
      if (parent_.inArray) --parent_.arrayElementIndex;                                                \
      tarnwick::uncount_value(scalar_state_, this, schemaStack_.GetSize() / sizeof(Context));          \
      return -1;                                                                                       \
    }();                                                                                               \
    if (judged_ >= 0) return judged_ != 0;                                                             \
  }                                                                                                    \
  TARNWICK_VALUE_(method, arg1, arg2)

template <>
inline bool tarnwick::SchemaValidator::Null() {
  TARNWICK_SCALAR_(Null, (CurrentContext()), (), [](Context& c) { return c.schema->Null(c); });
}
template <>
inline bool tarnwick::SchemaValidator::Bool(bool b) {
  TARNWICK_SCALAR_(Bool, (CurrentContext(), b), (b), [b](Context& c) { return c.schema->Bool(c, b); });
}
template <>
inline bool tarnwick::SchemaValidator::Int(int i) {
  TARNWICK_SCALAR_(Int, (CurrentContext(), i), (i), [i](Context& c) { return c.schema->Int(c, i); });
}
template <>
inline bool tarnwick::SchemaValidator::Uint(unsigned u) {
  TARNWICK_SCALAR_(Uint, (CurrentContext(), u), (u), [u](Context& c) { return c.schema->Uint(c, u); });
}
template <>
inline bool tarnwick::SchemaValidator::Int64(int64_t i) {
  TARNWICK_SCALAR_(Int64, (CurrentContext(), i), (i), [i](Context& c) { return c.schema->Int64(c, i); });
}
template <>
inline bool tarnwick::SchemaValidator::Uint64(uint64_t u) {
  TARNWICK_SCALAR_(Uint64, (CurrentContext(), u), (u), [u](Context& c) { return c.schema->Uint64(c, u); });
}
template <>
inline bool tarnwick::SchemaValidator::Double(double d) {
  TARNWICK_SCALAR_(Double, (CurrentContext(), d), (d), [d](Context& c) { return c.schema->Double(c, d); });
}
template <>
inline bool tarnwick::SchemaValidator::String(const Ch* str, SizeType length, bool copy) {
  TARNWICK_SCALAR_(String, (CurrentContext(), str, length, copy), (str, length, copy),
                   [=](Context& c) { return c.schema->String(c, str, length, copy); });
}

template <>
inline bool tarnwick::SchemaValidator::StartObject() {
  TARNWICK_BEGIN_(StartObject, (CurrentContext()));
  TARNWICK_FORWARD_(StartObject, ());
  return valid_ = outputHandler_.StartObject();
}

// A name may also make a failed schema dependency certain: its property is
// present from now on.
template <>
inline bool tarnwick::SchemaValidator::Key(const Ch* str, SizeType len, bool copy) {
  if (!valid_) return false;
  AppendToken(str, len);
  if (!CurrentSchema().Key(CurrentContext(), str, len, copy)) return valid_ = false;
  TARNWICK_FORWARD_(Key, (str, len, copy));
  const tarnwick::fixes::EarlyStops* table = schemaDocument_->allocator_->early_stops;
  if (table && table->dependencies && GetStateAllocator().top == this)
    if (const char* keyword = tarnwick::fixes::decided_by(table, CurrentContext()))
      TARNWICK_STOP_AT_(&CurrentContext(), keyword);
  return valid_ = outputHandler_.Key(str, len, copy);
}

template <>
inline bool tarnwick::SchemaValidator::EndObject(SizeType memberCount) {
  if (!valid_) return false;
  TARNWICK_FORWARD_(EndObject, (memberCount));
  if (!CurrentSchema().EndObject(CurrentContext(), memberCount)) return valid_ = false;
  return valid_ = EndValue() && outputHandler_.EndObject(memberCount);
}

template <>
inline bool tarnwick::SchemaValidator::StartArray() {
  TARNWICK_BEGIN_(StartArray, (CurrentContext()));
  TARNWICK_FORWARD_(StartArray, ());
  return valid_ = outputHandler_.StartArray();
}

template <>
inline bool tarnwick::SchemaValidator::EndArray(SizeType elementCount) {
  if (!valid_) return false;
  TARNWICK_FORWARD_(EndArray, (elementCount));
  if (!CurrentSchema().EndArray(CurrentContext(), elementCount)) return valid_ = false;
  return valid_ = EndValue() && outputHandler_.EndArray(elementCount);
}

#undef TARNWICK_SCALAR_
#undef TARNWICK_VALUE_
#undef TARNWICK_BEGIN_
#undef TARNWICK_STOP_AT_
#undef TARNWICK_FORWARD_

RAPIDJSON_NAMESPACE_END

#endif  // TARNWICK_SCHEMA_EVENTS_H
