# How results read at the console: the first rows with the columns a person
# reads (the long message cut to the width), and a summary that counts the
# outcomes and names the schema places that fail most often. The objects stay
# plain data frames underneath.

print.tarnwick_result <- function(x, ..., rows = 20) {
  if (!all(c("valid", "code", "message") %in% names(x))) return(print(plain_frame(x), ...))
  counts <- outcome_counts(x)
  cat(format_count(counts[["documents"]]), " documents: ", format_count(counts[["valid"]]), " valid, ",
      format_count(counts[["invalid"]]), " not valid, ", format_count(counts[["not well-formed"]]), " not well-formed",
      if (counts[["unreadable"]] > 0) paste0(", ", format_count(counts[["unreadable"]]), " unreadable"), "\n", sep = "")
  if (nrow(x) > 0) print(readable_rows(utils::head(x, rows)), ...)
  if (nrow(x) > rows) cat("... and ", format_count(nrow(x) - rows), " more rows\n", sep = "")
  invisible(x)
}

summary.tarnwick_result <- function(object, ..., top = 5) {
  failing <- plain_frame(object)[object$code %in% 200, c("keyword", "schema_pointer"), drop = FALSE]
  pairs <- if (nrow(failing) == 0) failing[0, ] else {
    tally <- stats::aggregate(list(documents = rep(1, nrow(failing))), failing, sum)
    utils::head(tally[order(-tally$documents, tally$keyword, tally$schema_pointer), ], top)
  }
  rownames(pairs) <- NULL
  structure(list(counts = outcome_counts(object), failures = pairs), class = "summary.tarnwick_result")
}

print.summary.tarnwick_result <- function(x, ...) {
  counts <- x$counts
  cat(format_count(counts[["documents"]]), " documents\n", sep = "")
  for (kind in c("valid", "invalid", "not well-formed", "unreadable")) {
    cat("  ", formatC(kind, width = -16), format_count(counts[[kind]]), "\n", sep = "")
  }
  if (nrow(x$failures) > 0) {
    cat("most common failures (keyword at schema pointer):\n")
    for (i in seq_len(nrow(x$failures))) {
      cat("  ", format_count(x$failures$documents[[i]]), "  ", x$failures$keyword[[i]], " at ",
          x$failures$schema_pointer[[i]], "\n", sep = "")
    }
  }
  invisible(x)
}

# valid, invalid (code 200), not well-formed (code 100), unreadable (no
# verdict: a file that could not be read, a budget spent). An NDJSON result
# holds rows for the lines that failed only, unless all = TRUE: its counts
# come from the whole file.
outcome_counts <- function(x) {
  lines <- attr(x, "lines")
  counts <- c(documents = if (is.null(lines)) nrow(x) else lines,
              valid = if (is.null(lines)) sum(x$valid %in% TRUE) else attr(x, "valid_lines"),
              invalid = sum(x$code %in% 200), "not well-formed" = sum(x$code %in% 100),
              unreadable = sum(is.na(x$valid)))
  storage.mode(counts) <- "double"
  counts
}

# The columns a person reads first; the last, "detail", holds a row's detail
# where it has one, else the start of its message (nothing for a valid one).
readable_rows <- function(x) {
  frame <- plain_frame(x)
  shown <- frame[, intersect(c("line", "file", "valid", "code", "keyword", "document_pointer"), names(frame)), drop = FALSE]
  detail <- if (is.null(frame$detail)) rep(NA_character_, nrow(frame)) else frame$detail
  text <- ifelse(!is.na(detail), detail, ifelse(frame$code %in% 0, "", frame$message))
  shown$detail <- cut_to(text, getOption("width") - printed_width(shown) - 2)
  shown
}

# The width the columns of `frame` and its row names take in print().
printed_width <- function(frame) {
  columns <- vapply(names(frame), function(name) {
    max(nchar(name), nchar(format(frame[[name]])), 0L, na.rm = TRUE) + 1L
  }, integer(1))
  max(nchar(rownames(frame)), 0L) + sum(columns)
}

cut_to <- function(text, width) {
  width <- max(width, 20)
  ifelse(nchar(text) > width, paste0(substr(text, 1, width - 3), "..."), text)
}

plain_frame <- function(x) {
  class(x) <- "data.frame"
  x
}

format_count <- function(n) format(n, big.mark = ",", scientific = FALSE)
