// Between rapidjson's Reader and a handler: refuses arrays and objects
// nested deeper than kMaxNesting, counts the elements of each array and the
// members of each object against the input limits, and reads every number's
// text (the Reader runs with kParseNumbersAsStringsFlag) into the event of
// its exact value (numbers.h): in place, from the stream's buffer, when the
// reader offers it (ScanNumber), else from the text the reader collected
// (RawNumber).
#ifndef TARNWICK_JSON_READER_GUARD_H
#define TARNWICK_JSON_READER_GUARD_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "rapidjson.h"
#include "numbers.h"
#include "../poll.h"
#include "reader_limits.h"

#if defined(__GNUC__)
#define TARNWICK_GUARD_INLINE __attribute__((always_inline)) inline
#else
#define TARNWICK_GUARD_INLINE inline
#endif

namespace tarnwick {
namespace json {

const unsigned kMaxNesting = 1000;
const unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag;

// The limits, their error and the Reader with its bounded stack are the
// package's (reader_limits.h).
typedef InputLimits Limits;
typedef ReaderAllocator BoundedAllocator;
using ::tarnwick::Reader;
using ::tarnwick::validation_too_large;

// Whether a handler takes a scanned number whole (Number(const
// NumberValue&)), in place of the Reader's five calls by kind.
template <class H>
constexpr auto takes_numbers(int) -> decltype(std::declval<H&>().Number(std::declval<const NumberValue&>()), bool()) {
  return true;
}
template <class H>
constexpr bool takes_numbers(...) {
  return false;
}

template <class Handler>
class ReaderGuard {
 public:
  typedef char Ch;
  ReaderGuard(Handler& handler, const Limits& limits, Poll* poll = nullptr)
      : handler_(handler), limits_(limits), poll_(poll), counts_(kMaxNesting + 2, 0), room_(counts_.data()) {
    *room_ = limits_.max_elements;
  }

  // Ready for the next document, polled by `poll` (none: null).
  void reset(Poll* poll) {
    poll_ = poll;
    events_left_ = kPollInterval;
    depth_ = 0;
    exceeded_ = false;
    number_too_big_ = false;
    room_ = counts_.data();
    *room_ = limits_.max_elements;
  }

  bool Null() { return count() && handler_.Null(); }
  bool Bool(bool b) { return count() && handler_.Bool(b); }
  bool Int(int i) { return count() && handler_.Int(i); }
  bool Uint(unsigned u) { return count() && handler_.Uint(u); }
  bool Int64(int64_t i) { return count() && handler_.Int64(i); }
  bool Uint64(uint64_t u) { return count() && handler_.Uint64(u); }
  bool Double(double d) { return count() && handler_.Double(d); }
  bool RawNumber(const Ch* s, rapidjson::SizeType n, bool) {
    fits(n);
    return number(read_number(s, n));
  }
  // The reader's reading of a number in place (a local change of the
  // vendored reader, src/vendor/rapidjson/LOCAL_CHANGES.md): the length of
  // the number at `begin` read into its value, or 0 to have the reader take
  // the number the usual way (to RawNumber); then, once the reader has moved
  // past it, its event.
  size_t ScanNumber(const Ch* begin, const Ch* end) {
    const size_t n = scan_number(begin, end, &scanned_);
    return n <= limits_.max_value_bytes ? n : 0;
  }
  bool ScannedNumber() { return number(scanned_); }
  bool String(const Ch* s, rapidjson::SizeType n, bool copy) {
    fits(n);
    return count() && handler_.String(s, n, copy);
  }
  bool Key(const Ch* s, rapidjson::SizeType n, bool copy) {
    fits(n);
    tick();
    return handler_.Key(s, n, copy);
  }
  bool StartObject() { return count() && open() && handler_.StartObject(); }
  bool EndObject(rapidjson::SizeType n) { close(); return handler_.EndObject(n); }
  bool StartArray() { return count() && open() && handler_.StartArray(); }
  bool EndArray(rapidjson::SizeType n) { close(); return handler_.EndArray(n); }

  bool exceeded() const { return exceeded_; }
  bool number_too_big() const { return number_too_big_; }

 private:
  // A number's event: counted once, then handed on by its kind.
  // Inline: called once per number, from the reader's number event.
  TARNWICK_GUARD_INLINE bool number(const NumberValue& v) {
    if (RAPIDJSON_UNLIKELY(v.kind == NumberValue::kOutOfRange)) {
      number_too_big_ = true;
      return false;
    }
    count();
    if constexpr (takes_numbers<Handler>(0)) return handler_.Number(v);
    switch (v.kind) {
      case NumberValue::kUint: return handler_.Uint(static_cast<unsigned>(v.magnitude));
      case NumberValue::kUint64: return handler_.Uint64(v.magnitude);
      case NumberValue::kInt: return handler_.Int(static_cast<int>(static_cast<int64_t>(0 - v.magnitude)));
      case NumberValue::kInt64: return handler_.Int64(static_cast<int64_t>(0 - v.magnitude));
      default: return handler_.Double(v.d);
    }
  }
  bool open() {
    if (++depth_ > kMaxNesting) exceeded_ = true;
    *++room_ = limits_.max_elements;
    return !exceeded_;
  }
  void close() {
    --depth_;
    --room_;
  }
  // A string, member name or number of `n` bytes.
  void fits(rapidjson::SizeType n) const {
    if (n > limits_.max_value_bytes) throw validation_too_large(limits_);
  }
  // One more value in the array or object open at this level: its room, the
  // values it may still take, counted down.
  bool count() {
    tick();
    if (RAPIDJSON_UNLIKELY((*room_)-- == 0)) too_many();
    return true;
  }
  // The values at the top level are not limited.
  TARNWICK_NOINLINE void too_many() {
    if (depth_ > 0) throw validation_too_large(limits_);
    *room_ = UINT64_MAX;
  }
  void tick() {
    if (RAPIDJSON_UNLIKELY(--events_left_ == 0)) poll();
  }
  TARNWICK_NOINLINE void poll() {
    events_left_ = kPollInterval;
    if (poll_) poll_->check();
  }
  Handler& handler_;
  Limits limits_;
  Poll* poll_;
  unsigned events_left_ = kPollInterval;  // events before the next poll
  unsigned depth_ = 0;
  bool exceeded_ = false;
  bool number_too_big_ = false;
  std::vector<uint64_t> counts_;  // by level: the values it may still take
  uint64_t* room_;                // of the level open
  NumberValue scanned_;  // of ScanNumber, for ScannedNumber
};

}  // namespace json
}  // namespace tarnwick

#endif  // TARNWICK_JSON_READER_GUARD_H
