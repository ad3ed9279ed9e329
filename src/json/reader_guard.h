// Between rapidjson's Reader and a handler: refuses arrays and objects
// nested deeper than kMaxNesting, counts the elements of each array and the
// members of each object against the input limits, and reads every number's
// text (the Reader runs with kParseNumbersAsStringsFlag) into the event of
// its exact value (numbers.h).
#ifndef TARNWICK_JSON_READER_GUARD_H
#define TARNWICK_JSON_READER_GUARD_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "../numbers.h"
#include "rapidjson.h"

namespace tarnwick {
namespace json {

const unsigned kMaxNesting = 1000;
const unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag;

struct Limits {
  uint64_t max_elements = UINT32_MAX;   // of one array; members of one object
  size_t max_value_bytes = UINT32_MAX;  // of one string, member name or number
};

class validation_too_large : public std::runtime_error {
 public:
  explicit validation_too_large(const Limits& limits)
      : std::runtime_error("The input holds an array or object of more than " +
                           std::to_string(limits.max_elements) + " elements or a string of more than " +
                           std::to_string(limits.max_value_bytes) + " bytes; validation was stopped") {}
};

// The Reader's allocator: its stack holds the string, name or number being
// read, and refuses to grow past the limit.
struct BoundedAllocator : rapidjson::CrtAllocator {
  Limits limits;
  void* Realloc(void* p, size_t old_size, size_t new_size) {
    if (new_size > limits.max_value_bytes + 1) throw validation_too_large(limits);
    return rapidjson::CrtAllocator::Realloc(p, old_size, new_size);
  }
};

typedef rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, BoundedAllocator> Reader;

template <class Handler>
class ReaderGuard {
 public:
  typedef char Ch;
  ReaderGuard(Handler& handler, const Limits& limits)
      : handler_(handler), limits_(limits), depth_(0), exceeded_(false), number_too_big_(false),
        counts_(kMaxNesting + 2, 0) {}

  bool Null() { return count() && handler_.Null(); }
  bool Bool(bool b) { return count() && handler_.Bool(b); }
  bool Int(int i) { return count() && handler_.Int(i); }
  bool Uint(unsigned u) { return count() && handler_.Uint(u); }
  bool Int64(int64_t i) { return count() && handler_.Int64(i); }
  bool Uint64(uint64_t u) { return count() && handler_.Uint64(u); }
  bool Double(double d) { return count() && handler_.Double(d); }
  bool RawNumber(const Ch* s, rapidjson::SizeType n, bool) {
    const NumberValue v = read_number(s, n);
    switch (v.kind) {
      case NumberValue::kUint: return Uint(static_cast<unsigned>(v.magnitude));
      case NumberValue::kUint64: return Uint64(v.magnitude);
      case NumberValue::kInt: return Int(static_cast<int>(static_cast<int64_t>(0 - v.magnitude)));
      case NumberValue::kInt64: return Int64(static_cast<int64_t>(0 - v.magnitude));
      case NumberValue::kDouble: return Double(v.d);
      default: number_too_big_ = true; return false;
    }
  }
  bool String(const Ch* s, rapidjson::SizeType n, bool copy) { return count() && handler_.String(s, n, copy); }
  bool Key(const Ch* s, rapidjson::SizeType n, bool copy) { return handler_.Key(s, n, copy); }
  bool StartObject() { return count() && open() && handler_.StartObject(); }
  bool EndObject(rapidjson::SizeType n) { --depth_; return handler_.EndObject(n); }
  bool StartArray() { return count() && open() && handler_.StartArray(); }
  bool EndArray(rapidjson::SizeType n) { --depth_; return handler_.EndArray(n); }

  bool exceeded() const { return exceeded_; }
  bool number_too_big() const { return number_too_big_; }

 private:
  bool open() {
    if (++depth_ > kMaxNesting) exceeded_ = true;
    counts_[depth_] = 0;
    return !exceeded_;
  }
  bool count() {
    if (++counts_[depth_] > limits_.max_elements && depth_ > 0) throw validation_too_large(limits_);
    return true;
  }
  Handler& handler_;
  Limits limits_;
  unsigned depth_;
  bool exceeded_;
  bool number_too_big_;
  std::vector<uint64_t> counts_;
};

}  // namespace json
}  // namespace tarnwick

#endif  // TARNWICK_JSON_READER_GUARD_H
