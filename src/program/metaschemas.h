// The standard meta-schemas of the drafts the validator implements (04, 06,
// 07, 2019-09 and 2020-12 with their vocabulary meta-schemas), compiled in
// as texts so that a "$ref" to one resolves without the document being
// handed over and nothing is ever fetched.
#ifndef TARNWICK_PROGRAM_METASCHEMAS_H
#define TARNWICK_PROGRAM_METASCHEMAS_H

#include <cstddef>

namespace tarnwick {
namespace program {

struct MetaSchemaText {
  const char* uri;   // its "$id" without the trailing '#'
  const char* text;  // the JSON text
};

const MetaSchemaText* metaschema_texts(size_t* count);

}  // namespace program
}  // namespace tarnwick

#endif  // TARNWICK_PROGRAM_METASCHEMAS_H
