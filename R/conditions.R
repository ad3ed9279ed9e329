# The conditions of the batch interface, each with a class to match on (see
# ?tarnwick_conditions): an argument that is wrong, a file that cannot be
# read, and the schema faults of schema.R.

argument_error <- function(message, argument) {
  structure(class = c("tarnwick_argument_error", "error", "condition"),
            list(message = message, call = NULL, argument = argument))
}

file_error <- function(message, path) {
  structure(class = c("tarnwick_file_error", "error", "condition"),
            list(message = message, call = NULL, path = path))
}

schema_error <- function(message, class) {
  structure(class = c(class, "tarnwick_schema_error", "error", "condition"),
            list(message = message, call = NULL))
}

# Whether a text that is not well-formed JSON is rather a file path: one line
# that does not begin as an object, array, string or number does, and that
# names a file or ends as the name of a JSON, NDJSON or gzip file does.
looks_like_path <- function(text) {
  first <- substr(sub("^[[:space:]]+", "", text), 1, 1)
  !is.na(text) & nchar(text, type = "bytes") < 4096 & !grepl("[\n{}]", text) &
    !(first %in% c("{", "[", "\"", "-", 0:9)) &
    (file.exists(path.expand(text)) | grepl("\\.(json|ndjson|jsonl|gz)$", text, ignore.case = TRUE))
}

# Whether a path given where a file was expected is rather a JSON text.
looks_like_json <- function(path) {
  !is.na(path) & grepl("^[[:space:]]*[{[]", path) & !file.exists(path.expand(path))
}
