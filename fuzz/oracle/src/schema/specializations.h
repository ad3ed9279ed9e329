// The declarations of every specialized member of the library's schema
// templates for the package's types. An explicit specialization must be
// declared before the first use that would instantiate the library's own
// member; these come before any definition, and each is defined, with what
// it mends, in the room named beside it.
//
// Included by schema/corrections.h only, in its place there.
#ifndef TARNWICK_SCHEMA_SPECIALIZATIONS_H
#define TARNWICK_SCHEMA_SPECIALIZATIONS_H

#include <rapidjson/schema.h>

#include "budgets.h"

// Declares, without defining, the members of RapidJSON's schema, schema document and validator
// templates that are replaced for the tarnwick types. While a value is validated, the validator's
// BeginValue() pushes a context, the schema's members judge the value against that context, and
// the validator's EndValue() pops it again. Signatures must match the library's members exactly,
// or the specialization does not compile. Each stays inline because a full specialization in a
// header would otherwise be defined once per including source file.
RAPIDJSON_NAMESPACE_BEGIN

// The specialized members, declared before anything can use them; each is
// defined, with what it mends, further down.
namespace internal {
template <>
inline Schema<tarnwick::SchemaDocument>::~Schema();
template <>
inline bool Schema<tarnwick::SchemaDocument>::Null(Context& context) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::Bool(Context& context, bool) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::Double(Context& context, double d) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::StartObject(Context& context) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::StartArray(Context& context) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::EndArray(Context& context, SizeType elementCount) const;
// Runs on the parent's context before the child's is pushed; the validator then reads valueSchema,
// valueUniqueness and the pattern fields from it.
template <>
inline bool Schema<tarnwick::SchemaDocument>::BeginValue(Context& context) const;
template <>
inline Schema<tarnwick::SchemaDocument>::Schema(tarnwick::SchemaDocument* schemaDocument, const PointerType& p,
                                                const ValueType& value, const ValueType& document,
                                                AllocatorType* allocator);
template <>
inline bool Schema<tarnwick::SchemaDocument>::Key(Context& context, const Ch* str, SizeType len, bool) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::EndValue(Context& context) const;
// Creates the hasher first when "enum" or "uniqueItems" needs the value's canonical form, which
// EndValue() later takes from the context.
template <>
inline bool Schema<tarnwick::SchemaDocument>::CreateParallelValidator(Context& context) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::String(Context& context, const Ch* str, SizeType length, bool) const;
// Tests a limit for int64_t before uint64_t, since small non-negative limits satisfy both; a limit
// that is only uint64_t lies above every int64_t.
template <>
inline bool Schema<tarnwick::SchemaDocument>::CheckInt(Context& context, int64_t i) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::EndObject(Context& context, SizeType memberCount) const;
// Mirrors CheckInt() with the tests swapped: a limit that is only int64_t is negative, so as a
// minimum it passes and as a maximum it fails.
template <>
inline bool Schema<tarnwick::SchemaDocument>::CheckUint(Context& context, uint64_t i) const;
// Negates compare_integer() to get the sign of d - minimum: for minimum 3 and d 2.5 it returns 1,
// so c is -1 and the value fails.
template <>
inline bool Schema<tarnwick::SchemaDocument>::CheckDoubleMinimum(Context& context, double d) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::CheckDoubleMaximum(Context& context, double d) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::CheckDoubleMultipleOf(Context& context, double d) const;
}  // namespace internal
template <>
inline const tarnwick::SchemaDocument::SchemaType* tarnwick::SchemaDocument::GetSchema(
    const PointerType& pointer) const;
template <>
inline void tarnwick::SchemaDocument::CreateSchema(const SchemaType** schema, const PointerType& pointer,
                                                   const ValueType& v, const ValueType& document);
template <>
inline bool tarnwick::SchemaDocument::HandleRefSchema(const PointerType& source, const SchemaType** schema,
                                                      const ValueType& v, const ValueType& document);
template <>
inline tarnwick::SchemaDocument::GenericSchemaDocument(const ValueType& document,
                                                       IRemoteSchemaDocumentProviderType* remoteProvider,
                                                       tarnwick::SchemaAllocator* allocator);
// Deletes the set of seen elements through its real type before the context's destructor runs.
template <>
inline void tarnwick::SchemaValidator::PopSchema();
// Swaps the canonical form out before PopSchema() destroys the context, then offers it to the
// parent's set. In [1, 1.0] both forms are equal, so the second element fails.
template <>
inline bool tarnwick::SchemaValidator::EndValue();
// Copies the parent's fields into locals before PushSchema(), after which CurrentContext() means
// the child.
template <>
inline bool tarnwick::SchemaValidator::BeginValue();
// Checks the budgets before allocating, so a throw leaves live_validators unchanged.
template <>
inline internal::ISchemaValidator* tarnwick::SchemaValidator::CreateSchemaValidator(const SchemaType& root);
// Calls the destructor and Free() separately, to match the placement new in
// CreateSchemaValidator().
template <>
inline void tarnwick::SchemaValidator::DestroySchemaValidator(internal::ISchemaValidator* validator);
template <>
inline tarnwick::SchemaValidator::PointerType tarnwick::SchemaValidator::GetInvalidDocumentPointer() const;
template <>
inline void tarnwick::SchemaValidator::AppendToken(const Ch* str, SizeType len);
template <>
inline bool tarnwick::SchemaValidator::Null();
template <>
inline bool tarnwick::SchemaValidator::Bool(bool b);
template <>
inline bool tarnwick::SchemaValidator::Int(int i);
template <>
inline bool tarnwick::SchemaValidator::Uint(unsigned u);
template <>
inline bool tarnwick::SchemaValidator::Int64(int64_t i);
template <>
inline bool tarnwick::SchemaValidator::Uint64(uint64_t u);
template <>
inline bool tarnwick::SchemaValidator::Double(double d);
template <>
inline bool tarnwick::SchemaValidator::String(const Ch* str, SizeType length, bool copy);
template <>
inline bool tarnwick::SchemaValidator::StartObject();
template <>
inline bool tarnwick::SchemaValidator::Key(const Ch* str, SizeType len, bool copy);
template <>
inline bool tarnwick::SchemaValidator::EndObject(SizeType memberCount);
template <>
inline bool tarnwick::SchemaValidator::StartArray();
template <>
inline bool tarnwick::SchemaValidator::EndArray(SizeType elementCount);

RAPIDJSON_NAMESPACE_END

#endif  // TARNWICK_SCHEMA_SPECIALIZATIONS_H
