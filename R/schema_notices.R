# What the validator will ignore in a schema text: a data frame of notices
# (kind, pointer, detail), one row each, in document order, with attribute
# "draft" naming the rules in force. Internal: json_schema() turns it into
# its warning (or, with strict = TRUE, its error).
schema_notices <- function(schema) {
  found <- .Call("tarnwick_schema_notices", schema, PACKAGE = "tarnwick")
  notices <- data.frame(kind = found$kind, pointer = found$pointer, detail = found$detail,
                        stringsAsFactors = FALSE)
  attr(notices, "draft") <- found$draft
  notices
}
