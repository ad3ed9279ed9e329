// The validator and its sub-validators: the array of a context's
// sub-validators zeroed before they are made (a creation refused by the
// budget then leaves an array the context can release), exact "uniqueItems"
// by canonical form (the library compared colliding hashes), and every new
// sub-validator held to the three budgets (live ones, nested work, stack).
//
// Included by schema/corrections.h only, in its place there.
#ifndef TARNWICK_SCHEMA_VALIDATOR_H
#define TARNWICK_SCHEMA_VALIDATOR_H

#include <rapidjson/schema.h>

#include <cstring>
#include <string>
#include <utility>

#include "budgets.h"
#include "events.h"
#include "values.h"

RAPIDJSON_NAMESPACE_BEGIN
namespace internal {

// Schema<SchemaDocument>::CreateParallelValidator(): the library's, except
// that the array of sub-validators is zeroed before they are created, so that
// a creation refused by the budget (validation_too_wide) leaves an array the
// context can release.
template <>
inline bool Schema<tarnwick::SchemaDocument>::CreateParallelValidator(Context& context) const {
  if (enum_ || context.arrayUniqueness) context.hasher = context.factory.CreateHasher();

  if (validatorCount_) {
    RAPIDJSON_ASSERT(context.validators == 0);
    context.validators =
        static_cast<ISchemaValidator**>(context.factory.MallocState(sizeof(ISchemaValidator*) * validatorCount_));
    std::memset(context.validators, 0, sizeof(ISchemaValidator*) * validatorCount_);
    context.validatorCount = validatorCount_;

    if (allOf_.schemas) CreateSchemaValidators(context, allOf_);

    if (anyOf_.schemas) CreateSchemaValidators(context, anyOf_);

    if (oneOf_.schemas) CreateSchemaValidators(context, oneOf_);

    if (not_) context.validators[notValidatorIndex_] = context.factory.CreateSchemaValidator(*not_);

    if (hasSchemaDependencies_) {
      for (SizeType i = 0; i < propertyCount_; i++)
        if (properties_[i].dependenciesSchema)
          context.validators[properties_[i].dependenciesValidatorIndex] =
              context.factory.CreateSchemaValidator(*properties_[i].dependenciesSchema);
    }
  }

  // Drafts 06/07: the hasher of "const", the validators of "if", "then", "else".
  if (type_ & tarnwick::fixes::kDraftKeywords)
    tarnwick::fixes::start_draft_keywords(*tarnwick::fixes::draft_keywords(this), context);

  return true;
}
}  // namespace internal
RAPIDJSON_NAMESPACE_END

RAPIDJSON_NAMESPACE_BEGIN

///////////////////////////////////////////////////////////////////////////////
// The validator: exact "uniqueItems" (see the hasher).
//
// EndValue() is the library's, except that the elements of an array under
// "uniqueItems" are remembered by canonical form in a set instead of by hash
// in an array, and the document pointer is kept as schema/events.h keeps it;
// PopSchema() releases that set instead of the hash array.

template <>
inline void tarnwick::SchemaValidator::PopSchema() {
  Context* c = schemaStack_.template Pop<Context>(1);
  delete static_cast<tarnwick::fixes::SeenElements*>(c->arrayElementHashCodes);
  c->~Context();
}

template <>
inline bool tarnwick::SchemaValidator::EndValue() {
  if (!CurrentSchema().EndValue(CurrentContext())) return false;

  std::string element;
  if (CurrentContext().arrayUniqueness) element.swap(static_cast<HasherType*>(CurrentContext().hasher)->Form());

  tarnwick::SchemaAllocator& state = GetStateAllocator();
  const Context& ending = CurrentContext();
  if (state.top == this && (ending.hasher || ending.validators || ending.patternPropertiesValidators))
    --state.listeners;
  PopSchema();

  if (!schemaStack_.Empty()) {
    Context& context = CurrentContext();
    if (context.valueUniqueness && !tarnwick::fixes::remember_element(context.arrayElementHashCodes, element))
      RAPIDJSON_INVALID_KEYWORD_RETURN(SchemaType::GetUniqueItemsString());
  }

  // The name of the member that ended (see schema/events.h).
  if ((state.top == this || !state.top) && !schemaStack_.Empty() && !CurrentContext().inArray)
    tarnwick::fixes::NameStack::pop(documentStack_);

  return true;
}

