/*
 * Carries a schema's extra documents and check flag from R into the engine's options, and turns
 * the engine's faults back into R lists. The inbound path copies no document text, only pointers
 * and lengths. The outbound paths build fresh R vectors, with document-derived strings marked as
 * UTF-8.
 */
#include "tarnwick.h"
#include "schema_options.h"

namespace {

// The CHARSXP comes back unprotected, so callers store it in a vector at once.
SEXP utf8(const std::string& s) { return Rf_mkCharLenCE(s.data(), static_cast<int>(s.size()), CE_UTF8); }

}  // namespace

tarnwick::SchemaOptions schema_options(SEXP uris, SEXP texts, SEXP check) {
  tarnwick::SchemaOptions options;
  // An NA flag counts as false; this is set before the early return, so it holds without documents
  // too.
  options.check = Rf_asLogical(check) == TRUE;
  if (Rf_isNull(texts)) return options;
  const R_xlen_t n = XLENGTH(texts);
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP text = VECTOR_ELT(texts, i);
    tarnwick::OtherDocument d;
    SEXP uri = STRING_ELT(uris, i);
    if (uri != NA_STRING) d.uri = CHAR(uri);
    if (TYPEOF(text) == RAWSXP) {
      // Length comes from the vector, not a terminator, so NUL bytes stay in the view.
      d.text = reinterpret_cast<const char*>(RAW(text));
      d.length = static_cast<size_t>(XLENGTH(text));
    } else {
      d.text = CHAR(STRING_ELT(text, 0));
      d.length = static_cast<size_t>(LENGTH(STRING_ELT(text, 0)));
    }
    options.documents.push_back(d);
  }
  return options;
}

Rcpp::List documents_fault_list(const tarnwick::DocumentsFault& fault) {
  // Indexed by the fault's kind, so the order must match that enum's values.
  static const char* const kinds[] = {"none", "not well-formed", "no uri", "not absolute", "duplicate"};
  // Positions become one-based for R: entry 0 is reported as 1.
  return Rcpp::List::create(Rcpp::Named("kind") = kinds[fault.kind],
                            Rcpp::Named("entry") = static_cast<double>(fault.entry + 1),
                            Rcpp::Named("other") = static_cast<double>(fault.other + 1),
                            Rcpp::Named("uri") = Rcpp::CharacterVector::create(utf8(fault.uri)),
                            Rcpp::Named("reason") = fault.reason,
                            Rcpp::Named("offset") = static_cast<double>(fault.offset));
}

Rcpp::List schema_faults_list(const std::vector<std::pair<std::string, std::vector<tarnwick::SchemaFault> > >& faults) {
  R_xlen_t n = 0;
  // Totals first, so each column is allocated once: documents with 2 and 3 faults give 5 rows.
  for (const auto& f : faults) n += static_cast<R_xlen_t>(f.second.size());
  Rcpp::CharacterVector document(n), pointer(n), keyword(n), meta(n);
  R_xlen_t i = 0;
  for (const auto& f : faults)
    for (const tarnwick::SchemaFault& fault : f.second) {
      SET_STRING_ELT(document, i, f.first.empty() ? NA_STRING : utf8(f.first));
      SET_STRING_ELT(pointer, i, utf8(fault.pointer));
      SET_STRING_ELT(keyword, i, utf8(fault.keyword));
      SET_STRING_ELT(meta, i, utf8(fault.meta_pointer));
      ++i;
    }
  return Rcpp::List::create(Rcpp::Named("document") = document, Rcpp::Named("pointer") = pointer,
                            Rcpp::Named("keyword") = keyword, Rcpp::Named("meta_pointer") = meta);
}
