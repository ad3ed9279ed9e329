\name{tarnwick_schema}
\alias{tarnwick_schema}
\alias{print.tarnwick_schema}
\alias{json_schema}
\title{Compile a JSON Schema once, for many validations}
\description{
Parses and compiles a JSON Schema (draft 04, 06, 07, 2019-09 or 2020-12, as
its root \code{$schema} says or \code{draft} asks) once, so that
\code{\link{validate_json}}, \code{\link{json_is_valid}} and
\code{\link{validate_ndjson}} can check any number of documents against it
without compiling it again.
}
\usage{
tarnwick_schema(schema, file = NULL, ref = "#", strict = FALSE, draft = NULL,
                formats = NULL, refs = NULL, refs_file = FALSE, check = FALSE)
json_schema(schema, file = NULL, ref = "#", strict = FALSE, draft = NULL,
            formats = NULL, refs = NULL, refs_file = FALSE, check = FALSE)

\method{print}{tarnwick_schema}(x, ...)
}
\arguments{
\item{schema}{the schema as text: one string. Give either \code{schema} or \code{file}.}
\item{file}{the path of a schema file (\code{~} is expanded).}
\item{ref}{a JSON Pointer in URI fragment form naming the sub-schema to
  validate against, such as \code{"#/definitions/Order"}; \code{"#"} (the
  default) is the whole schema. References inside the sub-schema are still
  resolved against the whole document, and the schema pointers of violations
  name places in the whole document.}
\item{strict}{when \code{TRUE}, a schema with parts the validator would
  ignore is an error instead of a warning (annotations are never refused).}
\item{draft}{the rules to judge by: \code{NULL} (the default) for the draft
  the root's \code{$schema} names (draft 04 when it names none the validator
  implements), or one of \code{"draft-04"}, \code{"draft-06"},
  \code{"draft-07"}, \code{"draft-2019-09"}, \code{"draft-2020-12"}
  (also written \code{"2020-12"}, \code{"07"}, \code{7}, ...), which
  applies whatever \code{$schema} says.}
\item{formats}{whether \code{"format"} is asserted (a string that is not
  written as its format is a violation, keyword \code{"format"}):
  \code{NULL} (the default) asserts it under drafts 04, 06 and 07 and
  treats it as an annotation under 2019-09 and 2020-12, as those drafts say,
  unless the schema's meta-schema turns on the format-assertion vocabulary
  in its \code{$vocabulary}; \code{TRUE} asserts it in every draft,
  \code{FALSE} in none. The four single-document functions
  (\code{\link{validate_json_with_schema}} and its kin) never assert it.}
\item{refs}{the other schema documents the schema refers to: a named
  character vector or list, each name the absolute URI the references use
  (\code{"https://example.com/address.json"}; a trailing \code{#} is
  dropped), each value the document as JSON text. An unnamed entry is known
  by its root's \code{$id} (\code{id} under draft 04). \code{NULL} (the
  default): none. See \sQuote{Other schema documents}.}
\item{refs_file}{when \code{TRUE}, the values of \code{refs} are paths of
  schema files instead of texts.}
\item{check}{when \code{TRUE}, the schema and every document of
  \code{refs} are first validated against their meta-schemas, and a
  document that does not match is refused (see \sQuote{Checking a schema}).}
