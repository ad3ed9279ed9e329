\name{validate_json_with_schema}
\alias{validate_json_with_schema}
\alias{validate_json_with_schemafile}
\alias{validate_jsonfile_with_schema}
\alias{validate_jsonfile_with_schemafile}
\title{Validate a JSON document against a JSON Schema}
\description{
Checks one JSON document against one JSON Schema (draft 04, 06 or 07, as the
root \code{$schema} says). The document
and the schema are each given as text or as the path of a file. The document
is streamed through the validator without being built into a tree, and
validation stops at the first violation, so memory use does not grow with
the size of the document. Two things are held whole: the one string value,
member name or number being read, and the items of an array under
\code{uniqueItems}, kept to compare with those that follow.
}
\usage{
validate_json_with_schema(json, schema)
validate_json_with_schemafile(json, schemafile)
validate_jsonfile_with_schema(jsonfile, schema)
validate_jsonfile_with_schemafile(jsonfile, schemafile)
}
\arguments{
\item{json}{the JSON document as text: a character vector of length 1.}
\item{jsonfile}{the path of the JSON document: a character vector of length 1.}
\item{schema}{the JSON Schema as text: a character vector of length 1.}
\item{schemafile}{the path of the JSON Schema: a character vector of length 1.}
}
\details{
Both arguments are passed on unchanged: strings are used byte for byte, in
whatever encoding they are stored, and paths are neither expanded nor
normalised (a relative path is relative to the working directory).

Every judgement about the schema and the document is \emph{returned}, as a
status code with a message (see Value). Faults of the arguments themselves
are \emph{raised} as R errors of class \code{"C++Error"}, with these exact
messages:
\tabular{ll}{
\code{"expecting a string"} \tab an argument is not a character vector (nothing is coerced) \cr
\code{"expecting a single value"} \tab a character vector of other than one element \cr
\code{"JSON is empty"} \tab \code{json} is \code{""} \cr
\code{"JSON Schema is empty"} \tab \code{schema} is \code{""} \cr
\code{"JSON file is not set"} \tab \code{jsonfile} is \code{""} \cr
\code{"JSON Schema file is not set"} \tab \code{schemafile} is \code{""} \cr
\code{"Cannot access JSON file:"} and the path \tab \code{jsonfile} does not exist, cannot be opened for reading, or cannot be read to its end (a directory, an I/O error) \cr
\code{"Cannot access JSON Schema file"} \tab (\code{validate_json_with_schemafile}) \code{schemafile} does not exist \cr
\code{"Cannot access JSON Schema file:"} and the path \tab (\code{validate_jsonfile_with_schemafile}) \code{schemafile} does not exist \cr
}
The second argument is converted before the first, and each function tests
its first argument before its second, emptiness before file access. The
class vector of an error is \code{c("Rcpp::not_compatible", "C++Error",
"error", "condition")} for the first two messages and \code{c("Rcpp::exception",
"C++Error", "error", "condition")} for the others; the condition also holds
\code{call} (the call of the function) and \code{cppstack}.

A schema file that exists but cannot be opened or read to its end (for
instance one the user may not read, or a directory) is not raised: it gives
status code 1 and writes the same message as one line to the error console.

Two schema shapes are raised as errors instead of exhausting memory or the
call stack: one that makes validation fan out into more than 100000 live
sub-schema checks at once (class \code{"tarnwick::validation_too_wide"},
message \code{"The schema makes validation fan out into more than 100000
sub-schema checks at once; validation was stopped"}), and a chain of
references through \code{allOf}, \code{anyOf}, \code{oneOf}, \code{not} or
\code{dependencies} of more than 5000 links, counted in levels (class
\code{"tarnwick::validation_too_deep"}, message \code{"The schema chains
sub-schema checks too deeply (references through allOf, anyOf, oneOf, not or
dependencies); validation was stopped"}). Work that grows much faster than
the document (recursion through \code{allOf} or \code{anyOf} on a document
hundreds of levels deep) is refused the same way (class
\code{"tarnwick::validation_too_costly"}, message \code{"The schema makes
the sub-schema checks of this document grow faster than the document itself;
validation was stopped"}). An input the reader cannot describe is refused
too: an array or object of more than 4294967295 elements or members, or a
string, member name or number of more than 4294967295 bytes (class
\code{"tarnwick::validation_too_large"}, message \code{"The input holds an
array or object of more than 4294967295 elements or a string of more than
4294967295 bytes; validation was stopped"}). All four also have the classes
\code{"C++Error"}, \code{"error"} and \code{"condition"}.

Files are read to their real end. A NUL byte in a file is not the end of the
input: the document or schema is not well-formed (status code 100, the
parser's message at the offset of the NUL). A file that cannot be read to
its end (a directory, an I/O error) is not judged on what was read: a JSON
file raises \code{"Cannot access JSON file:"} and the path, a schema file
gives status code 1 like one that cannot be opened.

Arrays and objects nested more than 1000 levels deep, in the document or in
the schema, are refused with status code 100: the message is the usual
parse message with the text \code{"Nesting of arrays and objects deeper than
1000 levels."} and the offset at which the limit was passed.
}
\value{
A list of four elements:
\item{value}{the status code, a double:
  \tabular{rl}{
  0 \tab the document is valid against the schema \cr
  1 \tab the schema file exists but could not be opened \cr
  100 \tab the schema or the document is not well-formed JSON (or is nested too deeply) \cr
  200 \tab the document violates the schema \cr
  }}
\item{message}{a message for the outcome. Code 0: \code{"JSON string is valid
  with respect to Schema"}, or \code{"JSON file is valid with respect to
  Schema"} for \code{validate_jsonfile_with_schemafile}. Code 1:
  \code{"Schema file '<path>' not found"} and a line feed. Code 100, schema:
  \code{"Schema file '<schema>' is not well-formed JSON"}, a line feed, then
  \code{" Error(offset <n>):<reason>"}, where \code{<schema>} is the path or
  the schema text as given. Code 100, document: \code{"JSON Input is not
  well-formed JSON. Error(offset <n>): <reason>"}. Code 200:
  \code{"Invalid schema point: <pointer>Invalid keyword: <keyword> Invalid
  document point: <pointer>"}, with both pointers written as URI fragments
  such as \code{#/properties/a} and \code{#/a}. Offsets count bytes from 0.}
\item{schema}{the second argument, unchanged.}
\item{jsonfile}{the first argument, unchanged (text or path).}
}
\section{What the validator understands}{
The root of the schema chooses the rules: a root object whose
\code{$schema} is \code{http://json-schema.org/draft-06/schema} or
\code{http://json-schema.org/draft-07/schema} (\code{https} too, with or
without the trailing \code{#}) is judged by draft 06 or 07; every other
root (draft 04, no \code{$schema}, 2019-09, 2020-12, anything else) by
draft 04.

Draft 04: the keywords that rapidjson 1.1.0 implements:
\code{type}, \code{enum}, \code{allOf}, \code{anyOf}, \code{oneOf},
\code{not}, \code{properties}, \code{required}, \code{dependencies},
\code{patternProperties}, \code{additionalProperties},
\code{minProperties}, \code{maxProperties}, \code{items},
\code{minItems}, \code{maxItems}, \code{additionalItems},
\code{uniqueItems}, \code{minLength}, \code{maxLength}, \code{pattern},
\code{minimum}, \code{maximum}, \code{exclusiveMinimum},
\code{exclusiveMaximum}, \code{multipleOf}, and local \code{$ref} (a JSON
Pointer after \code{#} within the same schema). Other members are ignored;
there is no \code{format} (these four functions never assert it, in any
draft; \code{\link{tarnwick_schema}(formats =)} does) and there are no
remote references.

A value that is not an object where a schema is expected, and a local
\code{$ref} whose target is missing, is not an object, or closes a loop of
references without going down into the document, count as the empty schema,
which accepts every value (\code{not} with such a value is ignored).

Regular expressions (\code{pattern}, the names of
\code{patternProperties}) are ECMA-262 patterns, read as
\code{new RegExp(p, "u")} reads them: pattern and string are sequences of
code points, and the pattern is searched anywhere in the string unless
anchored (\code{^} and \code{$} are assertions where they stand; \code{$} is
the end of the string only). \code{\\d}, \code{\\w} and \code{\\b} are ASCII,
\code{\\s} is ECMA-262's set, \code{.} matches no line terminator. A pattern
that only the grammar of web browsers accepts (\code{a\{}, \code{\\-}) is
read with that grammar. Matching takes time linear in the string (RE2);
lookahead, lookbehind, back-references and \code{\\B} run in PCRE2 under a
budget of backtracking steps, past which the call ends in an error of class
\code{tarnwick::validation_too_costly}. A pattern that is not valid
ECMA-262 is ignored and never fails validation; so are the few valid ones
that neither library can run: a lookbehind of unbounded length, a count
above 100000, groups nested more than 500 deep, an automaton beyond RE2's
memory that PCRE2 cannot compile either, and an unknown \code{\\p\{...\}}
name. In a string that is not well-formed UTF-8, a stray byte matches no
part of a pattern.

\code{additionalProperties} judges exactly the members that neither
\code{properties} nor \code{patternProperties} match (a member named only
in \code{required} or \code{dependencies} counts as additional). Of
duplicate member names in a schema object the first one counts.
\code{enum} and \code{uniqueItems} compare values as JSON values;
\code{minimum} and \code{maximum} compare integers and doubles exactly. \code{minLength} and \code{maxLength} count code points,
each stray byte of a string that is not well-formed UTF-8 as one.

Integers beyond 64 bits are judged as doubles; size limits above
4294967295 are ignored; \code{-0.0} differs from \code{0} in \code{enum};
a \code{$ref} that is not a valid URI fragment is ignored. In every draft
a \code{$ref} fragment may hold the characters RFC 3986 allows in a
fragment (\code{$ ! & ( ) * + , ; = : @ / ?} and the apostrophe) as they are:
\code{"#/$defs/x"} resolves.

Draft 06 adds: \code{true} and \code{false} as schemas everywhere (also as
\code{$ref} targets); \code{const} (compared like \code{enum}, reported as
\code{const} at the schema holding it, for the value); \code{contains}
(reported as \code{contains} for the array, at its end, when no element
matched); \code{propertyNames} (reported as \code{propertyNames} for the
member whose name fails, at its name); numeric \code{exclusiveMinimum} and
\code{exclusiveMaximum} (reported under their own names; boolean ones are
ignored); \code{"type": "integer"} accepting \code{2.0}; a value refused
by the schema \code{false} is reported with that schema's pointer and the
keyword \code{false}. \code{$id} gives base URIs and \code{#name} names
that a \code{$ref} in the same document resolves to; other references are
remote and ignored. \code{examples}, \code{$comment},
\code{contentMediaType}, \code{contentEncoding}, \code{readOnly} and
\code{writeOnly} are annotations.

Draft 07 adds \code{if}/\code{then}/\code{else}: the outcome under
\code{if} chooses \code{then} or \code{else}; a failure is reported as
\code{then} or \code{else} at the schema holding \code{if}, for the value.
}
\section{Numbers}{
Numbers, in schemas and documents alike, are judged on the values written.
An integer written without fraction or exponent, from -2^63 to 2^64 - 1, is
that integer exactly; every other number is the double nearest to the
decimal written (correctly rounded). So \code{25760.108393841074} exceeds a
\code{maximum} of \code{25760.10839384107}, \code{9007199254740991.0} meets
a \code{minimum} of \code{9007199254740991}, and \code{[9007199254740991,
9007199254740991.0]} fails \code{uniqueItems}. A number whose magnitude
rounds beyond the largest double (\code{1.8e308}) is not well-formed
(status code 100, \code{"Number too big to be stored in double."}); one
below the least subnormal double reads as zero. \code{"type": "integer"}
accepts only numbers written as integers (\code{1.0} is a number); integers
beyond 64 bits are read as doubles.

\code{multipleOf} is decided on decimal values, exactly: each number counts
as the shortest decimal that reads back as its double (an integer as
written), and the instance is valid when the quotient is an exact integer.
So \code{19.99}, \code{9.99} and \code{0.07} are multiples of \code{0.01},
\code{0.3} of \code{0.1}, and \code{2} of \code{1e-300};
\code{0.6000000000000001} is not a multiple of \code{0.1}, nor \code{1e308}
of \code{0.3}, nor \code{19.999} of \code{0.01}. Validators that divide in
floating point reject \code{19.99} for \code{0.01}.
}
\examples{
schema <- system.file("extdata", "person.schema.json", package = "tarnwick")
good <- system.file("extdata", "person.json", package = "tarnwick")
bad <- system.file("extdata", "person-invalid.json", package = "tarnwick")

validate_jsonfile_with_schemafile(good, schema)$value
validate_jsonfile_with_schemafile(bad, schema)$message

validate_json_with_schemafile('{"id": 1, "name": "x", "email": "x@y"}', schema)
validate_jsonfile_with_schema(good, '{"type": "array"}')$value
validate_json_with_schema("[1, 2", '{"type": "array"}')$message

validate_json_with_schema("19.99", '{"multipleOf": 0.01}')$value
validate_json_with_schema("0.6000000000000001", '{"multipleOf": 0.1}')$value

res <- tryCatch(validate_json_with_schema("", "{}"), error = function(e) e)
conditionMessage(res)
}
