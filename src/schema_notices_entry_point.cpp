// The .Call routine behind the package's internal schema_notices(): parses
// one schema text and returns what the validator will ignore in it.
#include "schema_notices.h"
#include "tarnwick.h"

namespace {

SEXP utf8_string(const std::string& s) { return Rf_mkCharLenCE(s.data(), static_cast<int>(s.size()), CE_UTF8); }

}  // namespace

// A list of three character vectors (kind, pointer, detail), one element per
// notice, and the name of the draft in force. A schema text that is not
// well-formed JSON raises the schema-parse message of the operations.
extern "C" SEXP tarnwick_schema_notices(SEXP schemaSEXP) {
  BEGIN_RCPP
  Rcpp::RObject rcpp_result_gen;
  std::string schema = as_byte_string(schemaSEXP);
  if (schema.empty()) Rcpp::stop("JSON Schema is empty");
  tarnwick::SchemaTree tree;
  tarnwick::SpanStream stream(schema.data(), schema.size());
  tarnwick::parse_schema(stream, tree);
  if (tree.HasParseError()) Rcpp::stop(tarnwick::build_schema_parse_error_msg(std::move(schema), tree));
  const std::vector<tarnwick::SchemaNotice> notices = tarnwick::schema_notices(tree.document);
  const R_xlen_t n = static_cast<R_xlen_t>(notices.size());
  Rcpp::CharacterVector kind(n), pointer(n), detail(n);
  for (R_xlen_t i = 0; i < n; ++i) {
    SET_STRING_ELT(kind, i, utf8_string(notices[i].kind));
    SET_STRING_ELT(pointer, i, utf8_string(notices[i].pointer));
    SET_STRING_ELT(detail, i, utf8_string(notices[i].detail));
  }
  rcpp_result_gen =
      Rcpp::List::create(Rcpp::Named("kind") = kind, Rcpp::Named("pointer") = pointer, Rcpp::Named("detail") = detail,
                         Rcpp::Named("draft") = Rcpp::CharacterVector::create(tarnwick::draft_name(tarnwick::draft_of_root(tree.document))));
  return rcpp_result_gen;
  END_RCPP
}
