// The R side of a schema's other documents and of its check against its
// meta-schema: the arguments read into SchemaOptions, the faults written as
// R lists.
#ifndef TARNWICK_R_SCHEMA_OPTIONS_H
#define TARNWICK_R_SCHEMA_OPTIONS_H

#include "tarnwick.h"

#include "../batch/batch.h"

// `uris`: a character vector, NA where a document is named by its "$id";
// `texts`: a list of strings or raw vectors, as long; views of their bytes,
// which the caller keeps alive while the schema compiles.
tarnwick::SchemaOptions schema_options(SEXP uris, SEXP texts, SEXP check);

// Why the documents handed over cannot be used (R composes the message).
Rcpp::List documents_fault_list(const tarnwick::DocumentsFault& fault);

// The faults of the check: one element per fault, with the document (NA:
// the schema), the pointer in it, the meta-schema's keyword and pointer.
Rcpp::List schema_faults_list(const std::vector<std::pair<std::string, std::vector<tarnwick::SchemaFault> > >& faults);

#endif  // TARNWICK_R_SCHEMA_OPTIONS_H
