// Sizes that rapidjson's reader cannot report: it counts the elements of an
// array, the members of an object and the bytes of a string in 32 bits
// (rapidjson::SizeType), so at 2^32 the counts wrap and an array of 2^32 + 1
// elements reached "maxItems" as one of a single element. Inputs that come
// this far are refused with validation_too_large, an ordinary error in R.
//
// The reader keeps the string, member name or number being read on a stack
// that grows by half its size; its allocator refuses to let it grow past
// what one value within the limit can need, and never to 2^32 bytes or more,
// where the length the reader reports would wrap. The reader guard
// (reader_guard.h) refuses each value longer than the limit when it arrives.
#ifndef TARNWICK_READER_LIMITS_H
#define TARNWICK_READER_LIMITS_H

#include <cstdint>
#include <stdexcept>
#include <string>

#include "rapidjson.h"

namespace tarnwick {

// The largest inputs the reader can describe. Lower limits exist for tests,
// which cannot write gigabytes.
struct InputLimits {
  uint64_t max_elements;    // of one array; members of one object
  size_t max_value_bytes;   // of one string, member name or number
  InputLimits() : max_elements(UINT32_MAX), max_value_bytes(UINT32_MAX) {}
};

class validation_too_large : public std::runtime_error {
 public:
  explicit validation_too_large(const InputLimits& limits)
      : std::runtime_error("The input holds an array or object of more than " +
                           std::to_string(limits.max_elements) + " elements or a string of more than " +
                           std::to_string(limits.max_value_bytes) + " bytes; validation was stopped") {}
};

// The allocator of the reader's stack. The stack grows to
// max(capacity * 1.5, needed), so while it holds a value of at most
// max_value_bytes (and its terminating NUL) it never asks for more than
// 1.5 * (max_value_bytes + 1) + 2 bytes.
struct ReaderAllocator : rapidjson::CrtAllocator {
  InputLimits limits;

  void* Realloc(void* p, size_t old_size, size_t new_size) {
    if (new_size > largest_stack()) throw validation_too_large(limits);
    return rapidjson::CrtAllocator::Realloc(p, old_size, new_size);
  }

 private:
  size_t largest_stack() const {
    const uint64_t value = static_cast<uint64_t>(limits.max_value_bytes) + 1;
    const uint64_t most = value + value / 2 + 2;
    const uint64_t wraps = uint64_t(1) << 32;  // a length the reader cannot report
    return static_cast<size_t>(most < wraps ? most : wraps);
  }
};

typedef rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ReaderAllocator> Reader;

}  // namespace tarnwick

#endif  // TARNWICK_READER_LIMITS_H
