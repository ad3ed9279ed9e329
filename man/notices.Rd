\name{notices}
\alias{notices}
\title{What the validator passes by in a schema}
\description{
Every notice of a schema: the parts the validator ignores and would change
some verdict were they honoured (the kinds that \code{\link{tarnwick_schema}}
warns of), and the annotations a validator is meant to pass by, which never
warn. The warning of \code{tarnwick_schema()} only sums the first kind up;
this is the full table.
}
\usage{
notices(schema, ...)
}
\arguments{
\item{schema}{a compiled schema from \code{\link{tarnwick_schema}}, or the
  schema as text (one string).}
\item{...}{for a schema text or file, the arguments of
  \code{\link{tarnwick_schema}}: \code{file} (then \code{schema} is left
  out), \code{ref}, \code{draft}, ... A compiled schema takes none: its
  notices are those it was compiled with.}
}
\details{
A schema text or file is compiled for the purpose, as
\code{tarnwick_schema()} would compile it, without its warning; its errors
(a schema that is not well-formed JSON, a \code{ref} that names nothing,
\code{strict = TRUE} on a schema with parts the validator would ignore) are
raised as \code{tarnwick_schema()} raises them.

The kinds of notice and what each one does:
\tabular{lll}{
  \strong{kind} \tab \strong{changes verdicts} \tab \strong{what it names} \cr
  \code{"unknown keyword"} \tab yes: warns \tab a keyword the validator does not read under the draft in force \cr
  \code{"remote reference"} \tab yes: warns \tab a \code{$ref} that is not followed \cr
  \code{"invalid pattern"} \tab yes: warns \tab a pattern that cannot be compiled \cr
  \code{"not a schema"} \tab yes: warns \tab a schema position or keyword value the validator cannot read \cr
  \code{"other draft"} \tab yes: warns \tab a root \code{$schema} of a draft the validator does not implement \cr
  \code{"unknown format"} \tab yes: warns \tab a \code{format} name the validator does not know, while formats are asserted \cr
  \code{"format not asserted"} \tab yes: warns \tab a \code{format} that \code{formats = FALSE} leaves unasserted \cr
  \code{"annotation"} \tab no: counted in the print only \tab a member that constrains no value in any draft \cr
}
Annotations are the annotation keywords (\code{title}, \code{description},
\code{default}, \code{examples}, \code{$comment}, \code{deprecated},
\code{readOnly}, \code{writeOnly}, \code{contentMediaType},
\code{contentEncoding}, \code{contentSchema}: in every draft, also one that
lacks them), vendor extensions (any name that starts with \code{x-}, as in
OpenAPI and SchemaStore) and the hints editors read
(\code{markdownDescription}, \code{markdownEnumDescriptions},
\code{enumDescriptions}, \code{errorMessage}, \code{deprecationMessage},
\code{defaultSnippets}, \code{doNotSuggest}, \code{suggestSortText},
\code{allowComments}, \code{allowTrailingCommas}), wherever they stand in a
schema object: repeated, or beside a \code{$ref}. Names the resolver reads
(\code{$schema}, \code{id}, \code{$id}, \code{definitions}, \code{$defs},
\code{$anchor}, \code{$vocabulary}, ...) give no notice, and data is never
judged (\code{enum} and \code{const} values, the names in
\code{properties}).

The kinds that change verdicts are described under
\code{\link{tarnwick_schema}}.
}
\value{
A data frame with one row per notice, in document order, and the character
columns \code{kind}, \code{pointer} (the place in the schema, a JSON Pointer
in URI fragment form) and \code{detail} (one sentence saying what happens
to it); its attribute \code{draft} names the draft in force
(\code{"draft-07"}). The same table is the \code{notices} element of the
warning of class \code{"tarnwick_schema_warning"} and of the error that
\code{strict = TRUE} raises.
}
\seealso{\code{\link{tarnwick_schema}}, \link{tarnwick_conditions}}
\examples{
schema <- tarnwick_schema('{"title": "Settings", "x-order": 1,
  "properties": {"size": {"type": "integer", "markdownDescription": "in **points**"}}}')
schema
notices(schema)

# From a schema text, without compiling one to keep, and without the warning.
found <- notices('{"type": "object", "nullable": true, "description": "an OpenAPI habit"}')
found[found$kind != "annotation", ]
}
