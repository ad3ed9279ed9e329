# Many documents against one compiled schema: texts or files, one row per
# document, on worker threads.

validate_json <- function(json, schema, file = FALSE, threads = NULL, comments = FALSE) {
  check_json_argument(json, file)
  if (!is_flag(comments)) stop(argument_error("'comments' must be TRUE or FALSE", "comments"))
  pointer <- schema_pointer(schema)
  threads <- resolve_threads(threads)
  # Texts reach the library as they are: it takes their bytes as UTF-8 the
  # way enc2utf8() would, without a pass of its own over them.
  paths <- if (file) enc2native(path.expand(json)) else NULL
  progress <- progress_reporter(length(json), "Validating documents")
  result <- .Call("tarnwick_validate_many", pointer, json, paths, file, threads, progress, comments,
                  PACKAGE = "tarnwick")
  result <- input_hints(result, json, file)
  result <- add_row_names(result, names(json))
  class(result) <- c("tarnwick_result", "data.frame")
  result
}

json_is_valid <- function(json, schema, file = FALSE, threads = NULL, comments = FALSE) {
  validate_json(json, schema, file = file, threads = threads, comments = comments)$valid
}

validate_ndjson <- function(file, schema, threads = NULL, all = FALSE, comments = FALSE,
                            errors = c("first", "all"), max_errors = 100) {
  if (!is_one_string(file)) stop(argument_error("'file' must be one string, the path of an NDJSON file", "file"))
  if (!is_flag(all)) stop(argument_error("'all' must be TRUE or FALSE", "all"))
  if (!is_flag(comments)) stop(argument_error("'comments' must be TRUE or FALSE", "comments"))
  if (!is.character(errors) || length(errors) < 1 || !(errors[1] %in% c("first", "all")) ||
      (length(errors) > 1 && !identical(errors, c("first", "all")))) {
    stop(argument_error("'errors' must be \"first\" or \"all\"", "errors"))
  }
  errors <- errors[1]
  limit <- if (errors == "all") check_max_errors(max_errors) else 0
  pointer <- schema_pointer(schema)
  threads <- resolve_threads(threads)
  path <- enc2native(path.expand(file))
  size <- file.info(path)$size
  progress <- progress_reporter(if (is.na(size)) NA else size, "Validating NDJSON")
  result <- .Call("tarnwick_validate_ndjson", pointer, path, file, threads, all, progress, comments, limit,
                  PACKAGE = "tarnwick")
  if (is.character(result)) {
    hint <- if (looks_like_json(file)) " (this looks like a JSON text: validate_ndjson() reads a file; validate_json() validates texts)"
    stop(file_error(paste0(result, hint), file))
  }
  class(result) <- if (errors == "all") c("tarnwick_ndjson_errors", "tarnwick_errors", "data.frame")
                   else c("tarnwick_ndjson_result", "tarnwick_result", "data.frame")
  result
}

json_errors <- function(json, schema, file = FALSE, threads = NULL, max_errors = 100, comments = FALSE) {
  check_json_argument(json, file)
  if (!is_flag(comments)) stop(argument_error("'comments' must be TRUE or FALSE", "comments"))
  limit <- check_max_errors(max_errors)
  pointer <- schema_pointer(schema)
  threads <- resolve_threads(threads)
  # Texts reach the library as they are: it takes their bytes as UTF-8 the
  # way enc2utf8() would, without a pass of its own over them.
  paths <- if (file) enc2native(path.expand(json)) else NULL
  progress <- progress_reporter(length(json), "Listing errors")
  result <- .Call("tarnwick_json_errors", pointer, json, paths, file, threads, progress, comments, limit,
                  PACKAGE = "tarnwick")
  result$id <- as.integer(result$id)
  labels <- names(json)
  result <- data.frame(id = result$id,
                       name = if (is.null(labels)) rep(NA_character_, nrow(result)) else unname(labels[result$id]),
                       result[c("schema_pointer", "keyword", "document_pointer", "detail", "offset", "code")],
                       stringsAsFactors = FALSE)
  result <- error_hints(result, json, file)
  attr(result, "documents") <- length(json)
  class(result) <- c("tarnwick_errors", "data.frame")
  result
}

