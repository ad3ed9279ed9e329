// The frozen engine (fuzz/oracle/), as the fuzz target reaches it.
#ifndef TARNWICK_ORACLE_H
#define TARNWICK_ORACLE_H

#include <cstddef>

// The outcome text of one validation by the frozen engine, in malloc'd memory
// that the caller frees; null when out of memory.
extern "C" __attribute__((visibility("default"))) char* tarnwick_oracle_outcome(
    const char* schema, size_t schema_size, const char* document, size_t document_size, int file_streams);

// The batch path, rooted at `ref`: what compiling says when `ref` names no
// schema ("schema not well-formed", "no such schema", "bad reference"), else
// the outcome of the document as above.
extern "C" __attribute__((visibility("default"))) char* tarnwick_oracle_outcome_at(
    const char* schema, size_t schema_size, const char* ref, const char* document, size_t document_size);

// The schema notices: one line per notice (kind, pointer, detail,
// tab-separated), then "draft: NAME"; empty when the schema text does not
// parse.
extern "C" __attribute__((visibility("default"))) char* tarnwick_oracle_notices(const char* schema,
                                                                               size_t schema_size);

#endif  // TARNWICK_ORACLE_H
