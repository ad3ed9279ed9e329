// The one way the engines reach rapidjson: its Reader, its parse errors and
// its Document. A broken invariant inside the library throws library_fault
// instead of running on (R builds with -DNDEBUG, which would silence the
// library's assertions), so the call ends in an ordinary R error.
#ifndef TARNWICK_JSON_RAPIDJSON_H
#define TARNWICK_JSON_RAPIDJSON_H

#include <stdexcept>

namespace tarnwick {

class library_fault : public std::logic_error {
 public:
  explicit library_fault(const char* what) : std::logic_error(what) {}
};

}  // namespace tarnwick

#define RAPIDJSON_ASSERT(x) \
  ((x) ? (void)0 : throw ::tarnwick::library_fault("rapidjson assertion failed: " #x))

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#endif  // TARNWICK_JSON_RAPIDJSON_H
