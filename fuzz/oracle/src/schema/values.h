// Values as the keywords compare them: exact equality by canonical form for
// "enum" and "uniqueItems" (the library compares colliding 64-bit hashes),
// string length in code points, the hash table of property names, exact
// comparison of integers with doubles for "minimum" and "maximum", and
// "multipleOf" on decimal values.
//
// Included by schema/corrections.h only, in its place there.
#ifndef TARNWICK_SCHEMA_VALUES_H
#define TARNWICK_SCHEMA_VALUES_H

#include <rapidjson/schema.h>

#include <stdint.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../numbers.h"
#include "budgets.h"

namespace tarnwick {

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

  explicit Hasher(tarnwick::SchemaAllocator* = 0, size_t = 0) : limit_(static_cast<size_t>(-1)), over_(false) {}

  // A value whose form grows beyond `limit` bytes can equal no value of a
  // form that long ("const"): the form is dropped and no longer kept, so
  // the memory it takes stays within the limit. Over() tells.
  void Limit(size_t limit) { limit_ = limit; }
  bool Over() const { return over_; }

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
    if (over_) return true;
    if (!frames_.empty()) frames_.back().members.push_back(form_.size());
    return Bytes('s', str, len);
  }
  bool StartObject() {
    if (over_) return true;
    frames_.push_back(Frame(form_.size()));
    form_ += 'O';
    return Check();
  }
  bool EndObject(SizeType) {
    if (over_) return true;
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
    return Check();
  }
  bool StartArray() {
    if (over_) return true;
    frames_.push_back(Frame(form_.size()));
    form_ += 'A';
    return Check();
  }
  bool EndArray(SizeType) {
    if (over_) return true;
    frames_.pop_back();
    form_ += ']';
    return Check();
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

  RAPIDJSON_FORCEINLINE bool Check() { return form_.size() > limit_ ? Drop() : true; }
  bool Drop() {
    over_ = true;
    std::string().swap(form_);
    std::vector<Frame>().swap(frames_);
    return true;
  }
  RAPIDJSON_FORCEINLINE bool Tag(char tag) {
    if (over_) return true;
    form_ += tag;
    return Check();
  }
  bool Number(uint64_t integer, double d) {
    if (over_) return true;
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    form_ += 'N';
    Append64(integer);
    Append64(bits);
    return Check();
  }
  bool Bytes(char tag, const Ch* str, SizeType len) {
    if (over_) return true;
    form_ += tag;
    Append64(len);
    if (len > limit_) return Drop();  // a string longer than the limit is never copied
    form_.append(str, len);
    return Check();
  }
  RAPIDJSON_FORCEINLINE void Append64(uint64_t x) {
    for (int i = 7; i >= 0; --i) form_ += static_cast<char>((x >> (8 * i)) & 0xff);
  }

  std::string form_;
  std::vector<Frame> frames_;
  size_t limit_;
  bool over_;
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

#endif  // TARNWICK_SCHEMA_VALUES_H
