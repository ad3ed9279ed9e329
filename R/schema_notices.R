# What the validator will ignore in a schema text: a data frame of notices
# (kind, pointer, detail), one row each, in document order, with attribute
# "draft" naming the draft in force. Internal: tarnwick_schema() turns it into
# its warning (or, with strict = TRUE, its error).
schema_notices <- function(schema) {
  as_notice_frame(.Call("tarnwick_schema_notices", schema, PACKAGE = "tarnwick"))
}
