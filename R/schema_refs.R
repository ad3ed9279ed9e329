# The other schema documents a schema refers to (tarnwick_schema(refs =)),
# and the faults that tarnwick_schema(check = TRUE) finds: the arguments read,
# the errors composed. The documents are parsed, named and checked in C++
# (src/batch/schema_documents.cpp); the texts of the errors are written here.

# The documents as the compiler takes them: `uris` (NA where a document is
# known by its own "$id") and `texts` (strings or raw vectors).
read_refs <- function(refs, refs_file) {
  if (!is_flag(refs_file)) stop(argument_error("'refs_file' must be TRUE or FALSE", "refs_file"))
  if (is.null(refs)) return(list(uris = character(), texts = list()))
  if (!(is.character(refs) || is.list(refs))) {
    stop(argument_error(paste0("'refs' must be a named character vector or list of schema ",
                               if (refs_file) "files" else "texts", ", named by the URIs that references use"),
                        "refs"))
  }
  uris <- names(refs)
  if (is.null(uris)) uris <- rep(NA_character_, length(refs))
  uris[!is.na(uris) & !nzchar(uris)] <- NA_character_
  texts <- vector("list", length(refs))
  for (i in seq_along(refs)) {
    value <- refs[[i]]
    if (!is_one_string(value)) {
      stop(argument_error(paste0("'refs' entry ", i, entry_name(uris[i]), " must be one string, ",
                                 if (refs_file) "the path of a schema file" else "a schema as JSON text"), "refs"))
    }
    texts[[i]] <- if (refs_file) read_schema_file(value) else enc2utf8(value)
  }
  list(uris = enc2utf8(uris), texts = texts)
}

entry_name <- function(uri) if (is.na(uri)) "" else paste0(" (", encodeString(uri, quote = '"'), ")")

# Why the documents handed over cannot be used, as an argument error.
refs_error <- function(fault) {
  i <- fault$entry
  uri <- encodeString(fault$uri, quote = '"')
  message <- switch(fault$kind,
    "not well-formed" = paste0("'refs' entry ", i, entry_name(if (nzchar(fault$uri)) fault$uri else NA),
                               " is not well-formed JSON: ", fault$reason, " (offset ", fault$offset, ")"),
    "no uri" = paste0("'refs' entry ", i, " has no name and its root has no \"$id\": name it by the absolute URI ",
                      "that references use"),
    "not absolute" = paste0("'refs' entry ", i, " is known by ", uri, ", which is not an absolute URI ",
                            "(such as \"https://example.com/schemas/address.json\")"),
    "duplicate" = paste0("'refs' entries ", i, " and ", fault$other, " are both ", uri))
  argument_error(message, "refs")
}

# The faults of a check against the meta-schemas, as a data frame: the
# document (NA for the schema itself, else the URI of a document of `refs`),
# the pointer of the fault in it, the keyword there, and the keyword and
# schema of the meta-schema that refused it.
schema_faults <- function(found) {
  tokens <- strsplit(found$pointer, "/", fixed = TRUE)
  at <- vapply(tokens, function(t) if (length(t) > 1) utils::URLdecode(t[length(t)]) else NA_character_, "")
  at <- gsub("~1", "/", gsub("~0", "~", at, fixed = TRUE), fixed = TRUE)
  data.frame(document = found$document, pointer = found$pointer, keyword = at,
             meta_keyword = found$keyword, meta_pointer = found$meta_pointer, stringsAsFactors = FALSE)
}

# One error for every fault found (one today: the check stops at the first).
schema_faults_error <- function(faults) {
  where <- ifelse(is.na(faults$document), "", paste0(faults$document, " "))
  keyword <- ifelse(is.na(faults$keyword), "", paste0(" (", encodeString(faults$keyword, quote = '"'), ")"))
  lines <- paste0("  ", where, faults$pointer, keyword, ": fails \"", faults$meta_keyword, "\" of ",
                  faults$meta_pointer)
  head <- if (nrow(faults) == 1) "The schema does not match its meta-schema:"
          else paste0("The schema does not match its meta-schema in ", nrow(faults), " places:")
  condition <- schema_error(paste(c(head, lines), collapse = "\n"), "tarnwick_schema_invalid")
  condition$faults <- faults
  condition
}
