# What the validator will ignore in a schema text: a data frame of notices
# (kind, pointer, detail), one row each, in document order, with attribute
# "draft" naming the draft in force. Internal: tarnwick_schema() turns it into
# its warning (or, with strict = TRUE, its error). `formats` NA reads
# "format" as the four operations do (a keyword not implemented), NULL, TRUE
# or FALSE as tarnwick_schema(formats =) does.
schema_notices <- function(schema, formats = NA) {
  as_notice_frame(.Call("tarnwick_schema_notices", schema, formats, PACKAGE = "tarnwick"))
}
