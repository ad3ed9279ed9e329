// Corrections to rapidjson 1.1.0's schema code (rapidjson/schema.h), made as
// explicit specializations of the library's members for the package's own
// schema document type, tarnwick::SchemaDocument, so that nothing changes for
// any other user of the library. Each specialization is the library's member
// with the faults named in its comment mended; the rest is kept line for line,
// so that every schema that needs none of these fixes compiles to the same
// schemas and gives the same verdicts and messages as with the plain library.
//
// Included by engine.h right after <rapidjson/schema.h>, before anything uses
// the package's types: a specialization must be seen before the first use.
#ifndef TARNWICK_RAPIDJSON_FIXES_H
#define TARNWICK_RAPIDJSON_FIXES_H

#include <rapidjson/document.h>
#include <rapidjson/schema.h>

#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "numbers.h"

// The schema code holds every "pattern" and "patternProperties" name as a
// GenericRegex<UTF8<> >. For the package that type is specialized into a
// holder of a tarnwick::Pattern, an ECMA-262 pattern matched by RE2 or PCRE2
// (pattern.cpp): the library's own engine knows neither ECMA-262's syntax nor
// its meaning of "^" and "$". Declared before anything below can use the
// library's type.
RAPIDJSON_NAMESPACE_BEGIN
namespace internal {
template <>
class GenericRegex<UTF8<>, CrtAllocator> {
 public:
  explicit GenericRegex(tarnwick::Pattern* pattern) : pattern_(pattern) {}
  ~GenericRegex() { delete pattern_; }
  bool Search(const char* text, size_t length) const { return pattern_->search(text, length); }

 private:
  GenericRegex(const GenericRegex&);
  GenericRegex& operator=(const GenericRegex&);
  tarnwick::Pattern* pattern_;
};
}  // namespace internal
RAPIDJSON_NAMESPACE_END

namespace tarnwick {

// The allocator of the compiled schema and of the validator's state. It is
// the library's CrtAllocator under a type of the package's own, which makes
// the schema document, the validator and the hasher types below distinct
// from the library's defaults, so the specializations apply to them alone.
//
// It also counts the live sub-validators of one validation: every validator
// of a validation shares its top validator's state allocator.
//
// And while a schema document compiles, its allocator carries the document's
// reference resolver (see fixes::References), which the library's members
// reach through the document's allocator_ since they take no extra argument.
namespace fixes {
class References;
}
struct SchemaAllocator : rapidjson::CrtAllocator {
  SchemaAllocator()
      : live_validators(0), references(0), root(0), root_found(false), stack_base(0), top(0), values(0),
        nested_work(0) {}
  size_t live_validators;
  fixes::References* references;
  // Given to a schema document's constructor: the pointer of the sub-schema
  // to validate against instead of the whole document (references still
  // resolve against the whole document); root_found tells whether an object
  // of the document was compiled at that pointer.
  const rapidjson::GenericPointer<rapidjson::Value, SchemaAllocator>* root;
  bool root_found;
  // The validator that reads the document (set by Validation::read), the
  // values it has begun, and the work done by all its sub-validators, for the
  // work budget below.
  const void* top;
  uint64_t values;
  uint64_t nested_work;
  // The frame from which the document is read (set by Validation::read), for
  // the stack budget below; 0 when not set.
  uintptr_t stack_base;
};

// The most sub-validators one validation may have alive at once. The
// validator gives each value one sub-validator per "allOf", "anyOf", "oneOf",
// "not" and schema dependency, and each of those does the same for the values
// below it, so a schema such as {"anyOf": [{"items": {"$ref": "#"}},
// {"items": {"$ref": "#"}}]} needs 2^n of them at once for n nested arrays and
// would exhaust memory. Past this budget validation stops with
// validation_too_wide, an ordinary error in R. Sound schemas stay far below
// it: it takes a fan-out that multiplies at every level to come near.
const size_t kMaxLiveValidators = 100000;

class validation_too_wide : public std::runtime_error {
 public:
  validation_too_wide()
      : std::runtime_error(
            "The schema makes validation fan out into more than 100000 sub-schema checks at once; "
            "validation was stopped") {}
};

// The most call stack that validation may take below the frame that reads the
// document. Every value starts its sub-validators from inside its parent's
// handling of the same event, so a chain of references through "allOf",
// "anyOf", "oneOf", "not" or schema dependencies recurses once per link for
// every event, however flat the schema tree is: {"not": {"$ref": ...}} chained
// 50000 times overflows an 8 MB stack. Past this budget validation stops with
// validation_too_deep, an ordinary error in R. A megabyte takes chains of
// thousands of links; documents nested to the reader's limit of 1000 levels
// under a recursive "allOf" stay well inside it.
const size_t kMaxValidationStack = 1 << 20;

class validation_too_deep : public std::runtime_error {
 public:
  validation_too_deep()
      : std::runtime_error(
            "The schema chains sub-schema checks too deeply (references through allOf, anyOf, oneOf, not "
            "or dependencies); validation was stopped") {}
};

// The work that sub-validators may do: kNestedWorkAllowance units, plus
// kNestedWorkPerValue for every value of the document. A unit is one value
// begun by one sub-validator, plus one for each schema on that sub-validator's
// stack, since the library hands each event to the sub-validators of every
// schema on the stack, and each of those does the same down its own stack. A
// recursive schema whose recursion passes through "allOf" or "anyOf" thus
// costs time cubic in the depth of the document ({"items": {"allOf":
// [{"$ref": "#"}]}} on 999 nested arrays: seconds; with a few links per level:
// minutes). Past the budget validation stops with validation_too_costly, an
// ordinary error in R. Sound schemas on real data do a few units per value;
// a tree recursing through "allOf" passes up to about 300 levels deep.
const uint64_t kNestedWorkAllowance = 10000000;
const uint64_t kNestedWorkPerValue = 1000;
// Making (and later releasing) a sub-validator costs as much as this many
// units: it allocates its own stacks.
const uint64_t kNestedWorkPerValidator = 100;

class validation_too_costly : public std::runtime_error {
 public:
  validation_too_costly()
      : std::runtime_error(
            "The schema makes the sub-schema checks of this document grow faster than the document itself; "
            "validation was stopped") {}
};

inline uintptr_t current_frame() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

typedef rapidjson::GenericSchemaDocument<rapidjson::Value, SchemaAllocator> SchemaDocument;
typedef rapidjson::GenericSchemaValidator<SchemaDocument, rapidjson::BaseReaderHandler<rapidjson::UTF8<> >,
                                          SchemaAllocator>
    SchemaValidator;

namespace fixes {

// For each member of `object`, whether it is the first member of that name.
// Later members of a name are never seen by the library's lookups
// (FindMember finds the first), so they are skipped wherever the library
// would walk all members.
inline std::vector<char> first_occurrences(const rapidjson::Value& object) {
  std::vector<char> first(object.MemberCount(), 1);
  std::set<std::string> seen;
  size_t i = 0;
  for (rapidjson::Value::ConstMemberIterator m = object.MemberBegin(); m != object.MemberEnd(); ++m, ++i)
    if (!seen.insert(std::string(m->name.GetString(), m->name.GetStringLength())).second) first[i] = 0;
  return first;
}

}  // namespace fixes
}  // namespace tarnwick

