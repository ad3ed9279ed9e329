# Shared fixtures for the tests.

# Writes `text` (bytes, no newline added) into a new temporary file.
fixture_file <- function(text, fileext = ".json", name = NULL) {
  path <- if (is.null(name)) tempfile(fileext = fileext) else file.path(tempdir(), name)
  con <- file(path, "wb")
  writeBin(charToRaw(text), con)
  close(con)
  path
}

# A path that passes the file status query but that fopen() refuses even for
# root: a UNIX-domain socket. Falls back to a file without read permission for
# an unprivileged user. NULL when neither can be made here.
unopenable_path <- function() {
  path <- tempfile(fileext = ".sock")
  python <- Sys.which(c("/usr/bin/python3", "python3"))
  python <- python[nzchar(python)]
  if (length(python) > 0) {
    code <- sprintf("import socket; s = socket.socket(socket.AF_UNIX); s.bind(%s)",
                    encodeString(path, quote = "'"))
    system2(python[[1]], c("-c", shQuote(code)), stdout = FALSE, stderr = FALSE)
    if (file.exists(path) && inherits(try(suppressWarnings(readLines(path, 1)), silent = TRUE), "try-error")) {
      return(path)
    }
  }
  path <- fixture_file("{}")
  Sys.chmod(path, "000")
  if (inherits(try(suppressWarnings(readLines(path, 1)), silent = TRUE), "try-error")) return(path)
  NULL
}

# The condition raised by `expr`, or NULL when nothing was raised.
raised <- function(expr) tryCatch({ expr; NULL }, error = function(e) e)

open_descriptors <- function() length(list.files("/proc/self/fd"))

schema_parse_msg <- function(source, offset, text) {
  paste0("Schema file '", source, "' is not well-formed JSON\n Error(offset ", offset, "):", text)
}
reader_parse_msg <- function(offset, text) {
  paste0("JSON Input is not well-formed JSON. Error(offset ", offset, "): ", text)
}
invalid_msg <- function(schema_point, keyword, document_point) {
  paste0("Invalid schema point: ", schema_point, "Invalid keyword: ", keyword,
         " Invalid document point: ", document_point)
}

# The batch functions use every core by default; tests use at most two.
options(tarnwick.threads = 2)

# A schema with a property, a definition reached by reference, and a pattern.
batch_schema_text <- '{
  "type": "object",
  "required": ["id"],
  "properties": {
    "id": {"$ref": "#/definitions/Id"},
    "name": {"type": "string", "pattern": "^[a-z]+$"}
  },
  "definitions": {
    "Id": {"type": "integer", "minimum": 1},
    "Order": {"type": "object", "properties": {"id": {"$ref": "#/definitions/Id"}}, "required": ["total"]}
  }
}'

# Writes lines (with a final line feed) into a new temporary file, gzip-compressed when asked.
lines_file <- function(lines, gzip = FALSE, fileext = if (gzip) ".ndjson.gz" else ".ndjson") {
  path <- tempfile(fileext = fileext)
  con <- if (gzip) gzfile(path, "wb") else file(path, "wb")
  writeBin(charToRaw(paste0(paste(lines, collapse = "\n"), "\n")), con)
  close(con)
  path
}

# The columns of validate_json() that the single-document functions also give.
single_verdict <- function(json, schema_text) {
  r <- validate_json_with_schema(json, schema_text)
  list(code = as.integer(r$value), message = r$message)
}

# The documents of the JSON-Schema-Test-Suite's remotes/, as refs: a named
# character vector, each under the URI the suite serves it at
# (http://localhost:1234/...). fixtures/json-schema-test-suite/cases.py
# writes remotes.tsv.
suite_remotes <- function() {
  remotes <- utils::read.delim(test_path("fixtures", "json-schema-test-suite", "remotes.tsv"), quote = "",
                               encoding = "UTF-8", stringsAsFactors = FALSE, colClasses = "character")
  stats::setNames(remotes$schema, remotes$uri)
}
