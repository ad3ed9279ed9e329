// The result list handed back to R.
#include "tarnwick.h"

namespace {

// One string, its bytes copied up to the first NUL and marked native. A source
// echoed unchanged is the argument's own CHARSXP, which is what Rf_mkChar
// would find for it in R's string cache, at the cost of hashing it again.
Rcpp::CharacterVector r_string(const std::string& s) {
  Rcpp::CharacterVector v(1);
  SEXP echoed = argument_charsxp(s);
  SET_STRING_ELT(v, 0, echoed ? echoed : Rf_mkChar(s.c_str()));
  return v;
}

}  // namespace

Rcpp::List build_return(int code, std::string message, std::string schema, std::string jsonfile) {
  Rcpp::CharacterVector r_message = r_string(message);
  Rcpp::CharacterVector r_schema = r_string(schema);
  Rcpp::CharacterVector r_jsonfile = r_string(jsonfile);
  Rcpp::NumericVector value(1);
  value[0] = static_cast<double>(code);
  return Rcpp::List::create(Rcpp::Named("value") = value, Rcpp::Named("message") = r_message,
                            Rcpp::Named("schema") = r_schema, Rcpp::Named("jsonfile") = r_jsonfile);
}
