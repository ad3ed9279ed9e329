# The notices of a schema: what the validator passes by, as a data frame of
# kind, pointer and detail. Kinds of the class "verdict" name parts that
# would change some verdict were they honoured: they warn, and strict = TRUE
# refuses them. Kinds of the class "annotation" name parts a validator is
# meant to pass by: they are counted in the print of a schema and never warn.
# A kind the table does not know counts as "verdict".
notice_classes <- c(
  "unknown keyword" = "verdict",
  "remote reference" = "verdict",
  "invalid pattern" = "verdict",
  "not a schema" = "verdict",
  "other draft" = "verdict",
  "unknown format" = "verdict",
  "format not asserted" = "verdict",
  "annotation" = "annotation"
)

changes_verdicts <- function(kind) {
  class <- notice_classes[kind]
  is.na(class) | class == "verdict"
}

# Every notice of a compiled schema, or of a schema text or file compiled
# for the purpose (its warning not raised).
notices <- function(schema, ...) {
  if (!missing(schema) && inherits(schema, "tarnwick_schema")) {
    if (length(list(...)) > 0) {
      stop(argument_error("A compiled schema takes no other arguments: its notices are those it was compiled with", "..."))
    }
    if (is.null(schema$notices)) compile_into(schema)
    return(schema$notices)
  }
  compiled <- withCallingHandlers(tarnwick_schema(schema, ...),
                                  tarnwick_schema_warning = function(w) invokeRestart("muffleWarning"))
  compiled$notices
}

# What the validator will ignore in a schema text: internal, as the tests
# and tools list it, without compiling a program to keep.
# `formats` NA reads "format" as the four operations do (a keyword not
# implemented); NULL, TRUE or FALSE as tarnwick_schema(formats =) does.
schema_notices <- function(schema, formats = NA) {
  as_notice_frame(.Call("tarnwick_schema_notices", schema, formats, PACKAGE = "tarnwick"))
}

# The notices as a data frame, with attribute "draft" naming the draft in force.
as_notice_frame <- function(notices) {
  frame <- data.frame(kind = notices$kind, pointer = notices$pointer, detail = notices$detail, stringsAsFactors = FALSE)
  attr(frame, "draft") <- notices$draft
  frame
}

# One warning (with strict = TRUE, one error) for the notices that change
# verdicts; its `notices` hold the full table.
signal_notices <- function(notices, strict) {
  changing <- changes_verdicts(notices$kind)
  if (!any(changing)) return(invisible())
  message <- notices_message(notices[changing, , drop = FALSE], attr(notices, "draft"))
  if (strict) {
    condition <- schema_error(message, "tarnwick_schema_ignored")
    condition$notices <- notices
    stop(condition)
  }
  warning(structure(class = c("tarnwick_schema_warning", "warning", "condition"),
                    list(message = message, call = NULL, notices = notices)))
}

# The notices summed up by kind, in the order each kind first appears: a
# count, the first pointers and what the first one means. It is made shorter
# until it fits in `limit` bytes (R cuts a longer message at warning.length,
# the "Error: " of an error counted): fewer words of the details, then none,
# then one pointer per kind, then none, then the head line alone.
notices_message <- function(notices, draft, limit = getOption("warning.length", 1000) - 10) {
  n <- nrow(notices)
  head <- paste0("The validator will ignore ", if (n == 1) "one part" else paste(format_count(n), "parts"),
                 " of this schema", if (is.null(draft)) ":" else paste0(" (rules: ", draft, "):"))
  tail <- "See notices(schema) for the full table."
  kinds <- unique(notices$kind)
  shapes <- list(c(pointers = 3, detail = 200), c(pointers = 3, detail = 100), c(pointers = 3, detail = 0),
                 c(pointers = 1, detail = 0), c(pointers = 0, detail = 0))
  for (shape in shapes) {
    lines <- unlist(lapply(kinds, function(kind) {
      of_kind <- notices[notices$kind == kind, , drop = FALSE]
      kind_line(kind, of_kind$pointer, shape[["pointers"]],
                if (shape[["detail"]] > 0) shorten(of_kind$detail[[1]], shape[["detail"]]))
    }))
    message <- paste(c(head, lines, tail), collapse = "\n")
    if (nchar(message, type = "bytes") <= limit) return(message)
  }
  cut_to_bytes(paste0(sub(" [(]rules: .*|:$", "", head), "; see notices(schema)."), limit)
}

# "  unknown keyword (210): #/a, #/b, #/c and 207 more", and under it the
# detail of the first.
kind_line <- function(kind, pointers, shown, detail) {
  listed <- utils::head(shorten(pointers, 80), shown)
  more <- length(pointers) - length(listed)
  line <- paste0("  ", kind, " (", format_count(length(pointers)), ")")
  if (length(listed) > 0) {
    line <- paste0(line, ": ", paste(listed, collapse = ", "), if (more > 0) paste0(" and ", format_count(more), " more"))
  }
  c(line, if (!is.null(detail)) paste0("    ", detail))
}

shorten <- function(text, width) {
  ifelse(nchar(text) > width, paste0(substr(text, 1, width - 3), "..."), text)
}

# A text cut to at most `limit` bytes, between characters.
cut_to_bytes <- function(text, limit) {
  if (nchar(text, type = "bytes") <= limit) return(text)
  chars <- strsplit(text, "")[[1]]
  kept <- chars[cumsum(nchar(chars, type = "bytes")) <= limit - 3]
  paste0(paste(kept, collapse = ""), "...")
}

# The notices in the print of a schema: those that change verdicts one a
# line (the first ten), annotations counted.
print_notices <- function(notices) {
  changing <- notices[changes_verdicts(notices$kind), , drop = FALSE]
  annotations <- nrow(notices) - nrow(changing)
  counted <- if (annotations > 0) paste0(format_count(annotations), if (annotations == 1) " annotation" else " annotations")
  if (nrow(changing) == 0) {
    cat("  ignored: nothing", if (!is.null(counted)) paste0(" (", counted, ")"), "\n", sep = "")
    return(invisible())
  }
  cat("  ignored (", format_count(nrow(changing)), if (!is.null(counted)) paste0(", besides ", counted), "):\n", sep = "")
  shown <- utils::head(changing, 10)
  for (i in seq_len(nrow(shown))) cat("    ", shown$pointer[[i]], ": ", shown$detail[[i]], " (", shown$kind[[i]], ")\n", sep = "")
  if (nrow(changing) > 10) cat("    ... and ", format_count(nrow(changing) - 10), " more (notices() lists them all)\n", sep = "")
  invisible()
}
