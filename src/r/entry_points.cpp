// The four routines that R's .Call reaches by name. They are written by hand,
// in the shape of Rcpp's generated wrappers, because the symbols must carry no
// leading underscore and must not be registered.
#include "tarnwick.h"

#include <cstring>

namespace {

// The CHARSXPs of the arguments of the call in progress: set by the entry
// point, cleared when it returns or raises. Nothing survives a call.
class CallArguments {
 public:
  CallArguments(SEXP document, SEXP schema) {
    current_[0] = document;
    current_[1] = schema;
  }
  ~CallArguments() { current_[0] = current_[1] = NULL; }
  static SEXP find(const std::string& s);

 private:
  static SEXP current_[2];
};

SEXP CallArguments::current_[2] = {NULL, NULL};

// Rf_mkChar(s) returns the cached CHARSXP with the same bytes and a native
// (or ASCII) mark; NA_character_ is not that CHARSXP, so it is never echoed.
SEXP CallArguments::find(const std::string& s) {
  for (SEXP x : current_) {
    if (x == NULL || TYPEOF(x) != STRSXP || Rf_xlength(x) != 1) continue;
    SEXP element = STRING_ELT(x, 0);
    if (element == NA_STRING || Rf_getCharCE(element) != CE_NATIVE) continue;
    if (static_cast<size_t>(LENGTH(element)) == s.size() &&
        std::memcmp(CHAR(element), s.data(), s.size()) == 0)
      return element;
  }
  return NULL;
}

}  // namespace

// The bytes of a one-element character vector, exactly as R stores them.
std::string as_byte_string(SEXP x) {
  if (TYPEOF(x) != STRSXP) throw Rcpp::not_compatible("expecting a string");
  if (Rf_xlength(x) != 1) throw Rcpp::not_compatible("expecting a single value");
  SEXP element = STRING_ELT(x, 0);
  return std::string(CHAR(element), static_cast<size_t>(LENGTH(element)));
}

SEXP argument_charsxp(const std::string& s) { return CallArguments::find(s); }

#define TARNWICK_ENTRY_POINT(operation)                                       \
  extern "C" SEXP tarnwick_##operation(SEXP documentSEXP, SEXP schemaSEXP) {  \
    BEGIN_RCPP                                                                \
    Rcpp::RObject rcpp_result_gen;                                            \
    Rcpp::RNGScope rcpp_rngScope_gen;                                         \
    CallArguments arguments(documentSEXP, schemaSEXP);                        \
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
