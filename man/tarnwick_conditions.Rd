\name{tarnwick_conditions}
\alias{tarnwick_conditions}
\alias{tarnwick_argument_error}
\alias{tarnwick_file_error}
\alias{tarnwick_schema_error}
\title{The conditions of the batch interface}
\description{
\code{\link{tarnwick_schema}}, \code{\link{validate_json}},
\code{\link{json_is_valid}} and \code{\link{validate_ndjson}} signal
conditions of these classes, which \code{tryCatch()} and
\code{withCallingHandlers()} can match on. A document that cannot be judged
is never an error of \code{validate_json()}: it is a row (see there).
}
\details{
\describe{
\item{\code{tarnwick_argument_error}}{an argument that is wrong: not one
  string, not \code{TRUE} or \code{FALSE}, a number of threads that is not
  a whole number of at least 1, neither or both of \code{schema} and
  \code{file}; a document of \code{tarnwick_schema(refs =)} that is not
  well-formed, has no URI or no absolute one, or is given twice. The
  condition's \code{argument} holds the argument's name.}
\item{\code{tarnwick_file_error}}{a file that cannot be read: the schema
  file of \code{tarnwick_schema(file =)} or of \code{refs} with
  \code{refs_file = TRUE} (\code{"Cannot access JSON Schema
  file:<path>"}), the NDJSON file of \code{validate_ndjson()}
  (\code{"Cannot access JSON file:<path>"}, with \code{" (a directory)"}
  after a directory). The condition's \code{path} holds the path as given.}
\item{\code{tarnwick_schema_error}}{a schema that cannot be used, with a
  class of its own before it: \code{tarnwick_schema_parse_error} (not
  well-formed JSON; a schema text that looks like a file path says so),
  \code{tarnwick_schema_ref_error} (\code{ref} is no JSON Pointer fragment
  or names no schema), \code{tarnwick_schema_ignored} (\code{strict = TRUE}
  and parts of the schema that change verdicts would be ignored; the
  condition's \code{notices} holds the full table, as
  \code{\link{notices}()} returns it), \code{tarnwick_schema_invalid}
  (\code{check = TRUE} and the schema or a document of \code{refs} does
  not match its meta-schema; the condition's \code{faults} lists where).}
\item{\code{tarnwick_schema_warning}}{a warning, not an error: the parts of
  a schema that the validator will ignore, summed up by kind within
  \code{getOption("warning.length")}; \code{notices} holds the full table,
  annotations included. Annotations alone never warn.}
}
All of them are errors (or warnings) and conditions too. The four
single-document functions (\code{\link{validate_json_with_schema}} and its
siblings) keep their own conditions, described there.
}
\examples{
e <- tryCatch(validate_json("{}", "{}", threads = 0), tarnwick_argument_error = function(e) e)
e$argument
e <- tryCatch(validate_ndjson(tempfile(), "{}"), tarnwick_file_error = function(e) e)
conditionMessage(e)
}
\seealso{\code{\link{tarnwick_schema}}, \code{\link{validate_json}}, \code{\link{validate_ndjson}}}
