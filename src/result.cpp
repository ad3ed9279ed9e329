// The result list handed back to R.
#include "tarnwick.h"

namespace {

// One string, its bytes copied up to the first NUL and marked native.
Rcpp::CharacterVector r_string(const std::string& s) {
  Rcpp::CharacterVector v(1);
  SET_STRING_ELT(v, 0, Rf_mkChar(s.c_str()));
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