RAPIDJSON_NAMESPACE_BEGIN
namespace internal {

///////////////////////////////////////////////////////////////////////////////
// "enum" and "uniqueItems": exact equality instead of a colliding hash.
//
// The library decides both by comparing 64-bit hashes, and its hash of an
// object XORs one hash per member, where a member's hash is symmetric in name
// and value and is zero when name and value are the same string: {} and
// {"a": "a"} hash alike, as do {"a": "b"} and {"b": "a"}. So "enum": [{}]
// accepted {"a": "a"}, and [{"a": "b"}, {"b": "a"}] failed "uniqueItems".
//
// This hasher (the validator's hasher type for the package's allocator)
// writes the value out in a canonical form instead: every value tagged by
// kind, strings with their length, object members sorted, so two values have
// the same form exactly when they are equal JSON values. Numbers keep the
// library's notion of equality: the same integer part and the same double
// (1 equals 1.0; -0.0 differs from 0; integers beyond 2^53 that round to the
// same double stay apart). GetHashCode() is a hash of the form, used only to
// skip unequal candidates quickly; the forms themselves decide.
template <>
class Hasher<UTF8<>, tarnwick::SchemaAllocator> {
 public:
  typedef char Ch;

  explicit Hasher(tarnwick::SchemaAllocator* = 0, size_t = 0) {}

  bool Null() { return Tag('n'); }
  bool Bool(bool b) { return Tag(b ? 't' : 'f'); }
  bool Int(int i) { return Number(static_cast<uint64_t>(static_cast<int64_t>(i)), static_cast<double>(i)); }
  bool Uint(unsigned u) { return Number(u, static_cast<double>(u)); }
  bool Int64(int64_t i) { return Number(static_cast<uint64_t>(i), static_cast<double>(i)); }
  bool Uint64(uint64_t u) { return Number(u, static_cast<double>(u)); }
  bool Double(double d) {
    // The library stores the truncated value, through int64_t for negative
    // numbers; out of range that conversion is undefined, and no integer
    // event can carry such a double anyway, so a fixed marker stands in.
    uint64_t integer = RAPIDJSON_UINT64_C2(0x80000000, 0x00000000);
    if (d < 0) {
      if (d >= -9223372036854775808.0) integer = static_cast<uint64_t>(static_cast<int64_t>(d));
    } else if (d < 18446744073709551616.0) {
      integer = static_cast<uint64_t>(d);
    }
    return Number(integer, d);
  }
  bool RawNumber(const Ch* str, SizeType len, bool) { return Bytes('r', str, len); }
  bool String(const Ch* str, SizeType len, bool) { return Bytes('s', str, len); }
  bool Key(const Ch* str, SizeType len, bool) {
    if (!frames_.empty()) frames_.back().members.push_back(form_.size());
    return Bytes('s', str, len);
  }
  bool StartObject() {
    frames_.push_back(Frame(form_.size()));
    form_ += 'O';
    return true;
  }
  bool EndObject(SizeType) {
    Frame frame;
    std::swap(frame, frames_.back());
    frames_.pop_back();
    if (frame.members.size() > 1) {
      std::vector<std::string> members;
      members.reserve(frame.members.size());
      for (size_t i = 0; i < frame.members.size(); ++i) {
        size_t end = i + 1 < frame.members.size() ? frame.members[i + 1] : form_.size();
        members.push_back(form_.substr(frame.members[i], end - frame.members[i]));
      }
      std::sort(members.begin(), members.end());
      form_.resize(frame.members[0]);
      for (size_t i = 0; i < members.size(); ++i) form_ += members[i];
    }
    form_ += '}';
    return true;
  }
  bool StartArray() {
    frames_.push_back(Frame(form_.size()));
    form_ += 'A';
    return true;
  }
  bool EndArray(SizeType) {
    frames_.pop_back();
    form_ += ']';
    return true;
  }

