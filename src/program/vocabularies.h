// The vocabularies of drafts 2019-09 and 2020-12: which keywords each holds,
// and which of them a meta-schema of one's own turns on ("$vocabulary").
// A schema whose "$schema" names a registered meta-schema that is not one of
// the standard ones is judged by that meta-schema's draft and vocabularies.
#ifndef TARNWICK_PROGRAM_VOCABULARIES_H
#define TARNWICK_PROGRAM_VOCABULARIES_H

#include <cstddef>
#include <string>

#include "../json/rapidjson.h"
#include "program.h"
#include "registry.h"

namespace tarnwick {
namespace program {

enum Vocabulary {
  kCoreVocabulary = 1, kApplicatorVocabulary = 2, kValidationVocabulary = 4, kUnevaluatedVocabulary = 8,
  kFormatVocabulary = 16, kMetaDataVocabulary = 32, kContentVocabulary = 64
};
const unsigned kAllVocabularies = 127;

// The vocabulary of a keyword (core for a name of none).
unsigned vocabulary_of(const char* name, size_t length);

// The vocabularies in words ("validation, format"), for the notices.
std::string vocabulary_names(unsigned vocabularies);

// When the root's "$schema" names a document of `registry` that is no
// standard meta-schema and whose own "$schema" names draft 2019-09 or
// 2020-12: that draft, and the vocabularies its "$vocabulary" lists (every
// one when it has none). False otherwise.
bool meta_schema_rules(const rapidjson::Value& root, const Registry& registry, Draft* draft, unsigned* vocabularies,
                       std::string* meta_uri = nullptr);

}  // namespace program
}  // namespace tarnwick

#endif  // TARNWICK_PROGRAM_VOCABULARIES_H
