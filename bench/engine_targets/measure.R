# The R side of bench/engine_targets.sh, with the package installed in LIB.
# Every mode prints CSV lines "what,threads,seconds,units", one per timing.
#
#   Rscript measure.R LIB file SCHEMA_FILE DOC_FILE WARM_DOC
#       validate_jsonfile_with_schemafile() on DOC_FILE once, after one
#       untimed call on WARM_DOC; units: bytes of the document
#   Rscript measure.R LIB batch SCHEMA_FILE NDJSON_FILE THREADS REPS OPS
#       the schema compiled once (tarnwick_schema(), json_schema() before
#       the rename), the lines of the file read into R; then REPS timings of
#       each of OPS (comma-separated: json = validate_json() on the texts,
#       ndjson = validate_ndjson() on the file) on THREADS threads, after one
#       untimed call on the first 100 texts; units: documents. Stops unless
#       every document is valid.
args <- commandArgs(trailingOnly = TRUE)
.libPaths(c(args[1], .libPaths()))
suppressPackageStartupMessages(library(tarnwick))
mode <- args[2]
now <- function() as.numeric(Sys.time())
line <- function(what, threads, seconds, units) cat(sprintf("%s,%s,%.6f,%.0f\n", what, threads, seconds, units))

if (mode == "file") {
  schema_file <- args[3]
  doc <- args[4]
  r <- validate_jsonfile_with_schemafile(args[5], schema_file)
  if (r$value != 0) stop("the warm-up document is not valid: ", r$message)
  t0 <- now()
  r <- validate_jsonfile_with_schemafile(doc, schema_file)
  seconds <- now() - t0
  if (r$value != 0) stop(doc, " is not valid: ", r$message)
  line("file", 1, seconds, file.size(doc))
} else if (mode == "batch") {
  compile <- if (exists("tarnwick_schema", asNamespace("tarnwick"))) tarnwick::tarnwick_schema else tarnwick::json_schema
  schema <- compile(file = args[3])
  path <- args[4]
  threads <- as.numeric(args[5])
  reps <- as.integer(args[6])
  ops <- strsplit(args[7], ",")[[1]]
  texts <- readLines(path)
  n <- length(texts)
  # validate_json() gives a row per document, validate_ndjson() rows for the
  # lines that are not valid and the counts as attributes.
  check <- function(result, what) {
    valid <- if (what == "json") sum(result$valid) else attr(result, "valid_lines")
    if (!identical(as.numeric(valid), as.numeric(n))) stop(what, ": ", valid, " of ", n, " documents valid")
  }
  invisible(validate_json(texts[seq_len(min(n, 100))], schema, threads = threads))
  for (k in seq_len(reps)) {
    for (op in ops) {
      t0 <- now()
      result <- if (op == "json") validate_json(texts, schema, threads = threads) else validate_ndjson(path, schema, threads = threads)
      seconds <- now() - t0
      check(result, op)
      line(op, threads, seconds, n)
    }
  }
} else {
  stop("unknown mode ", mode)
}