  bool IsValid() const { return frames_.empty() && !form_.empty(); }

  uint64_t GetHashCode() const {
    RAPIDJSON_ASSERT(IsValid());
    uint64_t h = RAPIDJSON_UINT64_C2(0xcbf29ce4, 0x84222325);  // FNV-1a
    for (size_t i = 0; i < form_.size(); ++i) {
      h ^= static_cast<unsigned char>(form_[i]);
      h *= RAPIDJSON_UINT64_C2(0x00000100, 0x000001b3);
    }
    return h;
  }

  // The canonical form of the complete value.
  const std::string& Form() const { return form_; }
  std::string& Form() { return form_; }

 private:
  struct Frame {
    Frame() : start(0) {}
    explicit Frame(size_t s) : start(s) {}
    size_t start;
    std::vector<size_t> members;  // where each member (name, then value) begins
  };

  bool Tag(char tag) {
    form_ += tag;
    return true;
  }
  bool Number(uint64_t integer, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    form_ += 'N';
    Append64(integer);
    Append64(bits);
    return true;
  }
  bool Bytes(char tag, const Ch* str, SizeType len) {
    form_ += tag;
    Append64(len);
    form_.append(str, len);
    return true;
  }
  void Append64(uint64_t x) {
    for (int i = 7; i >= 0; --i) form_ += static_cast<char>((x >> (8 * i)) & 0xff);
  }

  std::string form_;
  std::vector<Frame> frames_;
};

}  // namespace internal
RAPIDJSON_NAMESPACE_END

namespace tarnwick {
namespace fixes {

typedef rapidjson::internal::Hasher<rapidjson::UTF8<>, SchemaAllocator> ValueForm;

// The compiled "enum": one block from the schema's allocator, released by the
// library's ~Schema() like its own array of hashes. Layout, in 64-bit words:
// count hashes, then count + 1 offsets into the bytes that follow, which hold
// the canonical forms of the values one after the other.
inline uint64_t* compile_enum(const rapidjson::Value& values, SchemaAllocator& allocator, rapidjson::SizeType* count) {
  const rapidjson::SizeType n = values.Size();
  std::vector<std::string> forms(n);
  size_t bytes = 0;
  for (rapidjson::SizeType i = 0; i < n; ++i) {
    ValueForm form;
    values[i].Accept(form);
    forms[i].swap(form.Form());
    bytes += forms[i].size();
  }
  const size_t words = n + (n + 1);
  uint64_t* block = static_cast<uint64_t*>(allocator.Malloc(words * sizeof(uint64_t) + bytes));
  char* text = reinterpret_cast<char*>(block + words);
  size_t offset = 0;
  for (rapidjson::SizeType i = 0; i < n; ++i) {
    ValueForm form;
    form.Form() = forms[i];
    block[i] = form.GetHashCode();
    block[n + i] = offset;
    std::memcpy(text + offset, forms[i].data(), forms[i].size());
    offset += forms[i].size();
  }
  block[n + n] = offset;
  *count = n;
  return block;
}

inline bool enum_contains(const uint64_t* block, rapidjson::SizeType n, const ValueForm& value) {
  const uint64_t h = value.GetHashCode();
  const std::string& form = value.Form();
  const char* text = reinterpret_cast<const char*>(block + n + (n + 1));
  for (rapidjson::SizeType i = 0; i < n; ++i) {
    if (block[i] != h) continue;
    const size_t begin = static_cast<size_t>(block[n + i]);
    const size_t size = static_cast<size_t>(block[n + i + 1]) - begin;
    if (size == form.size() && std::memcmp(text + begin, form.data(), size) == 0) return true;
  }
  return false;
}

// The length of a string in code points for "minLength" and "maxLength":
// a well-formed UTF-8 sequence counts as one, and so does every byte that is
// not part of one. For well-formed UTF-8 this is the library's count; the
// library gives up on anything else (and skipped both checks, so any string
// with one stray byte passed every length limit), and its decoder may read
// past the end of the string while it looks for continuation bytes. This
// count never looks beyond `length` bytes.
inline rapidjson::SizeType count_code_points(const char* s, rapidjson::SizeType length) {
  rapidjson::SizeType count = 0;
  rapidjson::SizeType i = 0;
  while (i < length) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    rapidjson::SizeType n = 1;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    }
    if (n > 1) {
      bool whole = length - i >= n;
      for (rapidjson::SizeType k = 1; whole && k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        whole = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
      }
      if (!whole) n = 1;
    }
    i += n;
    ++count;
  }
  return count;
}

// A hash table of property names, kept in the same block as a schema's
// property array, right after it, so that the library's ~Schema() releases it
// with the array: slots of name index + 1 (0 for an empty slot), open
// addressing. The library looks a member name up by a linear search of all
// names, which makes validating an object of m members against n names take
// time m * n; small schemas keep the linear search.
inline rapidjson::SizeType name_table_slots(rapidjson::SizeType names) {
  if (names <= 16) return 0;
  rapidjson::SizeType slots = 1;
  while (slots < 2 * names) slots <<= 1;
  return slots;
}

