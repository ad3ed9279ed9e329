# The R contenders: tarnwick's operations and the CRAN package jsonvalidate.
#
#   Rscript driver.R CONTENDER MODE SCHEMA_FILE DOC_FILE [COUNT]
#
#   tarnwick text           validate_json_with_schema(document text, schema text)
#   tarnwick file           validate_jsonfile_with_schema(document path, schema text)
#   tarnwick schemafile     validate_jsonfile_with_schemafile(document path, schema path)
#   tarnwick loop           COUNT calls of validate_json_with_schema on the texts
#   jsonvalidate text       json_validate(document text, schema text, engine = "ajv")
#   jsonvalidate loop       COUNT such calls
#   jsonvalidate loop-compiled
#                           json_validator(schema, engine = "ajv") once, then
#                           COUNT validations (not the same work: for reference)
#
# Libraries come from BENCH_R_LIBS (tarnwick's .lib first). Reading the input
# files into R strings is not timed, nor a first call on tiny inputs. Prints "seconds=S code=C".
libs <- strsplit(Sys.getenv("BENCH_R_LIBS"), ":", fixed = TRUE)[[1]]
.libPaths(c(libs[nzchar(libs)], .libPaths()))

args <- commandArgs(trailingOnly = TRUE)
contender <- args[1]
mode <- args[2]
schema_path <- args[3]
doc_path <- args[4]
count <- if (length(args) > 4) as.integer(args[5]) else 1L

read_text <- function(path) readChar(path, file.size(path), useBytes = TRUE)
now <- function() as.numeric(Sys.time())

schema_text <- read_text(schema_path)
doc_text <- if (mode %in% c("text", "loop", "loop-compiled")) read_text(doc_path) else NULL
invisible(gc())
invisible(now() - now())

# Before timing, every contender makes one call on tiny inputs, so that what
# happens once per process (loading code, first use of the R boundary, the
# byte-code compiler) stays out of the figures.
code <- -1
if (contender == "tarnwick") {
  suppressPackageStartupMessages(library(tarnwick))
  invisible(validate_json_with_schema("{}", "{}"))
  invisible(validate_jsonfile_with_schema(schema_path, "{}"))
  start <- now()
  if (mode == "text") {
    code <- validate_json_with_schema(doc_text, schema_text)$value
  } else if (mode == "file") {
    code <- validate_jsonfile_with_schema(doc_path, schema_text)$value
  } else if (mode == "schemafile") {
    code <- validate_jsonfile_with_schemafile(doc_path, schema_path)$value
  } else if (mode == "loop") {
    for (i in seq_len(count)) code <- validate_json_with_schema(doc_text, schema_text)$value
  } else {
    stop("unknown mode ", mode)
  }
  seconds <- now() - start
} else if (contender == "jsonvalidate") {
  suppressPackageStartupMessages(library(jsonvalidate))
  as_code <- function(ok) if (isTRUE(ok)) 0 else 200
  invisible(as_code(json_validate("{}", "{}", engine = "ajv")))
  start <- now()
  if (mode == "text") {
    code <- as_code(json_validate(doc_text, schema_text, engine = "ajv"))
  } else if (mode == "loop") {
    for (i in seq_len(count)) code <- as_code(json_validate(doc_text, schema_text, engine = "ajv"))
  } else if (mode == "loop-compiled") {
    check <- json_validator(schema_text, engine = "ajv")
    for (i in seq_len(count)) code <- as_code(check(doc_text))
  } else {
    stop("unknown mode ", mode)
  }
  seconds <- now() - start
} else {
  stop("unknown contender ", contender)
}
cat(sprintf("seconds=%.9f code=%d\n", seconds, as.integer(code)))