// BeginValue(): the library's, except that the work of sub-validators is
// counted against kNestedWorkAllowance, and the array of pattern validators
// is zeroed and counted only once each is made, so that a creation refused by
// the budget (validation_too_wide) leaves an array the context can release.
template <>
inline bool tarnwick::SchemaValidator::BeginValue() {
  tarnwick::count_value(GetStateAllocator(), this, schemaStack_.GetSize() / sizeof(Context));
  if (schemaStack_.Empty())
    PushSchema(root_);
  else {
    // An element's index is its array's arrayElementIndex - 1 once it has
    // begun, also when "items" refuses it (see GetInvalidDocumentPointer()).
    if (!CurrentSchema().BeginValue(CurrentContext())) {
      ++CurrentContext().arrayElementIndex;
      return false;
    }

    SizeType count = CurrentContext().patternPropertiesSchemaCount;
    const SchemaType** sa = CurrentContext().patternPropertiesSchemas;
    typename Context::PatternValidatorType patternValidatorType = CurrentContext().valuePatternValidatorType;
    bool valueUniqueness = CurrentContext().valueUniqueness;
    if (CurrentContext().valueSchema) PushSchema(*CurrentContext().valueSchema);

    if (count > 0) {
      CurrentContext().objectPatternValidatorType = patternValidatorType;
      internal::ISchemaValidator**& va = CurrentContext().patternPropertiesValidators;
      SizeType& validatorCount = CurrentContext().patternPropertiesValidatorCount;
      va = static_cast<internal::ISchemaValidator**>(MallocState(sizeof(internal::ISchemaValidator*) * count));
      std::memset(va, 0, sizeof(internal::ISchemaValidator*) * count);
      for (SizeType i = 0; i < count; i++) {
        internal::ISchemaValidator* v = CreateSchemaValidator(*sa[i]);
        va[validatorCount++] = v;
      }
    }

    CurrentContext().arrayUniqueness = valueUniqueness;
  }
  return true;
}

// CreateSchemaValidator() and DestroySchemaValidator(): the library's, with
// the count of live sub-validators kept in the shared state allocator and the
// budget kMaxLiveValidators enforced (see there). Destroying accepts the null
// entries a refused creation leaves behind.
template <>
inline internal::ISchemaValidator* tarnwick::SchemaValidator::CreateSchemaValidator(const SchemaType& root) {
  tarnwick::SchemaAllocator& allocator = GetStateAllocator();
  if (allocator.live_validators >= tarnwick::kMaxLiveValidators) throw tarnwick::validation_too_wide();
  allocator.nested_work += tarnwick::kNestedWorkPerValidator;
  if (allocator.nested_work > tarnwick::kNestedWorkAllowance + tarnwick::kNestedWorkPerValue * allocator.values)
    throw tarnwick::validation_too_costly();
  if (allocator.stack_base) {
    const uintptr_t here = tarnwick::current_frame();
    const uintptr_t used = here < allocator.stack_base ? allocator.stack_base - here : here - allocator.stack_base;
    if (used > tarnwick::kMaxValidationStack) throw tarnwick::validation_too_deep();
  }
  GenericSchemaValidator* v =
      new (allocator.Malloc(sizeof(GenericSchemaValidator))) GenericSchemaValidator(*schemaDocument_, root, &allocator);
  ++allocator.live_validators;
  return v;
}

template <>
inline void tarnwick::SchemaValidator::DestroySchemaValidator(internal::ISchemaValidator* validator) {
  if (!validator) return;
  GenericSchemaValidator* v = static_cast<GenericSchemaValidator*>(validator);
  v->~GenericSchemaValidator();
  tarnwick::SchemaAllocator::Free(v);
  --GetStateAllocator().live_validators;
}

RAPIDJSON_NAMESPACE_END

#endif  // TARNWICK_SCHEMA_VALIDATOR_H
