\name{tarnwick-package}
\alias{tarnwick-package}
\alias{tarnwick}
\docType{package}
\title{Fast streaming JSON Schema validation}
\description{
Validates JSON documents against JSON Schema (draft 04, 06 or 07) with the rapidjson
C++ library. The document is streamed through the validator without being
built into a tree and validation stops at the first violation, so memory
stays flat however large the document is, except for the one string value
being read, which is held whole, and the items of an array under
\code{uniqueItems}, which are kept. See
\code{\link{validate_json_with_schema}} for the four functions, their status
codes and messages, and \code{\link{tarnwick_schema}}, \code{\link{validate_json}} and
\code{\link{validate_ndjson}} for many documents against one compiled schema.
}
\keyword{package}
