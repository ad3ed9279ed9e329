// The frozen engine (fuzz/oracle/), as the fuzz target reaches it.
#ifndef TARNWICK_ORACLE_H
#define TARNWICK_ORACLE_H

#include <cstddef>

// The outcome text of one validation by the frozen engine, in malloc'd memory
// that the caller frees; null when out of memory.
extern "C" __attribute__((visibility("default"))) char* tarnwick_oracle_outcome(
    const char* schema, size_t schema_size, const char* document, size_t document_size, int file_streams);

#endif  // TARNWICK_ORACLE_H
