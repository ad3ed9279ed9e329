\name{validate_ndjson}
\alias{validate_ndjson}
\alias{print.tarnwick_ndjson_result}
\title{Validate every line of an NDJSON file}
\description{
Validates a file of newline-delimited JSON, one document per line, against
one compiled schema, reading the file in blocks on one thread and
validating the blocks on others.
}
\usage{
validate_ndjson(file, schema, threads = NULL, all = FALSE, comments = FALSE,
                errors = c("first", "all"), max_errors = 100)

\method{print}{tarnwick_ndjson_result}(x, ..., rows = 20)
}
\arguments{
\item{file}{the path of the NDJSON file, plain or gzip-compressed (read
  directly, whatever its name); \code{~} is expanded.}
\item{schema}{a compiled schema from \code{\link{tarnwick_schema}}, or a schema as text.}
\item{threads}{the number of threads, as for \code{\link{validate_json}}.}
\item{all}{\code{TRUE} to return a row for every line, not only for the
  lines that are not valid.}
\item{comments}{\code{TRUE} to allow comments and trailing commas in each
  line (JSONC), as for \code{\link{validate_json}}; a \code{/* */} comment
  cannot span lines, which end a document.}
\item{errors}{\code{"first"} (the default): one row per line, with its
  first violation; \code{"all"}: every error of every line, one row each,
  as \code{\link{json_errors}} lists them (\code{all} is then ignored).}
\item{max_errors}{with \code{errors = "all"}: the errors listed per line at
  most; a line with more stops there, and its last row says so.}
\item{x}{a result of \code{validate_ndjson()}.}
\item{...}{passed on to the data frame's print method.}
\item{rows}{the number of rows to print.}
}
\details{
Lines end with a line feed; a carriage return before it is allowed. Blank
lines (nothing but spaces, tabs or a carriage return) are skipped but
counted in the line numbers. The last line needs no line feed. Memory does
not grow with the size of the file: only a few blocks of about 256 KB per
thread are held at once (a longer line makes a longer block), besides the
rows returned (one per line with \code{all = TRUE}).

The messages are those of \code{\link{validate_json}} for texts; the offset
of a line that is not well-formed JSON counts bytes from the start of its
line. A UTF-8 byte-order mark is skipped at the start of the file only: at
the start of a later line it is no part of JSON (code 100 at offset 0). A
file that does not exist or cannot be read raises an error of class
\code{"tarnwick_file_error"} (see \link{tarnwick_conditions}) with the
message \code{"Cannot access JSON file:<path>"}; given a JSON text instead
of a path, the message says so. A gzip file whose data is followed by bytes
that are no gzip member is such a file too (\code{" (bytes after the end
of its gzip data)"} after the path): it is not read as if they were absent.
Argument faults raise
\code{"tarnwick_argument_error"}.
}
\value{
A data frame of class \code{"tarnwick_ndjson_result"} (and
\code{"tarnwick_result"}, so \code{summary()} counts it) with the column
\code{line} (the line number, counting from 1) followed by the columns of
\code{\link{validate_json}}: one row per line that is not valid (every line
with \code{all = TRUE}), in line order. The attributes \code{lines} (the
documents, i.e. lines that are not blank), \code{valid_lines} and
\code{blank_lines} hold the counts, which the print method shows.

With \code{errors = "all"}: a data frame of class \code{"tarnwick_errors"}
with the columns \code{line}, \code{schema_pointer}, \code{keyword},
\code{document_pointer}, \code{detail}, \code{offset} and \code{code} of
\code{\link{json_errors}}, one row per error, in line order (a line that
is not well-formed is one row with code 100), and the same attributes.
The rows are the same for every thread count.
}
\seealso{\code{\link{validate_json}}, \code{\link{tarnwick_schema}}}
\examples{
sample <- system.file("extdata", "people.ndjson", package = "tarnwick")
person <- tarnwick_schema(file = system.file("extdata", "person.schema.json", package = "tarnwick"))
failures <- validate_ndjson(sample, person, threads = 2)
failures
failures[, c("line", "keyword", "document_pointer")]
attr(failures, "lines")
validate_ndjson(sample, person, errors = "all", threads = 2)
}