inline rapidjson::SizeType name_hash(const char* s, rapidjson::SizeType length) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (rapidjson::SizeType i = 0; i < length; ++i) {
    h ^= static_cast<unsigned char>(s[i]);
    h *= 16777619u;
  }
  return h;
}

// Exact comparison of an integer with a double: -1, 0 or 1 as the integer is
// below, equal to or above it. The library converts the integer to double,
// which rounds above 2^53, so 2^53 + 1 passed a "maximum" of 2^53.
inline int compare_integer(int64_t i, double d) {
  if (d >= 9223372036854775808.0) return -1;
  if (d < -9223372036854775808.0) return 1;
  const double whole = std::floor(d);
  const int64_t k = static_cast<int64_t>(whole);
  if (i != k) return i < k ? -1 : 1;
  return d > whole ? -1 : 0;
}

inline int compare_integer(uint64_t u, double d) {
  if (d < 0) return 1;
  if (d >= 18446744073709551616.0) return -1;
  const double whole = std::floor(d);
  const uint64_t k = static_cast<uint64_t>(whole);
  if (u != k) return u < k ? -1 : 1;
  return d > whole ? -1 : 0;
}

// "multipleOf" on decimal values: the instance (the magnitude of an integer
// as written, or a double) and the divisor (an integer or a double) each
// count as the shortest decimal that reads back as its double, an integer as
// written, and the instance is a multiple when the quotient is an exact
// integer: 19.99 and 0.07 are multiples of 0.01, 2 of 1e-300; 0.6000000000000001
// is not one of 0.1, nor 1e308 of 0.3.
template <class Value>
inline Decimal divisor_decimal(const Value& divisor) {
  return divisor.IsUint64() ? decimal_of(divisor.GetUint64()) : decimal_of(divisor.GetDouble());
}

template <class Divisor>
inline bool is_multiple(uint64_t magnitude, const Divisor& divisor) {
  return is_decimal_multiple(decimal_of(magnitude), divisor_decimal(divisor));
}

template <class Divisor>
inline bool is_multiple(double d, const Divisor& divisor) {
  return is_decimal_multiple(decimal_of(d), divisor_decimal(divisor));
}

// The elements of an array under "uniqueItems" seen so far, by canonical form.
typedef std::set<std::string> SeenElements;

}  // namespace fixes
}  // namespace tarnwick

RAPIDJSON_NAMESPACE_BEGIN

// The specialized members, declared before anything can use them; each is
// defined, with what it mends, further down.
namespace internal {
template <>
inline Schema<tarnwick::SchemaDocument>::Schema(tarnwick::SchemaDocument* schemaDocument, const PointerType& p,
                                                const ValueType& value, const ValueType& document,
                                                AllocatorType* allocator);
template <>
inline bool Schema<tarnwick::SchemaDocument>::Key(Context& context, const Ch* str, SizeType len, bool) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::EndValue(Context& context) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::CreateParallelValidator(Context& context) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::String(Context& context, const Ch* str, SizeType length, bool) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::CheckInt(Context& context, int64_t i) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::EndObject(Context& context, SizeType memberCount) const;
template <>
inline bool Schema<tarnwick::SchemaDocument>::CheckUint(Context& context, uint64_t i) const;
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
template <>
inline void tarnwick::SchemaValidator::PopSchema();
template <>
inline bool tarnwick::SchemaValidator::EndValue();
template <>
inline bool tarnwick::SchemaValidator::BeginValue();
template <>
inline internal::ISchemaValidator* tarnwick::SchemaValidator::CreateSchemaValidator(const SchemaType& root);
template <>
inline void tarnwick::SchemaValidator::DestroySchemaValidator(internal::ISchemaValidator* validator);

RAPIDJSON_NAMESPACE_END

namespace tarnwick {
namespace fixes {

typedef rapidjson::internal::Schema<SchemaDocument> CompiledSchema;

// The schema of a name that "required" or "dependencies" lists but
// "properties" does not. The library keeps all three kinds of names in one
// table and gives each the empty schema, so a member named only in
// "required" or "dependencies" counted as declared by "properties" and
// escaped "additionalProperties" and "patternProperties": {"required": ["a"],
// "additionalProperties": false} accepted {"a": 1}. Such names now point to
// this second empty schema, which Key() tells apart from a declared one.
inline const CompiledSchema* unlisted_property() {
  static const CompiledSchema unlisted(0, CompiledSchema::PointerType(),
                                       rapidjson::Value(rapidjson::kObjectType).Move(),
                                       rapidjson::Value(rapidjson::kObjectType).Move(), 0);
  return &unlisted;
}

// Following local references while a schema compiles. The library follows a
// chain of "$ref" objects anew from every object on it, and looks each name
// up by a linear search of its object, so a chain of n references through
// "definitions" took time in n cubed (seconds for a thousand). Here each
// "$ref" object's outcome is remembered once it is known, and the members of
// large objects are indexed on first use, which makes a chain cost time
// linear in its length.
class References {
 public:
  typedef rapidjson::Value Value;
  typedef CompiledSchema::PointerType Pointer;

  // What following a "$ref" object to the end of its chain gives: a loop, or
  // the last "$ref" value of the chain (whose pointer names the target).
  struct Outcome {
    bool loop;
    const Value* last;
  };

  explicit References(const Value& document) : document_(document) {}

