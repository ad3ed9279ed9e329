# A schema compiled once for many validations. The object is an environment
# of class "tarnwick_schema" holding the external pointer to the compiled
# schema and the schema's source, so that a copy made by saveRDS()/readRDS()
# or sent to another R process (whose pointer is then NULL) compiles itself
# again on first use.

tarnwick_schema <- function(schema, file = NULL, ref = "#", strict = FALSE, draft = NULL, formats = NULL,
                            refs = NULL, refs_file = FALSE, check = FALSE) {
  has_text <- !missing(schema) && !is.null(schema)
  if (has_text == !is.null(file)) {
    stop(argument_error("Give exactly one of 'schema' (the schema as text) or 'file' (its path)",
                        if (has_text) "file" else "schema"))
  }
  if (!is_one_string(ref)) stop(argument_error("'ref' must be one string, a JSON Pointer such as \"#/definitions/Order\"", "ref"))
  if (!is_flag(strict)) stop(argument_error("'strict' must be TRUE or FALSE", "strict"))
  requested <- draft_number(draft)
  if (!is.null(formats) && !is_flag(formats)) {
    stop(argument_error("'formats' must be NULL (asserted as the draft says), TRUE or FALSE", "formats"))
  }
  if (!is_flag(check)) stop(argument_error("'check' must be TRUE or FALSE", "check"))
  documents <- read_refs(refs, refs_file)
  if (has_text) {
    if (!is_one_string(schema)) stop(argument_error("'schema' must be one string holding the schema as text", "schema"))
    source <- enc2utf8(schema)
    origin <- "text"
  } else {
    if (!is_one_string(file)) stop(argument_error("'file' must be one string, the path of the schema file", "file"))
    source <- read_schema_file(file)
    origin <- file
  }
  object <- new.env(parent = emptyenv())
  object$source <- source
  object$origin <- origin
  object$ref <- ref
  object$requested <- requested
  object$refs <- documents
  object$check <- check
  object$formats <- formats
  class(object) <- "tarnwick_schema"
  compiled <- compile_into(object)
  signal_notices(compiled$notices, strict)
  object
}

# The name this function had first: it masks jsonvalidate::json_schema(), so
# it gave way to tarnwick_schema(), and is kept for one release.
json_schema <- function(schema, file = NULL, ref = "#", strict = FALSE, draft = NULL, formats = NULL,
                        refs = NULL, refs_file = FALSE, check = FALSE) {
  .Deprecated("tarnwick_schema", package = "tarnwick",
              msg = "json_schema() is now tarnwick_schema() (the old name masks jsonvalidate::json_schema())")
  if (missing(schema)) tarnwick_schema(file = file, ref = ref, strict = strict, draft = draft, formats = formats,
                                       refs = refs, refs_file = refs_file, check = check)
  else tarnwick_schema(schema, file = file, ref = ref, strict = strict, draft = draft, formats = formats,
                       refs = refs, refs_file = refs_file, check = check)
}

# The drafts `draft =` may name, as the print writes them, and shorter.
draft_numbers <- c("draft-04" = 4L, "draft-06" = 6L, "draft-07" = 7L, "draft-2019-09" = 2019L,
                   "draft-2020-12" = 2020L)

# NULL (the draft the root's "$schema" names) or the number of the draft asked for.
draft_number <- function(draft) {
  if (is.null(draft)) return(NULL)
  if (is.numeric(draft) && length(draft) == 1 && !is.na(draft) && draft %in% c(4, 6, 7)) return(as.integer(draft))
  if (is_one_string(draft)) {
    name <- sub("^draft[-_ ]?", "", tolower(draft))
    name <- sub("^0?([467])$", "0\\1", name)
    found <- draft_numbers[paste0("draft-", name)]
    if (!is.na(found)) return(unname(found))
  }
  stop(argument_error(paste0("'draft' must be NULL (the draft the schema's \"$schema\" names) or one of ",
                             paste0('"', names(draft_numbers), '"', collapse = ", ")), "draft"))
}

is_one_string <- function(x) is.character(x) && length(x) == 1 && !is.na(x)
is_flag <- function(x) is.logical(x) && length(x) == 1 && !is.na(x)

read_schema_file <- function(file) {
  path <- path.expand(file)
  if (!file.exists(path) || dir.exists(path)) stop(file_error(paste0("Cannot access JSON Schema file:", file), file))
  size <- file.info(path)$size
  con <- file(path, "rb")
  on.exit(close(con))
  readBin(con, "raw", n = size)
}

# Compiles the object's source and stores the pointer and the counts in it;
# raises the errors of a schema that cannot be used.
compile_into <- function(object) {
  text <- identical(object$origin, "text")
  compiled <- .Call("tarnwick_compile_schema_with_refs", object$source, object$ref, if (!text) object$origin,
                    object$requested, object$formats, object$refs$uris, object$refs$texts, isTRUE(object$check),
                    PACKAGE = "tarnwick")
  switch(compiled$state,
    "not well-formed" = {
      hint <- if (text && looks_like_path(object$source)) {
        paste0(" The schema text looks like a file path; use tarnwick_schema(file = ", deparse(object$source), ").")
      }
      stop(schema_error(paste0(compiled$message, hint), "tarnwick_schema_parse_error"))
    },
    "bad reference" = stop(schema_error(compiled$message, "tarnwick_schema_ref_error")),
    "bad refs" = stop(refs_error(compiled$refs_fault)),
    "faulty" = stop(schema_faults_error(schema_faults(compiled$faults))),
    "no such schema" = stop(schema_error(compiled$message, "tarnwick_schema_ref_error"))
  )
  object$pointer <- compiled$pointer
  object$counts <- c(objects = compiled$objects, references = compiled$references,
                     definitions = compiled$definitions)
  object$draft <- compiled$notices$draft
  object$notices <- as_notice_frame(compiled$notices)
  compiled$notices <- object$notices
  compiled
}

# The external pointer of a compiled schema, compiling it again when it was
# lost on the way (readRDS(), another R process).
schema_pointer <- function(schema) {
  if (inherits(schema, "tarnwick_schema")) {
    if (is.null(schema$pointer) || pointer_is_null(schema$pointer)) compile_into(schema)
    return(schema$pointer)
  }
  if (is_one_string(schema)) return(schema_pointer(tarnwick_schema(schema)))
  stop(argument_error("'schema' must be a tarnwick_schema from tarnwick_schema() or one string holding a schema", "schema"))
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
  refs <- x$refs$texts
  if (length(refs) > 0) {
    cat("  refs: ", length(refs), if (length(refs) == 1) " document" else " documents", " handed over\n", sep = "")
  }
  print_notices(x$notices)
  invisible(x)
}