check_max_errors <- function(max_errors) {
  if (!is.numeric(max_errors) || length(max_errors) != 1 || is.na(max_errors) || max_errors < 1 ||
      max_errors != round(max_errors) || max_errors > 1e9) {
    stop(argument_error("'max_errors' must be one whole number of errors (1 or more)", "max_errors"))
  }
  as.numeric(max_errors)
}

# The hints of input_hints() in the rows of json_errors(): a text that is
# not well-formed but looks like a path, a file without a verdict whose
# "path" looks like JSON.
error_hints <- function(result, json, file) {
  if (nrow(result) == 0) return(result)
  if (file) {
    rows <- which(is.na(result$code))
    wrong <- rows[looks_like_json(json[result$id[rows]])]
    hint <- "looks like a JSON text; use file = FALSE"
  } else {
    rows <- which(result$code %in% 100)
    wrong <- rows[looks_like_path(json[result$id[rows]])]
    hint <- "looks like a file path; use file = TRUE"
  }
  if (length(wrong) > 0) result$detail[wrong] <- hint
  result
}

check_json_argument <- function(json, file) {
  if (!is_flag(file)) stop(argument_error("'file' must be TRUE or FALSE", "file"))
  if (!is.character(json)) {
    stop(argument_error(if (file) "'json' must be a character vector of file paths"
                        else "'json' must be a character vector of JSON texts", "json"))
  }
}

# The detail of a row where the input was given the wrong way: a path among
# texts, a text among paths; NA elsewhere. Only the rows the library names
# as suspects can be such rows (texts that are not well-formed, files
# without a verdict), so only they are looked at.
input_hints <- function(result, json, file) {
  suspects <- attr(result, "suspects")
  attr(result, "suspects") <- NULL
  if (file) {
    wrong <- suspects[looks_like_json(json[suspects])]
    hint <- "looks like a JSON text; use file = FALSE"
  } else {
    wrong <- suspects[looks_like_path(json[suspects])]
    hint <- "looks like a file path; use file = TRUE"
  }
  if (length(wrong) > 0) result$detail[wrong] <- hint
  result
}

# NULL: the option tarnwick.threads, else every core (0 to the library).
resolve_threads <- function(threads) {
  if (is.null(threads)) threads <- getOption("tarnwick.threads")
  if (is.null(threads)) return(0)
  if (!is.numeric(threads) || length(threads) != 1 || is.na(threads) || threads < 1 || threads != round(threads)) {
    stop(argument_error("'threads' must be NULL or one whole number of threads (1 or more)", "threads"))
  }
  as.numeric(threads)
}

# A progress bar for long work in an interactive session: the function that
# the library calls with the work done so far. cli shows the bar only once
# the work has run for two seconds.
progress_reporter <- function(total, what) {
  if (!(interactive() || isTRUE(getOption("tarnwick.progress")))) return(NULL)
  frame <- parent.frame()
  bar <- NULL
  # A bar that fails is dropped without stopping the work; an interrupt is
  # not an error, so it still reaches the library and stops the batch.
  function(done) {
    if (identical(bar, NA)) return(invisible())
    tryCatch({
      if (is.null(bar)) bar <<- cli::cli_progress_bar(what, total = total, .envir = frame)
      cli::cli_progress_update(id = bar, set = done, .envir = frame)
    }, error = function(e) bar <<- NA)
  }
}

add_row_names <- function(result, labels) {
  if (is.null(labels)) return(result)
  labels[is.na(labels) | labels == ""] <- as.character(which(is.na(labels) | labels == ""))
  attr(result, "row.names") <- make.unique(labels)
  result
}

print.tarnwick_ndjson_result <- function(x, ..., rows = 20) {
  lines <- attr(x, "lines")
  if (is.null(lines)) return(print(structure(x, class = "data.frame"), ...))  # a subset of the rows or columns
  valid <- attr(x, "valid_lines")
  blank <- attr(x, "blank_lines")
  count <- function(n) format(n, big.mark = ",", scientific = FALSE)
  cat(count(lines), " lines, ", count(valid), " valid, ", count(lines - valid), " not valid",
      if (blank > 0) paste0(" (", count(blank), " blank lines skipped)"), "\n", sep = "")
  if (nrow(x) > 0) print(structure(utils::head(x, rows), class = "data.frame"), ...)
  if (nrow(x) > rows) cat("... and ", count(nrow(x) - rows), " more rows\n", sep = "")
  invisible(x)
}