  // The value that `pointer` names in the document, as Pointer::Get() finds it.
  const Value* Get(const Pointer& pointer) {
    const Value* v = &document_;
    for (size_t i = 0; i < pointer.GetTokenCount(); ++i) {
      const Pointer::Token& t = pointer.GetTokens()[i];
      if (v->IsObject()) {
        v = Member(*v, t.name, t.length);
      } else if (v->IsArray()) {
        v = t.index == rapidjson::kPointerInvalidIndex || t.index >= v->Size() ? 0 : &(*v)[t.index];
      } else {
        v = 0;
      }
      if (!v) return 0;
    }
    return v;
  }

  const Outcome* Known(const Value* ref) const {
    std::unordered_map<const Value*, Outcome>::const_iterator i = outcomes_.find(ref);
    return i == outcomes_.end() ? 0 : &i->second;
  }
  void Remember(const Value* ref, const Outcome& outcome) { outcomes_.insert(std::make_pair(ref, outcome)); }

 private:
  // FindMember(), which takes the first member of a name.
  const Value* Member(const Value& object, const char* name, rapidjson::SizeType length) {
    const rapidjson::SizeType kLinear = 16;
    if (object.MemberCount() <= kLinear) {
      Value::ConstMemberIterator m = object.FindMember(rapidjson::StringRef(name, length));
      return m == object.MemberEnd() ? 0 : &m->value;
    }
    std::unordered_map<std::string, const Value*>& index = members_[&object];
    if (index.empty())
      for (Value::ConstMemberIterator m = object.MemberBegin(); m != object.MemberEnd(); ++m)
        index.insert(std::make_pair(std::string(m->name.GetString(), m->name.GetStringLength()), &m->value));
    std::unordered_map<std::string, const Value*>::const_iterator i = index.find(std::string(name, length));
    return i == index.end() ? 0 : i->second;
  }

  const Value& document_;
  std::unordered_map<const Value*, Outcome> outcomes_;
  std::unordered_map<const Value*, std::unordered_map<std::string, const Value*> > members_;
};

}  // namespace fixes
}  // namespace tarnwick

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

