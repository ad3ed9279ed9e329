# A schema compiled once for many validations. The object is an environment
# of class "tarnwick_schema" holding the external pointer to the compiled
# schema and the schema's source, so that a copy made by saveRDS()/readRDS()
# or sent to another R process (whose pointer is then NULL) compiles itself
# again on first use.

json_schema <- function(schema, file = NULL, ref = "#", strict = FALSE) {
  has_text <- !missing(schema) && !is.null(schema)
  if (has_text == !is.null(file)) {
    stop("Give exactly one of 'schema' (the schema as text) or 'file' (its path)", call. = FALSE)
  }
  if (!is_one_string(ref)) stop("'ref' must be one string, a JSON Pointer such as \"#/definitions/Order\"", call. = FALSE)
  if (!is.logical(strict) || length(strict) != 1 || is.na(strict)) stop("'strict' must be TRUE or FALSE", call. = FALSE)
  if (has_text) {
    if (!is_one_string(schema)) stop("'schema' must be one string holding the schema as text", call. = FALSE)
    source <- enc2utf8(schema)
    origin <- "text"
  } else {
    if (!is_one_string(file)) stop("'file' must be one string, the path of the schema file", call. = FALSE)
    source <- read_schema_file(file)
    origin <- file
  }
  object <- new.env(parent = emptyenv())
  object$source <- source
  object$origin <- origin
  object$ref <- ref
  class(object) <- "tarnwick_schema"
  compiled <- compile_into(object)
  signal_notices(compiled$notices, strict)
  object
}

is_one_string <- function(x) is.character(x) && length(x) == 1 && !is.na(x)

read_schema_file <- function(file) {
  path <- path.expand(file)
  if (!file.exists(path) || dir.exists(path)) stop("Cannot access JSON Schema file:", file, call. = FALSE)
  size <- file.info(path)$size
  con <- file(path, "rb")
  on.exit(close(con))
  readBin(con, "raw", n = size)
}

schema_error <- function(message, class) {
  structure(class = c(class, "tarnwick_schema_error", "error", "condition"),
            list(message = message, call = NULL))
}

# Compiles the object's source and stores the pointer and the counts in it;
# raises the errors of a schema that cannot be used.
compile_into <- function(object) {
  compiled <- .Call("tarnwick_compile_schema", object$source, object$ref, PACKAGE = "tarnwick")
  switch(compiled$state,
    "not well-formed" = {
      where <- if (identical(object$origin, "text")) "JSON Schema" else paste0("Schema file '", object$origin, "'")
      stop(schema_error(paste0(where, " is not well-formed JSON. Error(offset ", format(compiled$offset, scientific = FALSE),
                               "): ", compiled$error), "tarnwick_schema_parse_error"))
    },
    "bad reference" = stop(schema_error(paste0("'ref' is not a JSON Pointer fragment (\"#\" or \"#/...\"): ", object$ref),
                                        "tarnwick_schema_ref_error")),
    "no such schema" = stop(schema_error(paste0("'ref' names no schema in the document: ", object$ref),
                                         "tarnwick_schema_ref_error"))
  )
  object$pointer <- compiled$pointer
  object$counts <- c(objects = compiled$objects, references = compiled$references,
                     definitions = compiled$definitions)
  object$draft <- compiled$notices$draft
  object$notices <- as_notice_frame(compiled$notices)
  compiled$notices <- object$notices
  compiled
}

# The notices as a data frame, with attribute "draft" naming the draft in force.
as_notice_frame <- function(notices) {
  frame <- data.frame(kind = notices$kind, pointer = notices$pointer, detail = notices$detail, stringsAsFactors = FALSE)
  attr(frame, "draft") <- notices$draft
  frame
}

signal_notices <- function(notices, strict) {
  if (nrow(notices) == 0) return(invisible())
  lines <- paste0("  ", notices$pointer, ": ", notices$detail, " (", notices$kind, ")")
  head <- if (nrow(notices) == 1) "The validator will ignore one part of this schema"
          else paste0("The validator will ignore ", nrow(notices), " parts of this schema")
  draft <- attr(notices, "draft")
  head <- paste0(head, if (is.null(draft)) ":" else paste0(" (rules: ", draft, "):"))
  message <- paste(c(head, lines), collapse = "\n")
  if (strict) {
    condition <- schema_error(message, "tarnwick_schema_ignored")
    condition$notices <- notices
    stop(condition)
  }
  warning(structure(class = c("tarnwick_schema_warning", "warning", "condition"),
                    list(message = message, call = NULL, notices = notices)))
}

# The external pointer of a compiled schema, compiling it again when it was
# lost on the way (readRDS(), another R process).
schema_pointer <- function(schema) {
  if (inherits(schema, "tarnwick_schema")) {
    if (is.null(schema$pointer) || pointer_is_null(schema$pointer)) compile_into(schema)
    return(schema$pointer)
  }
  if (is_one_string(schema)) return(schema_pointer(json_schema(schema)))
  stop("'schema' must be a tarnwick_schema from json_schema() or one string holding a schema", call. = FALSE)
}

pointer_is_null <- function(pointer) !.Call("tarnwick_schema_alive", pointer, PACKAGE = "tarnwick")

print.tarnwick_schema <- function(x, ...) {
  if (is.null(x$pointer) || pointer_is_null(x$pointer)) compile_into(x)
  origin <- if (identical(x$origin, "text")) "schema text" else paste0("file ", encodeString(x$origin, quote = "'"))
  size <- if (is.raw(x$source)) length(x$source) else nchar(x$source, type = "bytes")
  cat("<tarnwick_schema> compiled from ", origin, if (x$ref != "#") paste0(", rooted at ", x$ref), "\n", sep = "")
  cat("  size: ", format(size, big.mark = ","), " bytes; ",
      x$counts[["objects"]], " objects, ", x$counts[["definitions"]], " definitions, ",
      x$counts[["references"]], " references\n", sep = "")
  cat("  rules: ", x$draft, "\n", sep = "")
  notices <- x$notices
  if (nrow(notices) == 0) {
    cat("  ignored: nothing\n")
  } else {
    cat("  ignored (", nrow(notices), "):\n", sep = "")
    shown <- utils::head(notices, 10)
    for (i in seq_len(nrow(shown))) cat("    ", shown$pointer[[i]], ": ", shown$detail[[i]], " (", shown$kind[[i]], ")\n", sep = "")
    if (nrow(notices) > 10) cat("    ... and ", nrow(notices) - 10, " more\n", sep = "")
  }
  invisible(x)
}
