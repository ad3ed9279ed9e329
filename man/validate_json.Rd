\name{validate_json}
\alias{validate_json}
\alias{json_is_valid}
\alias{print.tarnwick_result}
\alias{summary.tarnwick_result}
\title{Validate many JSON documents against one schema}
\description{
Validates every element of a character vector, JSON texts or paths of JSON
files, against one compiled schema, on several threads, and returns one row
per element.
}
\usage{
validate_json(json, schema, file = FALSE, threads = NULL, comments = FALSE)
json_is_valid(json, schema, file = FALSE, threads = NULL, comments = FALSE)

\method{print}{tarnwick_result}(x, ..., rows = 20)
\method{summary}{tarnwick_result}(object, ..., top = 5)
}
\arguments{
\item{json}{a character vector: JSON texts, or paths of JSON files when
  \code{file = TRUE}.}
\item{schema}{a compiled schema from \code{\link{tarnwick_schema}}, or a schema
  as text (compiled for this call).}
\item{file}{\code{TRUE} when \code{json} holds file paths.}
\item{threads}{the number of threads; \code{NULL} takes
  \code{getOption("tarnwick.threads")}, else every core of the machine.
  With 1 the work runs in the calling thread. The results are the same, in
  the same order, for every number of threads.}
\item{comments}{\code{TRUE} to read the documents as JSONC, as
  configuration files (tsconfig, VS Code settings, devcontainer) are
  written: \code{//} and \code{/* */} comments and trailing commas in
  objects and arrays are allowed. Off by default: such a document is not
  well-formed JSON.}
\item{x, object}{a result of \code{validate_json()} or \code{validate_ndjson()}.}
\item{rows}{the number of rows printed.}
\item{top}{the number of (keyword, schema pointer) pairs the summary lists.}
\item{...}{passed on to the data frame's print method; ignored by \code{summary}.}
}
\details{
Texts are read where R keeps them, without copying; strings marked as
Latin-1 are converted to UTF-8 first. Files are read in chunks, so a
large file does not need memory of its size; gzip-compressed files are
read directly (whatever their name). A UTF-8 byte-order mark at the start
of a text or a file is skipped (offsets count it). Paths may start with
\code{~}.

The messages are those of the single-document functions
(\code{\link{validate_json_with_schema}}): for a valid text
\code{"JSON string is valid with respect to Schema"}, for a valid file
\code{"JSON file is valid with respect to Schema"}. An empty text is not
well-formed JSON (code 100). A NUL byte after the document in a file is
not well-formed JSON either (code 100, \code{"The document root must not be
followed by other values."}).

Some rows have no verdict: \code{valid} and \code{code} are \code{NA}, and
the message says why: a file that does not exist or cannot be read
(\code{"Cannot access JSON file:<path>"}, with \code{" (a directory)"}
after a directory, and \code{" (bytes after the end of its gzip data)"}
after a gzip file followed by bytes that are no gzip member), an \code{NA} element (\code{"JSON is missing (NA)"},
\code{"JSON file is missing (NA)"}), an empty path (\code{"JSON file is not
set"}), or a document whose validation exceeded one of the work limits of
the schema checks (the message of that limit). Such a row never stops the
other documents from being validated.

Long work shows a progress bar (from \pkg{cli}) in interactive sessions
after about two seconds (also outside them with
\code{options(tarnwick.progress = TRUE)}); an interrupt (Ctrl-C) stops every
thread within a fraction of a second, releases everything and returns to the
prompt. The threads never call R: the inputs are gathered before they start
and the data frame is built after they have been joined.

A text that is not well-formed JSON, is one line that does not begin as an
object, array, string or number does, and names an existing file or ends in \code{.json},
\code{.ndjson}, \code{.jsonl} or \code{.gz}, is probably a path given
without \code{file = TRUE}: its row's \code{detail} says
\code{"looks like a file path; use file = TRUE"}. The other way round, a
path that cannot be read and begins with \code{\{} or \code{[} gets
\code{"looks like a JSON text; use file = FALSE"}.

The result is a data frame of class \code{"tarnwick_result"}. Its print
method counts the outcomes and shows the first \code{rows} rows with the
columns a person reads first (the keyword, the document pointer, and in
\code{detail} the row's detail or else the start of its message); the data
frame itself keeps every column. \code{summary()} counts the valid, invalid,
not well-formed and unreadable documents and lists the (keyword, schema
pointer) pairs that fail most often. Argument faults raise errors of class
\code{"tarnwick_argument_error"} (see \link{tarnwick_conditions}).

\code{json_is_valid()} returns the \code{valid} column alone, ready for
\code{dplyr::filter()}, \pkg{arrow}'s \code{register_scalar_function()} or
\pkg{sparklyr}'s \code{spark_apply()}.
}
\value{
\code{validate_json()}: a data frame with one row per element of
\code{json}, in order, named after the names of \code{json} (made unique) when it has
them, with the columns
\item{valid}{logical: \code{TRUE} for code 0, \code{FALSE} for 100 and 200,
  \code{NA} without a verdict.}
\item{code}{integer: 0 valid, 100 not well-formed JSON, 200 violates the
  schema, \code{NA} without a verdict.}
\item{message}{the message of the outcome.}
\item{schema_pointer, keyword, document_pointer}{for code 200: where in the
  schema, which keyword, and where in the document; \code{NA} otherwise.}
\item{offset}{for code 100: the byte offset at which the parse stopped (a
  double); \code{NA} otherwise.}
\item{file}{(with \code{file = TRUE}) the path as given.}
\item{detail}{a short text for a person: for code 200 the detail of the
  first violation (the limit and the value where they are small, such as
  \code{"must be >= 1, got 0"}; see \code{\link{json_errors}}); for code 100
  \code{"at offset <n>: <reason>"}, unless the input looks given the wrong
  way (above), where the hint takes its place (the \code{message} column
  still has the reader's reason); for a row without verdict its message;
  \code{NA} for a valid document.}
\code{json_is_valid()}: the logical vector \code{valid}.
}
\seealso{\code{\link{tarnwick_schema}}, \code{\link{validate_ndjson}},
\code{\link{json_errors}} for every error of each document}
\examples{
schema <- tarnwick_schema('{"type": "object", "required": ["id"],
                        "properties": {"id": {"type": "integer"}}}')
docs <- c(a = '{"id": 1}', b = '{"id": "x"}', c = '{"id": 2', d = NA)
validate_json(docs, schema, threads = 2)
json_is_valid(docs, schema, threads = 1)

files <- system.file("extdata", c("person.json", "person-invalid.json"), package = "tarnwick")
person <- tarnwick_schema(file = system.file("extdata", "person.schema.json", package = "tarnwick"))
validate_json(files, person, file = TRUE, threads = 2)[, c("valid", "keyword", "document_pointer")]
}