\item{x}{a compiled schema.}
\item{...}{ignored.}
}
\details{
\code{json_schema()} is the name this function had first; it masks
\code{jsonvalidate::json_schema()}, so it is deprecated (with a warning of
class \code{"deprecatedWarning"}) and will be removed in the next release.

The result is an R object of class \code{"tarnwick_schema"} (an environment)
that holds an external pointer to the compiled schema, released by the
garbage collector, together with the schema's source. The pointer does not
survive \code{saveRDS()}/\code{readRDS()} or a trip to another R process
(\pkg{parallel}, \pkg{future}, \pkg{callr} workers); there the object
compiles itself again from its source on first use, so it can be sent
anywhere.

Formats asserted, each by its RFC (see the README, section Formats, for
what is written by hand): \code{date-time}, \code{date}, \code{time}
(RFC 3339; a leap second only at 23:59:60 UTC), \code{duration} (RFC 3339
appendix A), \code{email} (RFC 5321), \code{idn-email} (RFC 6531),
\code{hostname} (RFC 1123, with A-labels checked as IDNA2008 labels),
\code{idn-hostname} (RFC 5890 to 5893), \code{ipv4}, \code{ipv6} (RFC
4291, no zone index), \code{uri}, \code{uri-reference} (RFC 3986),
\code{iri}, \code{iri-reference} (RFC 3987), \code{uri-template} (RFC
6570), \code{uuid} (RFC 4122), \code{json-pointer} (RFC 6901),
\code{relative-json-pointer} and \code{regex} (ECMA-262 with the
\code{u} flag). A format judges strings only: numbers, objects and the
other types pass. Other names (OpenAPI's \code{int32}, \code{uint}, ...)
are ignored with a notice of kind \code{"unknown format"}.

The print method shows where the schema came from, its size, the number of
objects, definitions and references in it, and what the validator will
ignore (the first ten parts, and the number of annotations besides); it
never prints the schema itself.

The print method also names the draft in force (\code{"rules: draft-07"}).
Only the root's \code{$schema} chooses it, also when \code{ref} names a
sub-schema: \code{"http://json-schema.org/draft-06/schema#"} or
\code{".../draft-07/schema#"} (http or https, with or without the
\code{#}) give draft 06 or 07; everything else (draft 04, no
\code{$schema}, another draft) gives draft 04's rules.

Parts of a schema that the validator ignores are never dropped silently: a
keyword it does not implement under the draft in force (such as
\code{format}, or the keywords of other drafts), a remote reference, a
pattern that is not a valid regular expression, or a sub-schema position
that holds no schema. \code{tarnwick_schema()} signals one warning of class
\code{"tarnwick_schema_warning"} that sums them up by kind under the draft
in force: for each kind its count, its first three pointers and what the
first one means, and a pointer to \code{\link{notices}()}, which returns
the full table. The warning is made shorter (fewer words, then fewer
pointers) until it fits in \code{getOption("warning.length")}, so R never
cuts it. Its \code{notices} element holds the full table as a data frame
with the columns \code{kind}, \code{pointer} and \code{detail}, and the
attribute \code{draft}, as \code{notices()} returns it; with
\code{strict = TRUE} it raises an error of class
\code{"tarnwick_schema_ignored"} (and \code{"tarnwick_schema_error"})
instead, with the same message and \code{notices}. Annotations (kind
\code{"annotation"}: \code{title}, \code{description}, vendor extensions
\code{x-...}, editor hints such as \code{markdownDescription}, and a
\code{format} under 2019-09 or 2020-12 with \code{formats = NULL}, which
those drafts make an annotation; see
\code{\link{notices}}) change no verdict: they are listed in the table and
counted in the print (\code{ignored: nothing (12 annotations)}), but never
warned of, and \code{strict = TRUE} never refuses them. The kinds of notice
that warn:
\itemize{
\item \code{"unknown format"}: a \code{format} that is asserted but
  names a format the validator does not know: it places no constraint.
\item \code{"format not asserted"}: a \code{format} that is not checked
  because \code{formats = FALSE}.
\item \code{"unknown keyword"}: a member the validator never reads: the keywords of drafts other than the one in force
  (under draft 04: \code{const}, \code{contains}, \code{propertyNames},
  \code{if}/\code{then}/\code{else}, \code{$id}, \code{$defs}, a numeric
  \code{exclusiveMinimum}/\code{exclusiveMaximum}; under draft 06:
  \code{if}/\code{then}/\code{else}; in every draft: draft 03's
  \code{extends}, \code{disallow}, \code{divisibleBy} and those of 2019-09
  and 2020-12 such as \code{$anchor}, \code{dependentRequired},
  \code{prefixItems}, \code{unevaluatedProperties}, \code{$dynamicRef});
  any other unknown name; \code{then} or \code{else} without \code{if}; a
  keyword beside a local \code{$ref} (a reference stands for its whole
  object), \code{format} included; a repeated name (the first one counts).
\item \code{"remote reference"}: a \code{$ref} that is not followed. One
  to another document that \code{refs} does not hold and that is no
  meta-schema built in (under drafts 06 and 07: one that, resolved against
  the base URI that \code{$id} gives, names neither the root nor a schema
  with that \code{$id} in the document), one whose fragment holds a
  character a URI fragment may not (a fragment may hold
  \verb{$ ! & ' ( ) * + , ; = : @ / ?} and \code{\%XX} escapes), under
  drafts 06 and 07 a name such as \code{"#item"} that no \code{$id} gives,
  or, under draft 04, an empty one or a fragment that is not a JSON Pointer
  (\code{"#foo"}), leaves the rest of its object in force; one whose
  target is missing or not a schema, a chain round a loop, or one
  that closes a loop through \code{allOf}, \code{anyOf}, \code{oneOf},
  \code{not}, \code{dependencies} or \code{if}/\code{then}/\code{else}
  without going into the document counts as the empty schema \code{\{\}}
  (so a \code{not} holding it refuses every value).
\item \code{"invalid pattern"}: a \code{pattern}, or a
  \code{patternProperties} name, that is not an ECMA-262 regular expression
  the validator can run: the pattern is ignored, and that
  \code{patternProperties} schema never applies.
\item \code{"not a schema"}: a place that must hold a schema but holds
  something else (under draft 04 \code{true} and \code{false} included,
  which are schemas only from draft 06 on, but not in
  \code{additionalProperties} and \code{additionalItems}, where they keep
  their meaning), which accepts every value (under \code{not},
  \code{items}, \code{additionalProperties}, \code{additionalItems} or a
  dependency it is ignored); a keyword value of a type the validator does
  not read, which is ignored (\code{"minLength": "3"},
  \code{"maxItems": 2.0}, \code{"required": "a"},
  \code{"multipleOf": 0}, a boolean \code{exclusiveMinimum} under drafts 06
  and 07, a \code{format} that is not a string); a \code{type} that names
  no JSON type, which matches no value.
\item \code{"other draft"}: a root \code{$schema} that names a draft the
  validator does not implement (03, an unknown URI):
  draft-04 rules apply, and the detail lists the keywords of the schema
  that draft 04 lacks and are therefore ignored; or one that names a
  meta-schema of \code{refs} whose \code{$vocabulary} leaves out
  vocabularies that judge values (their keywords are ignored). A
  meta-schema of one's own that \code{refs} holds sets the draft its own
  \code{$schema} names (2019-09 or 2020-12) and, by its
  \code{$vocabulary}, the keywords that apply.
}
\code{title}, \code{description}, \code{default}, \code{examples},
\code{$comment}, \code{readOnly}, \code{writeOnly}, \code{deprecated},
\code{contentMediaType}, \code{contentEncoding} and \code{contentSchema}
(in every draft), names starting with \code{x-} and editor hints never
constrain a value and are listed as annotations only; \code{id}, a draft-04
\code{$schema}, \code{definitions} and, under drafts 06 and 07,
\code{$defs} are read by the resolver and not listed; data is never judged
(\code{enum} and \code{const} values, the names in \code{properties},
\code{definitions} and \code{dependencies}).

Errors, all of class \code{"tarnwick_schema_error"}: a schema that is not
well-formed JSON (also class \code{"tarnwick_schema_parse_error"}; the
message gives the offset and the parse error, as the four single-document
functions do), and a \code{ref} that is not a URI fragment or names no
object of the schema (also class \code{"tarnwick_schema_ref_error"}). A
schema text that is not well-formed JSON and looks like a file path (it names a file, or ends in \code{.json}) says so and names the
call to make: \code{tarnwick_schema(file = "...")}. A schema file that does
not exist gives an error of class \code{"tarnwick_file_error"},
\code{"Cannot access JSON Schema file:"} followed by the path; argument
faults raise \code{"tarnwick_argument_error"} (see
\link{tarnwick_conditions}).
}
\section{Other schema documents}{
A \code{$ref} into another document resolves when that document is handed
over in \code{refs}, or is one of the standard meta-schemas built into the
package: those of drafts 04, 06 and 07
(\code{"http://json-schema.org/draft-07/schema#"}, ...), of 2019-09 and
2020-12 (\code{"https://json-schema.org/draft/2020-12/schema"}, ...) and
their vocabulary meta-schemas (\code{".../draft/2020-12/meta/validation"},
...), each under its http and https form, with or without the trailing
\code{#}. A document of \code{refs} under a built-in URI takes its place.
Nothing is ever fetched from a network.

Every document is compiled into the one program, and references resolve
between them by the rules that hold within one document: against the base
URI that \code{$id} gives (\code{id} under draft 04, where a
\code{"#/..."} reference still names a place in its own document), to a
JSON Pointer fragment or a name (\code{$anchor}, a fragment \code{$id}),
loops through several documents included (\code{$dynamicRef} and
\code{$recursiveRef} follow the dynamic scope across documents too). Each
document is judged by the draft its own \code{$schema} names; one without
\code{$schema} (or naming no draft the validator implements) by the draft
of the schema. A violation in another document names it in its schema
pointer: \code{"https://example.com/address.json#/properties/zip"}.

A reference that still leads nowhere keeps its \code{"remote reference"}
notice (and is ignored), which \code{strict = TRUE} refuses. The four
functions of \code{\link{validate_json_with_schema}} never follow a
reference into another document, meta-schemas included.

Faults of \code{refs} are argument errors (class
\code{"tarnwick_argument_error"}, argument \code{"refs"}) naming the entry:
a document that is not well-formed JSON, an unnamed one whose root has no
\code{$id}, a name or \code{$id} that is no absolute URI (or has a
fragment), and two entries for one URI. With \code{refs_file = TRUE} a file
that cannot be read is an error of class \code{"tarnwick_file_error"}.
}
\section{Checking a schema}{
With \code{check = TRUE} the schema is validated against its meta-schema
before it is compiled: the document of \code{refs} (or the built-in one)
that its \code{$schema} names, else the standard meta-schema of the draft in
force; each document of \code{refs} likewise by its own \code{$schema}.
A schema that does not match raises an error of class
\code{"tarnwick_schema_invalid"} (and \code{"tarnwick_schema_error"}) whose
message lists each fault, and whose \code{faults} element holds them as a
data frame: \code{document} (\code{NA} for the schema, else the URI of the
document of \code{refs}), \code{pointer} (where the fault stands in that
document), \code{keyword} (the schema keyword there, \code{NA} when the
fault is a schema position itself), \code{meta_keyword} and
\code{meta_pointer} (the keyword of the meta-schema that refused it, and
the schema holding that keyword). Each sub-schema that fails is judged
through its sub-schemas first and then keyword by keyword, so every
keyword at fault is listed at its own place (\code{"minLength": -1} at
\code{#/properties/b/minLength}, not the meta-schema's \code{allOf} at
\code{#}), named under 2019-09 and 2020-12 by the vocabulary that refuses
it.
}
\value{
An object of class \code{"tarnwick_schema"}.
}
\seealso{\code{\link{notices}}, \code{\link{validate_json}}, \code{\link{validate_ndjson}}}
\examples{
schema <- tarnwick_schema(file = system.file("extdata", "person.schema.json", package = "tarnwick"))
schema
validate_json(c('{"id": 1, "name": "a", "email": "a@b"}', '{"id": 0}'), schema, threads = 1)

orders <- tarnwick_schema('{
  "definitions": {
    "Id": {"type": "integer", "minimum": 1},
    "Order": {"type": "object", "properties": {"id": {"$ref": "#/definitions/Id"}}}
  }}', ref = "#/definitions/Order")
validate_json('{"id": 0}', orders, threads = 1)$schema_pointer

# "format" is asserted under draft 07 by default, and under 2020-12 when asked.
contact <- tarnwick_schema('{"properties": {"email": {"format": "email"}}}')
docs <- c('{"email": "ada@example.org"}', '{"email": "ada at example"}')
validate_json(docs, contact, threads = 1)$keyword
later <- '{"$schema": "https://json-schema.org/draft/2020-12/schema", "format": "date"}'
json_is_valid('"2020-02-30"', tarnwick_schema(later, formats = TRUE), threads = 1)
# A schema that refers to another document, handed over by its URI.
address <- '{"type": "object", "required": ["zip"],
             "properties": {"zip": {"pattern": "^[0-9]{5}$"}}}'
home <- '{"properties": {"home": {"$ref": "https://example.com/address.json"}}}'
customer <- tarnwick_schema(home, refs = c("https://example.com/address.json" = address))
validate_json(c('{"home": {"zip": "12345"}}', '{"home": {"zip": "1234"}}'), customer,
              threads = 1)[, c("valid", "schema_pointer", "keyword")]

# A schema checked against its meta-schema.
faulty <- '{"properties": {"n": {"type": "integr", "minLength": -1}}}'
faults <- tryCatch(tarnwick_schema(faulty, check = TRUE),
                   tarnwick_schema_invalid = function(e) e$faults)
faults[, c("pointer", "keyword", "meta_keyword")]

# The object survives a round trip through a file.
path <- tempfile(fileext = ".rds")
saveRDS(orders, path)
json_is_valid('{"id": 3}', readRDS(path), threads = 1)
}
