// Sizes that rapidjson's reader cannot report: it counts the elements of an
// array, the members of an object and the bytes of a string in 32 bits
// (rapidjson::SizeType), so at 2^32 the counts wrap and an array of 2^32 + 1
// elements reached "maxItems" as one of a single element. Inputs that come
// this far are refused with validation_too_large, an ordinary error in R.
//
// The specialization below must be seen before the reader is first used:
// json/reader_guard.h, through which every reader is driven, includes it.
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

// The allocator of the reader's stack, which holds the string, member name
// or number being read. It is the library's CrtAllocator under a type of the
// package's own, so that the stack's growth below can be mended for the
// package's reader alone, and it carries the limits.
struct ReaderAllocator : rapidjson::CrtAllocator {
  InputLimits limits;
};

typedef rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ReaderAllocator> Reader;

}  // namespace tarnwick

RAPIDJSON_NAMESPACE_BEGIN
namespace internal {

// Stack<ReaderAllocator>::Expand<char>(): the library's, except that the
// stack never grows beyond one value of max_value_bytes and its terminating
// NUL: the reader takes the length of a value from the stack's size cast to
// SizeType, which wraps.
template <>
template <>
inline void Stack<tarnwick::ReaderAllocator>::Expand<char>(size_t count) {
  RAPIDJSON_ASSERT(allocator_ != 0);
  const tarnwick::InputLimits& limits = allocator_->limits;
  const size_t most = limits.max_value_bytes + 1;
  const size_t newSize = GetSize() + count;
  if (newSize > most) throw tarnwick::validation_too_large(limits);
  size_t newCapacity = stack_ == 0 ? initialCapacity_ : GetCapacity() + (GetCapacity() + 1) / 2;
  if (newCapacity < newSize) newCapacity = newSize;
  if (newCapacity > most) newCapacity = most;
  Resize(newCapacity);
}

}  // namespace internal
RAPIDJSON_NAMESPACE_END

#endif  // TARNWICK_READER_LIMITS_H
