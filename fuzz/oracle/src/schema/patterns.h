// "pattern" and "patternProperties": the library's regular-expression type,
// GenericRegex<UTF8<> >, specialized into a holder of a tarnwick::Pattern
// (ECMA-262, matched by RE2 or PCRE2), since the library's own engine knows
// neither ECMA-262's syntax nor its meaning of "^" and "$".
//
// Included by schema/corrections.h only, in its place there.
#ifndef TARNWICK_SCHEMA_PATTERNS_H
#define TARNWICK_SCHEMA_PATTERNS_H

#include <rapidjson/schema.h>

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

#endif  // TARNWICK_SCHEMA_PATTERNS_H
