# Runs the package's R tests with its validation functions traced and writes
# every (schema, document) pair they validate into a directory, one file per
# pair (schema bytes, a NUL, document bytes), the form of the fuzz corpus, for
# tests/engine/compare_engines; pairs of a schema compiled at a "ref" other
# than "#" go to OUT_DIR/rooted with the ref first.
#   Rscript tests/engine/record_r_cases.R OUT_DIR
args <- commandArgs(trailingOnly = TRUE)
out <- args[[1]]
dir.create(out, recursive = TRUE, showWarnings = FALSE)
out <- normalizePath(out)  # the tests run in tests/testthat
.libPaths(c(normalizePath(".lib"), .libPaths()))
suppressPackageStartupMessages(library(testthat))
library(tarnwick)

recorder <- new.env()
recorder$count <- 0L
as_bytes <- function(x) if (is.raw(x)) x else charToRaw(enc2utf8(x))
file_bytes <- function(path) {
  path <- path.expand(path)
  if (!is.character(path) || length(path) != 1 || !file.exists(path) || dir.exists(path)) return(NULL)
  readBin(path, "raw", n = file.info(path)$size)
}
# A schema rooted at `ref` other than "#" goes to OUT_DIR/rooted, as ref, NUL,
# schema, NUL, document.
record <- function(schema, document, ref = "#") {
  if (is.null(schema) || is.null(document)) return(invisible())
  recorder$count <- recorder$count + 1L
  name <- sprintf("r%06d", recorder$count)
  if (identical(ref, "#")) {
    writeBin(c(as_bytes(schema), as.raw(0), as_bytes(document)), file.path(out, name))
  } else {
    dir.create(file.path(out, "rooted"), showWarnings = FALSE)
    writeBin(c(as_bytes(ref), as.raw(0), as_bytes(schema), as.raw(0), as_bytes(document)), file.path(out, "rooted", name))
  }
}
one <- function(x) is.character(x) && length(x) == 1 && !is.na(x)
assign("tarnwick_record", list(
  text = function(json, schema) if (one(json) && one(schema)) record(schema, json),
  schemafile = function(json, schemafile) if (one(json) && one(schemafile)) record(file_bytes(schemafile), json),
  jsonfile = function(jsonfile, schema) if (one(jsonfile) && one(schema)) record(schema, file_bytes(jsonfile)),
  files = function(jsonfile, schemafile) if (one(jsonfile) && one(schemafile)) record(file_bytes(schemafile), file_bytes(jsonfile)),
  many = function(json, schema, file) {
    if (!inherits(schema, "tarnwick_schema") || !one(schema$ref) || !is.character(json)) return(invisible())
    for (j in json) if (!is.na(j)) record(schema$source, if (isTRUE(file)) file_bytes(j) else j, schema$ref)
  },
  # Every schema compiled at a ref, with the document null: the compiler's
  # verdict on the ref itself is compared too.
  compile = function(schema, file, ref) {
    if (!one(ref) || identical(ref, "#")) return(invisible())
    source <- if (!missing(schema) && one(schema)) schema else if (!missing(file) && one(file)) file_bytes(file)
    record(source, "null", ref)
  },
  ndjson = function(file, schema) {
    if (!inherits(schema, "tarnwick_schema") || !one(schema$ref) || !one(file)) return(invisible())
    bytes <- file_bytes(file)
    if (is.null(bytes) || length(bytes) > 1e6) return(invisible())
    for (line in strsplit(rawToChar(bytes[bytes != as.raw(0)]), "\n", fixed = TRUE)[[1]]) record(schema$source, line, schema$ref)
  }), envir = globalenv())

# Each function is replaced, in the namespace and in the attached package, by
# one that records its arguments and then calls the original.
ns <- asNamespace("tarnwick")
recorders <- list(validate_json_with_schema = function(json, schema) tarnwick_record$text(json, schema),
                  validate_json_with_schemafile = function(json, schemafile) tarnwick_record$schemafile(json, schemafile),
                  validate_jsonfile_with_schema = function(jsonfile, schema) tarnwick_record$jsonfile(jsonfile, schema),
                  validate_jsonfile_with_schemafile = function(jsonfile, schemafile) tarnwick_record$files(jsonfile, schemafile),
                  validate_json = function(json, schema, file = FALSE, threads = NULL) tarnwick_record$many(json, schema, file),
                  validate_ndjson = function(file, schema, threads = NULL, all = FALSE) tarnwick_record$ndjson(file, schema),
                  json_schema = function(schema, file = NULL, ref = "#") tarnwick_record$compile(schema, file, ref))
wrap <- function(original, recorder) {
  force(original)
  force(recorder)
  wrapper <- function() {
    args <- mget(names(formals(original)), envir = environment())
    try(do.call(recorder, args[names(formals(recorder))]), silent = TRUE)
    do.call(original, args)
  }
  formals(wrapper) <- formals(original)
  wrapper
}
for (name in names(recorders)) {
  wrapped <- wrap(get(name, ns), recorders[[name]])
  for (env in list(ns, as.environment("package:tarnwick"))) {
    unlockBinding(name, env)
    assign(name, wrapped, envir = env)
    lockBinding(name, env)
  }
}

invisible(testthat::test_dir("tests/testthat", package = "tarnwick", load_package = "installed",
                             reporter = Sys.getenv("RECORD_REPORTER", "silent"), stop_on_failure = FALSE))
cat(recorder$count, "pairs written to", out, "\n")
