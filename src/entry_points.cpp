// The four routines that R's .Call reaches by name. They are written by hand,
// in the shape of Rcpp's generated wrappers, because the symbols must carry no
// leading underscore and must not be registered.
#include "tarnwick.h"

namespace {

// The bytes of a one-element character vector, exactly as R stores them.
std::string as_byte_string(SEXP x) {
  if (TYPEOF(x) != STRSXP) throw Rcpp::not_compatible("expecting a string");
  if (Rf_xlength(x) != 1) throw Rcpp::not_compatible("expecting a single value");
  SEXP element = STRING_ELT(x, 0);
  return std::string(CHAR(element), static_cast<size_t>(LENGTH(element)));
}

}  // namespace

#define TARNWICK_ENTRY_POINT(operation)                                       \
  extern "C" SEXP tarnwick_##operation(SEXP documentSEXP, SEXP schemaSEXP) {  \
    BEGIN_RCPP                                                                \
    Rcpp::RObject rcpp_result_gen;                                            \
    Rcpp::RNGScope rcpp_rngScope_gen;                                         \
    std::string schema = as_byte_string(schemaSEXP);                          \
    std::string document = as_byte_string(documentSEXP);                      \
    rcpp_result_gen = operation(std::move(document), std::move(schema));      \
    return rcpp_result_gen;                                                   \
    END_RCPP                                                                  \
  }

TARNWICK_ENTRY_POINT(validate_json_with_schema)
TARNWICK_ENTRY_POINT(validate_json_with_schemafile)
TARNWICK_ENTRY_POINT(validate_jsonfile_with_schema)
TARNWICK_ENTRY_POINT(validate_jsonfile_with_schemafile)
