// "regex": a regular expression of ECMA-262 as `new RegExp(p, "u")` reads
// it, decided by the translator the patterns use (so `\a`, which only the
// web grammar of Annex B accepts, is no regex).
#include "../patterns/translate.h"
#include "formats.h"

namespace tarnwick {
namespace formats {

bool is_regex(const char* s, size_t n) {
  TranslatedPattern out;
  return translate_ecma_pattern(s, n, kUnicodeGrammar, out);
}

}  // namespace formats
}  // namespace tarnwick
