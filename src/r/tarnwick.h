// Shared declarations of the R boundary. The files that run the engine
// include engine.h (or batch.h) too; those that only talk to R need not
// compile it.
#ifndef TARNWICK_H
#define TARNWICK_H

#include "../poll.h"

#include <Rcpp/Light>  // Rcpp without modules, which the package does not use

#include <string>

// The CHARSXP of one of the current call's two arguments whose bytes are
// exactly `s`, when Rf_mkChar(s) would return that very CHARSXP; NULL when
// there is none. Lets build_return hand a large source back to R without
// hashing it again to find it in R's string cache.
SEXP argument_charsxp(const std::string& s);

// The bytes of a one-element character vector, exactly as R stores them;
// refuses anything else with Rcpp's texts.
std::string as_byte_string(SEXP x);

// Checks for a user interrupt on R's thread while a document is read; Rcpp's
// interruption marker, which it throws, unwinds the engine and reaches the
// entry point, which hands it to R.
class InterruptPoll : public tarnwick::Poll {
 public:
  void check() { Rcpp::checkUserInterrupt(); }
};

Rcpp::List build_return(int code, std::string message, std::string schema, std::string jsonfile);

Rcpp::List validate_json_with_schema(std::string json, std::string schema);
Rcpp::List validate_json_with_schemafile(std::string json, std::string schemafile);
Rcpp::List validate_jsonfile_with_schema(std::string jsonfile, std::string schema);
Rcpp::List validate_jsonfile_with_schemafile(std::string jsonfile, std::string schemafile);

#endif  // TARNWICK_H
