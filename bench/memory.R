# Peak memory of one validation in a fresh R process.
#
#   Rscript memory.R file DOC_FILE SCHEMA_FILE   validate_jsonfile_with_schemafile
#   Rscript memory.R text DOC_FILE SCHEMA_FILE   validate_json_with_schema on the
#                                                file's content, read first
#
# Prints, in kB from /proc/self/status:
#   rss_before  resident memory just before the call (package loaded, text read)
#   hwm_load    peak resident memory up to that point
#   hwm_call    peak resident memory during the call alone (the peak is reset
#               just before it, through /proc/self/clear_refs)
#   hwm         peak of the whole process
# and the call's status code.
libs <- strsplit(Sys.getenv("BENCH_R_LIBS"), ":", fixed = TRUE)[[1]]
.libPaths(c(libs[nzchar(libs)], .libPaths()))
suppressPackageStartupMessages(library(tarnwick))

args <- commandArgs(trailingOnly = TRUE)
mode <- args[1]
doc_path <- args[2]
schema_path <- args[3]

status_kb <- function(field) {
  line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(gsub("[^0-9]", "", line))
}
reset_peak <- function() {
  ok <- tryCatch({ cat("5\n", file = "/proc/self/clear_refs"); TRUE }, error = function(e) FALSE)
  ok
}

# Warm up: the first call loads what the package needs from Rcpp.
invisible(validate_json_with_schema("{}", "{}"))
schema_text <- readChar(schema_path, file.size(schema_path), useBytes = TRUE)
text <- if (mode == "text") readChar(doc_path, file.size(doc_path), useBytes = TRUE) else NULL
invisible(gc())
hwm_load <- status_kb("VmHWM")
rss_before <- status_kb("VmRSS")
can_reset <- reset_peak()
code <- if (mode == "text") {
  validate_json_with_schema(text, schema_text)$value
} else {
  validate_jsonfile_with_schemafile(doc_path, schema_path)$value
}
hwm_call <- status_kb("VmHWM")
hwm <- if (can_reset) max(hwm_load, hwm_call) else hwm_call
cat(sprintf("rss_before=%.0f hwm_load=%.0f hwm_call=%.0f hwm=%.0f reset=%d code=%d\n",
            rss_before, hwm_load, if (can_reset) hwm_call else NA, hwm, as.integer(can_reset),
            as.integer(code)))
