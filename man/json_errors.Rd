\name{json_errors}
\alias{json_errors}
\alias{print.tarnwick_errors}
\title{Every error of each document}
\description{
Validates JSON documents against one compiled schema, as
\code{\link{validate_json}} does, but reads each document to its end and
reports every violation, one row per error, with a short text a person
reads (\code{detail}).
}
\usage{
json_errors(json, schema, file = FALSE, threads = NULL, max_errors = 100,
            comments = FALSE)

\method{print}{tarnwick_errors}(x, ..., rows = 20)
}
\arguments{
\item{json}{a character vector of JSON texts, or of paths with \code{file = TRUE}
  (plain or gzip-compressed); its names, if any, fill the column \code{name}.}
\item{schema}{a compiled schema from \code{\link{tarnwick_schema}}, or a schema as text.}
\item{file}{\code{TRUE} when \code{json} holds paths.}
\item{threads}{the number of threads, as for \code{\link{validate_json}}; the
  rows are the same for every thread count.}
\item{max_errors}{the errors listed per document at most (a whole number, 1
  or more). A document with more stops being read at the next one, and its
  last row (keyword \code{NA}, at the pointer where reading stopped) says
  \code{"more than <n> errors; reading stopped here"}.}
\item{comments}{\code{TRUE} to allow comments and trailing commas (JSONC).}
\item{x}{a result of \code{json_errors()}.}
\item{...}{passed on to the data frame's print method.}
\item{rows}{the number of rows to print.}
}
\details{
The errors of a document come in the order the reader finds them: the
keywords of a value when it is read (\code{type}, \code{minimum},
\code{pattern}, \code{enum} of a scalar, a member that
\code{additionalProperties} refuses), those judged at the end of an object
or array (\code{required}, \code{minItems}, \code{contains}, \code{anyOf}
...) when it ends. Every keyword that fails is reported: \code{"abc"}
against \code{{"type": "integer", "minLength": 5}} gives both rows, as
other validators do. A member that \code{additionalProperties: false}
refuses, or an element past an \code{items} list with
\code{additionalItems: false}, is a row of its own at its own pointer and
is not judged further; \code{required} gives one row per missing member.

The errors inside the in-place sub-schemas every value must match are
rows of their own, each at its own schema pointer, keyword and document
pointer, in document order and counted against \code{max_errors}:
\code{allOf} (nested to any depth), a \code{$ref} beside other keywords,
\code{$dynamicRef} and \code{$recursiveRef}, the pattern schemas of a
member (a member two patterns match gets the errors of each) and a schema
dependency (\code{dependencies}, \code{dependentSchemas}) whose member is
there; a dependency's errors are listed when its object ends, after the
object's \code{required}, \code{minProperties} and \code{maxProperties}.

The alternatives (\code{anyOf}, \code{oneOf}, \code{not},
\code{if}/\code{then}/\code{else}) and \code{propertyNames} give one row
for the keyword itself, at the schema that holds it, whose detail names the
branches: \code{"all 3 branches fail; closest, branch 2: <its first error>"} for a
failed \code{anyOf} or \code{oneOf}, and \code{"matches 2 branches (0, 1);
exactly one must match"} for a \code{oneOf} matched twice;
\code{"matches \"if\" but not \"then\": ..."}. A branch's first error is
given as its keyword, its schema pointer and its detail (without the
value). The \strong{closest} branch is chosen by this rule: a branch whose
first error is not a wrong \code{type} (or the schema \code{false}) is
closer than one that fails on the value's type; among those, the one whose
first error lies deeper in the value (it read further before failing) is
closer; a tie goes to the first branch.

Values in details are cut at 40 bytes (\code{"..."} marks the cut), lists
of \code{enum} values after five. The four functions of
\code{\link{validate_json_with_schema}} and the \code{message} column of
\code{\link{validate_json}} keep their texts; \code{\link{validate_json}}
and \code{\link{validate_ndjson}} show the detail of the first violation in
their \code{detail} column.

The first violation, the one \code{\link{validate_json}} reports, is one
of the rows (a document that \code{validate_json} reports at an early
stop, such as a failed \code{anyOf} before the value's end, has that row
too); for \code{allOf}, a \code{$ref}, \code{patternProperties} or a
schema dependency, which \code{validate_json} reports as one error naming
its branch's first error, the rows inside stand in its place. It is the
first row unless errors inside such a keyword come before it in the
document. A document
that is not well-formed JSON is one row with code 100 and its offset, even
where errors were found before the fault; an input without a verdict (an
\code{NA}, a file that cannot be read, a work limit) is one row with code
\code{NA} and its message as detail. The input hints of
\code{\link{validate_json}} (\code{"looks like a file path; use file =
TRUE"}) take the place of a row's detail.
}
\value{
A data frame of class \code{"tarnwick_errors"}, one row per error, documents
in input order, with the columns
\item{id}{integer: the index of the document in \code{json}.}
\item{name}{the name of the document in \code{json}, \code{NA} without names.}
\item{schema_pointer}{where in the schema the keyword stands (URI fragment).}
\item{keyword}{the keyword that failed; \code{NA} for a row of code 100,
  without verdict, or the last row past \code{max_errors}.}
\item{document_pointer}{where in the document (URI fragment).}
\item{detail}{the text for a person, e.g. \code{"must be >= 1, got 0"},
  \code{"must be one of \"red\", \"green\", \"blue\", got \"purple\""},
  \code{"has unexpected member \"role\""}, \code{"must have member \"id\""}.}
\item{offset}{for code 100: the byte offset where the parse stopped.}
\item{code}{200, 100, or \code{NA} without verdict.}
The attribute \code{documents} holds \code{length(json)}. Documents without
errors have no row. The print method counts the errors and shows the
columns a person reads first.
}
\seealso{\code{\link{validate_json}}, \code{\link{validate_ndjson}} (\code{errors = "all"}),
\code{\link{tarnwick_schema}}}
\examples{
schema <- tarnwick_schema('{"type": "object", "required": ["id", "port"],
  "additionalProperties": false,
  "properties": {"id": {"type": "integer", "minimum": 1},
                 "port": {"type": "integer", "maximum": 65535},
                 "color": {"enum": ["red", "green", "blue"]}}}')
docs <- c(good = '{"id": 1, "port": 80}',
          bad = '{"id": 0, "port": 70000, "color": "purple", "role": "admin"}',
          broken = '{"id": ')
errors <- json_errors(docs, schema, threads = 2)
errors
errors[, c("name", "keyword", "detail")]

# A union names its closest branch.
json_errors('{"kind": "circle"}', '{"anyOf": [{"type": "string"},
  {"type": "object", "required": ["radius"]}]}', threads = 1)$detail
}
