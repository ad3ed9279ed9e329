# tarnwick_schema() (json_schema() in revisions before the rename) on the
# schemas of bench/pattern_speed.sh, with the package
# installed in LIB: the median of REPS timings, each of as many calls as take
# about 100 ms (5 at least), in ms per call, one line per schema.
#
#   Rscript compile.R LIB REPS LABEL SCHEMA...
args <- commandArgs(trailingOnly = TRUE)
.libPaths(c(args[1], .libPaths()))
suppressPackageStartupMessages(library(tarnwick))
compile <- if (exists("tarnwick_schema", asNamespace("tarnwick"))) tarnwick::tarnwick_schema else tarnwick::json_schema
reps <- as.integer(args[2])
label <- args[3]
seconds <- function(calls, text) {
  t0 <- proc.time()[["elapsed"]]
  for (k in seq_len(calls)) invisible(compile(text))
  proc.time()[["elapsed"]] - t0
}
for (file in args[-(1:3)]) {
  text <- paste(readLines(file, warn = FALSE), collapse = "\n")
  calls <- max(5, ceiling(0.1 / max(seconds(5, text) / 5, 1e-4)))
  times <- vapply(seq_len(reps), function(i) seconds(calls, text) / calls, numeric(1))
  cat(sprintf("%s,%s,%.3f\n", label, basename(file), 1000 * stats::median(times)))
}
