// The one way the new engine reaches rapidjson: its Reader, its parse errors
// and its Document. A broken invariant inside the library throws
// library_fault instead of running on (R builds with -DNDEBUG, which would
// silence the library's assertions). The class and the macro are written
// exactly as engine.h writes them, so that both may live in one program.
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
