# The print of the long table of json_errors() and validate_ndjson(errors =
# "all"): a count, then the columns a person reads first.
print.tarnwick_errors <- function(x, ..., rows = 20) {
  frame <- structure(x, class = "data.frame")
  # A subset of the columns prints as the data frame it is.
  if (!any(c("line", "id") %in% names(frame)) || !"detail" %in% names(frame)) return(print(frame, ...))
  which_col <- if ("line" %in% names(frame)) "line" else "id"
  documents <- length(unique(frame[[which_col]]))
  count <- function(n) format(n, big.mark = ",", scientific = FALSE)
  what <- if (which_col == "line") "lines" else "documents"
  cat(count(nrow(frame)), if (nrow(frame) == 1) " error" else " errors", " in ", count(documents), " ",
      if (documents == 1) sub("s$", "", what) else what, "\n", sep = "")
  if (nrow(frame) == 0) return(invisible(x))
  columns <- intersect(c(which_col, "name", "keyword", "document_pointer"), names(frame))
  if ("name" %in% columns && all(is.na(frame$name))) columns <- setdiff(columns, "name")
  shown <- utils::head(frame[, columns, drop = FALSE], rows)
  shown$detail <- cut_to(utils::head(frame$detail, rows), getOption("width") - printed_width(shown) - 2)
  print(shown, ...)
  if (nrow(frame) > rows) cat("... and ", count(nrow(frame) - rows), " more rows\n", sep = "")
  invisible(x)
}