  if (!value.IsObject()) return;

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
    if (v->IsObject()) {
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
        } else if (itr->value.IsObject()) {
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
    if (v->IsObject())  // List validation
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

  AssignIfExist(exclusiveMinimum_, value, GetExclusiveMinimumString());
  AssignIfExist(exclusiveMaximum_, value, GetExclusiveMaximumString());

  if (const ValueType* v = GetMember(value, GetMultipleOfString()))
    if (v->IsNumber() && v->GetDouble() > 0.0) multipleOf_.CopyFrom(*v, *allocator_);
}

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
template <>
inline bool Schema<tarnwick::SchemaDocument>::Key(Context& context, const Ch* str, SizeType len, bool) const {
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
// canonical forms (see the hasher) instead of by 64-bit hashes alone. The
// rest is the library's member unchanged.
template <>
inline bool Schema<tarnwick::SchemaDocument>::EndValue(Context& context) const {
  if (context.patternPropertiesValidatorCount > 0) {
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

  return true;
}

// Schema<SchemaDocument>::String(): the library's, with the length counted
// by tarnwick::fixes::count_code_points() (see there), so that "minLength"
// and "maxLength" hold for strings that are not well-formed UTF-8 too.
template <>
inline bool Schema<tarnwick::SchemaDocument>::String(Context& context, const Ch* str, SizeType length, bool) const {
  if (!(type_ & (1 << kStringSchemaType))) RAPIDJSON_INVALID_KEYWORD_RETURN(GetTypeString());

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

// Schema<SchemaDocument>::CheckInt(): the library's, except that
//  - for an integer "multipleOf" the magnitude of a negative number is taken
//    in unsigned arithmetic: the library negates the int64_t, which overflows
//    for -9223372036854775808 (undefined behaviour);
//  - a "minimum" or "maximum" that is a double is compared with the integer
//    exactly (tarnwick::fixes::compare_integer), not through a double.
template <>
inline bool Schema<tarnwick::SchemaDocument>::CheckInt(Context& context, int64_t i) const {
  if (!(type_ & ((1 << kIntegerSchemaType) | (1 << kNumberSchemaType))))
    RAPIDJSON_INVALID_KEYWORD_RETURN(GetTypeString());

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

  return true;
}

// Schema<SchemaDocument>::CheckUint(): the library's, except that a
// "minimum" or "maximum" that is a double is compared with the integer
// exactly (tarnwick::fixes::compare_integer), not through a double.
template <>
inline bool Schema<tarnwick::SchemaDocument>::CheckUint(Context& context, uint64_t i) const {
  if (!(type_ & ((1 << kIntegerSchemaType) | (1 << kNumberSchemaType))))
    RAPIDJSON_INVALID_KEYWORD_RETURN(GetTypeString());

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

  return true;
}

}  // namespace internal

///////////////////////////////////////////////////////////////////////////////
// SchemaDocument: compiling the tree and resolving "$ref".

// GetSchema(): the library compares pointers token by token including the
// array index it parsed, so "#/definitions/0" (parsed with index 0) never
// equals the pointer of a member named "0" (built by name, without index),
// and such a reference was left unresolved. A position in the tree is named
// by its tokens alone, so only those are compared now. (The constructor below
// looks schemas up through an index keyed the same way; this member stays
// for any other caller.)
template <>
inline const tarnwick::SchemaDocument::SchemaType* tarnwick::SchemaDocument::GetSchema(
    const PointerType& pointer) const {
  const size_t n = pointer.GetTokenCount();
  const PointerType::Token* tokens = pointer.GetTokens();
  for (const SchemaEntry* target = schemaMap_.template Bottom<SchemaEntry>();
       target != schemaMap_.template End<SchemaEntry>(); ++target) {
    if (target->pointer.GetTokenCount() != n) continue;
    const PointerType::Token* other = target->pointer.GetTokens();
    size_t i = 0;
    while (i < n && tokens[i].length == other[i].length &&
           (tokens[i].length == 0 || std::memcmp(tokens[i].name, other[i].name, tokens[i].length) == 0))
      ++i;
    if (i == n) return target->schema;
  }
  return 0;
}

// CreateSchema(): the library writes a schema into the position only when
// the value is an object that is not a reference, so a position holding
// anything else, or a reference that is never resolved, kept a null or
// uninitialised pointer, which validation then followed. Now every position
// starts as the empty schema, which accepts every value.
template <>
inline void tarnwick::SchemaDocument::CreateSchema(const SchemaType** schema, const PointerType& pointer,
                                                   const ValueType& v, const ValueType& document) {
  RAPIDJSON_ASSERT(pointer.IsValid());
  if (schema) *schema = SchemaType::GetTypeless();
  if (v.IsObject()) {
    if (!HandleRefSchema(pointer, schema, v, document)) {
      SchemaType* s = new (allocator_->Malloc(sizeof(SchemaType))) SchemaType(this, pointer, v, document, allocator_);
      new (schemaMap_.template Push<SchemaEntry>()) SchemaEntry(pointer, s, true, allocator_);
      if (schema) *schema = s;
    }
  }
}

// HandleRefSchema(): a local "$ref" whose target is itself a "$ref" object is
// followed to the end of the chain, which the library does by recursion with
// no check for a chain that comes back on itself: {"$ref": "#"}, or two
// definitions naming each other, recursed until the stack ran out. Now the
// chain is followed in a loop that remembers the objects it passed; the
// reference that closes a loop counts as the empty schema (the position keeps
// the empty schema and no resolution is queued). Otherwise as the library:
// a chain ending at a missing value or at an object that is not a usable
// reference queues the last pointer for resolution after compilation; a
// "$ref" that is not a string, is empty, is not a valid URI fragment, or is
// remote (no provider is ever given) makes the object an ordinary schema.
// The outcome of every "$ref" object on a chain is remembered, and targets
// are looked up through an index (tarnwick::fixes::References), so that each
// chain is followed once.
template <>
inline bool tarnwick::SchemaDocument::HandleRefSchema(const PointerType& source, const SchemaType** schema,
                                                      const ValueType& v, const ValueType& document) {
  static const Ch kRefString[] = {'$', 'r', 'e', 'f', '\0'};
  static const ValueType kRefValue(kRefString, 4);

  typedef tarnwick::fixes::References References;
  References* references = allocator_->references;

  // The local reference that `object` makes: its "$ref" value when that is a
  // string starting with "#" that parses as a pointer, else null.
  struct Local {
    static const ValueType* Ref(const ValueType& object, PointerType* pointer, tarnwick::SchemaAllocator* allocator) {
      if (!object.IsObject()) return 0;
      ValueType::ConstMemberIterator itr = object.FindMember(kRefValue);
      if (itr == object.MemberEnd() || !itr->value.IsString()) return 0;
      const SizeType len = itr->value.GetStringLength();
      const Ch* s = itr->value.GetString();
      if (len == 0 || s[0] != '#') return 0;  // not a local reference
      PointerType p(s, len, allocator);
      if (!p.IsValid()) return 0;
      *pointer = p;
      return &itr->value;
    }
  };

  PointerType pointer;
  if (!Local::Ref(v, &pointer, allocator_)) return false;

  std::set<const ValueType*> passed;
  std::vector<const ValueType*> path;  // the "$ref" objects followed
  References::Outcome outcome = {false, 0};
  const ValueType* current = &v;
  for (;;) {
    PointerType next;
    const ValueType* ref = Local::Ref(*current, &next, allocator_);
    if (!ref) break;  // the chain ends at an object that is no usable reference
    if (const References::Outcome* known = references ? references->Known(current) : 0) {
      outcome = *known;
      break;
    }
    if (!passed.insert(current).second) {  // a loop: the empty schema
      outcome.loop = true;
      break;
    }
    path.push_back(current);
    outcome.last = ref;
    current = references ? references->Get(next) : next.Get(document);
    if (!current) break;  // a missing target: resolved, and found missing, later
  }
  if (references)
    for (size_t i = 0; i < path.size(); ++i) references->Remember(path[i], outcome);
  if (outcome.loop) return true;
  PointerType target(outcome.last->GetString(), outcome.last->GetStringLength(), allocator_);
  new (schemaRef_.template Push<SchemaRefEntry>()) SchemaRefEntry(source, target, schema, allocator_);
  return true;
}

// The constructor: the library's, plus one step after the references are
// resolved. A reference can lead back to its own schema without going down
// into the document: {"allOf": [{"$ref": "#"}]}, or a "not" or a dependency
// schema naming an enclosing schema. The library's validator creates the
// sub-validators of "allOf", "anyOf", "oneOf", "not" and schema dependencies
// for every value it sees, each of which does the same, without end. Such
// loops are found by a depth-first walk over those edges, started at the root
// and then at every schema reached by going down through "properties",
// "patternProperties", "additionalProperties", "items" or "additionalItems"
// (recursion through those is bounded by the document and keeps working), in
// the order the validator would meet them. The reference that closes a loop,
// the last reference on it as the walk meets it, is set to the empty schema.
template <>
inline tarnwick::SchemaDocument::GenericSchemaDocument(const ValueType& document,
                                                       IRemoteSchemaDocumentProviderType* remoteProvider,
                                                       tarnwick::SchemaAllocator* allocator)
    : remoteProvider_(remoteProvider),
      allocator_(allocator),
      ownAllocator_(),
      root_(),
      schemaMap_(allocator, kInitialSchemaMapSize),
      schemaRef_(allocator, kInitialSchemaRefSize) {
  if (!allocator_) ownAllocator_ = allocator_ = RAPIDJSON_NEW(tarnwick::SchemaAllocator());

  // The compiled schemas by pointer, the first one of a pointer winning, as
  // GetSchema() finds it. The library searches its list of schemas from the
  // start for every object and every reference, which makes compiling a
  // schema of n objects take time in n squared (seconds for ten thousand).
  struct Index {
    GenericSchemaDocument* doc;
    std::unordered_map<std::string, const SchemaType*> schemas;
    size_t indexed;  // entries of schemaMap_ taken in so far

    static std::string Key(const PointerType& pointer) {
      std::string key;
      for (size_t i = 0; i < pointer.GetTokenCount(); ++i) {
        const PointerType::Token& token = pointer.GetTokens()[i];
        key.append(reinterpret_cast<const char*>(&token.length), sizeof token.length);
        key.append(token.name, token.length);
      }
      return key;
    }
    void Update() {
      const SchemaEntry* begin = doc->schemaMap_.template Bottom<SchemaEntry>();
      const SchemaEntry* end = doc->schemaMap_.template End<SchemaEntry>();
      for (const SchemaEntry* e = begin + indexed; e != end; ++e)
        schemas.insert(std::make_pair(Key(e->pointer), static_cast<const SchemaType*>(e->schema)));
      indexed = static_cast<size_t>(end - begin);
    }
    const SchemaType* Find(const PointerType& pointer) const {
      std::unordered_map<std::string, const SchemaType*>::const_iterator i = schemas.find(Key(pointer));
      return i == schemas.end() ? 0 : i->second;
    }

    // The library's CreateSchemaRecursive(): compiles every object of the
    // tree that is not compiled yet, so that "$ref" may point anywhere. The
    // library walks every member, duplicates included; a later member of a
    // duplicated name shares its pointer with the first, so its objects were
    // compiled under the first one's pointers (never reached by any lookup,
    // but compiled all the same: "not": true followed by "not": {...} ran
    // into the crash of "not": true). Now later members of a duplicated name
    // are skipped. Objects that are data, not schemas (members of "enum",
    // values of unknown keywords), are still compiled, since a "$ref" may
    // name them; the mended Schema constructor makes that harmless.
    void Compile(const SchemaType** schema, const PointerType& pointer, const ValueType& v, const ValueType& document) {
      if (schema) *schema = SchemaType::GetTypeless();

      if (v.GetType() == kObjectType) {
        if (!Find(pointer)) {
          doc->CreateSchema(schema, pointer, v, document);
          Update();
        }

        std::vector<char> first = tarnwick::fixes::first_occurrences(v);
        size_t member = 0;
        for (ValueType::ConstMemberIterator itr = v.MemberBegin(); itr != v.MemberEnd(); ++itr, ++member)
          if (first[member]) Compile(0, pointer.Append(itr->name, doc->allocator_), itr->value, document);
      } else if (v.GetType() == kArrayType)
        for (SizeType i = 0; i < v.Size(); i++) Compile(0, pointer.Append(i, doc->allocator_), v[i], document);
    }
  };
  Index index;
  index.doc = this;
  index.indexed = 0;
  tarnwick::fixes::References references(document);
  allocator_->references = &references;

  // Generate root schema, it will call CreateSchema() to create sub-schemas,
  // And call AddRefSchema() if there are $ref.
  index.Compile(&root_, PointerType(), document, document);

  // Resolve $ref, remembering the positions that a reference filled.
  std::set<const SchemaType**> referenceSlots;
  while (!schemaRef_.Empty()) {
    SchemaRefEntry* refEntry = schemaRef_.template Pop<SchemaRefEntry>(1);
    if (const SchemaType* s = index.Find(refEntry->target)) {
      if (refEntry->schema) {
        *refEntry->schema = s;
        referenceSlots.insert(refEntry->schema);
      }

      // Create entry in map if not exist
      if (!index.Find(refEntry->source)) {
        new (schemaMap_.template Push<SchemaEntry>())
            SchemaEntry(refEntry->source, const_cast<SchemaType*>(s), false, allocator_);
        index.Update();
      }
    }
    refEntry->~SchemaRefEntry();
  }

  allocator_->references = 0;
  RAPIDJSON_ASSERT(root_ != 0);

  schemaRef_.ShrinkToFit();  // Deallocate all memory for ref

  if (allocator_->root) {
    const SchemaType* chosen = GetSchema(*allocator_->root);
    allocator_->root_found = chosen != 0;
    if (chosen) root_ = chosen;
  }

  // Break the loops of references that do not go down into the document.
  const SchemaType* const typeless = SchemaType::GetTypeless();
  struct Frame {
    const SchemaType* schema;
    const SchemaType** via;             // the position that led here
    std::vector<const SchemaType**> next;  // "allOf", "anyOf", "oneOf", "not", dependencies
    size_t taken;
  };
  bool again = true;
  while (again) {
    again = false;
    std::map<const SchemaType*, char> state;  // absent: not met; 1: on the walk; 2: done
    std::vector<const SchemaType*> starts(1, root_);
    for (size_t start = 0; start < starts.size() && !again; ++start) {
      if (starts[start] == typeless || starts[start] == tarnwick::fixes::unlisted_property() ||
          state.count(starts[start]))
        continue;
      std::vector<Frame> walk;
      const SchemaType* enter = starts[start];
      const SchemaType** via = 0;
      for (;;) {
        if (enter) {
          SchemaType* s = const_cast<SchemaType*>(enter);
          state[enter] = 1;
          walk.push_back(Frame());
          Frame& f = walk.back();
          f.schema = enter;
          f.via = via;
          f.taken = 0;
          const SchemaType::SchemaArray* arrays[] = {&s->allOf_, &s->anyOf_, &s->oneOf_};
          for (int a = 0; a < 3; ++a)
            if (arrays[a]->schemas)
              for (SizeType i = 0; i < arrays[a]->count; ++i) f.next.push_back(&arrays[a]->schemas[i]);
          if (s->not_) f.next.push_back(&s->not_);
          for (SizeType i = 0; i < s->propertyCount_; ++i)
            if (s->properties_[i].dependenciesSchema) f.next.push_back(&s->properties_[i].dependenciesSchema);
          // Schemas met by going down: started later, in this order.
          for (SizeType i = 0; i < s->propertyCount_; ++i) starts.push_back(s->properties_[i].schema);
          for (SizeType i = 0; i < s->patternPropertyCount_; ++i) starts.push_back(s->patternProperties_[i].schema);
          if (s->additionalPropertiesSchema_) starts.push_back(s->additionalPropertiesSchema_);
          if (s->itemsList_) starts.push_back(s->itemsList_);
          for (SizeType i = 0; i < s->itemsTupleCount_; ++i) starts.push_back(s->itemsTuple_[i]);
          if (s->additionalItemsSchema_) starts.push_back(s->additionalItemsSchema_);
          enter = 0;
        }
        if (walk.empty()) break;
        Frame& top = walk.back();
        if (top.taken == top.next.size()) {
          state[top.schema] = 2;
          walk.pop_back();
          continue;
        }
        const SchemaType** slot = top.next[top.taken++];
        const SchemaType* t = *slot;
        if (!t || t == typeless || t == tarnwick::fixes::unlisted_property()) continue;
        std::map<const SchemaType*, char>::const_iterator seen = state.find(t);
        if (seen == state.end()) {
          enter = t;
          via = slot;
          continue;
        }
        if (seen->second == 2) continue;
        // A loop: t is on the walk.
        if (referenceSlots.count(slot)) {
          *slot = typeless;
          continue;
        }
        // The loop closes through a position that is not a reference, so a
        // reference earlier on the loop led into it: cut the last one and
        // walk again from the start, since the walk so far is stale.
        for (size_t k = walk.size(); k-- > 0 && walk[k].schema != t;)
          if (walk[k].via && referenceSlots.count(walk[k].via)) {
            *walk[k].via = typeless;
            again = true;
            break;
          }
        if (!again) *slot = typeless;  // not reached: the tree itself has no loops
        break;
      }
    }
  }
}

///////////////////////////////////////////////////////////////////////////////
// The validator: exact "uniqueItems" (see the hasher).
//
// EndValue() is the library's, except that the elements of an array under
// "uniqueItems" are remembered by canonical form in a set instead of by hash
// in an array; PopSchema() releases that set instead of the hash array.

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

  PopSchema();

  if (!schemaStack_.Empty()) {
    Context& context = CurrentContext();
    if (context.valueUniqueness) {
      tarnwick::fixes::SeenElements* seen = static_cast<tarnwick::fixes::SeenElements*>(context.arrayElementHashCodes);
      if (!seen) context.arrayElementHashCodes = seen = new tarnwick::fixes::SeenElements;
      if (!seen->insert(std::move(element)).second) RAPIDJSON_INVALID_KEYWORD_RETURN(SchemaType::GetUniqueItemsString());
    }
  }

  // Remove the last token of document pointer
  while (!documentStack_.Empty() && *documentStack_.template Pop<Ch>(1) != '/')
    ;

  return true;
}

// BeginValue(): the library's, except that the work of sub-validators is
// counted against kNestedWorkAllowance, and the array of pattern validators
// is zeroed and counted only once each is made, so that a creation refused by
// the budget (validation_too_wide) leaves an array the context can release.
template <>
inline bool tarnwick::SchemaValidator::BeginValue() {
  tarnwick::SchemaAllocator& state = GetStateAllocator();
  if (static_cast<const void*>(this) == state.top) {
    ++state.values;
  } else {
    state.nested_work += 1 + schemaStack_.GetSize() / sizeof(Context);
    if (state.nested_work > tarnwick::kNestedWorkAllowance + tarnwick::kNestedWorkPerValue * state.values)
      throw tarnwick::validation_too_costly();
  }
  if (schemaStack_.Empty())
    PushSchema(root_);
  else {
    if (CurrentContext().inArray)
      internal::TokenHelper<internal::Stack<tarnwick::SchemaAllocator>, Ch>::AppendIndexToken(
          documentStack_, CurrentContext().arrayElementIndex);

    if (!CurrentSchema().BeginValue(CurrentContext())) return false;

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

#endif  // TARNWICK_RAPIDJSON_FIXES_H
