# json_schema() on the schemas of bench/pattern_speed.sh, with the package
# installed in LIB: the median of REPS timings of 5 calls each, in ms per
# call, one line per schema.
#
#   Rscript compile.R LIB REPS LABEL SCHEMA...
args <- commandArgs(trailingOnly = TRUE)
.libPaths(c(args[1], .libPaths()))
suppressPackageStartupMessages(library(tarnwick))
reps <- as.integer(args[2])
label <- args[3]
for (file in args[-(1:3)]) {
  text <- paste(readLines(file, warn = FALSE), collapse = "\n")
  invisible(json_schema(text))
  times <- vapply(seq_len(reps), function(i) {
    t0 <- proc.time()[["elapsed"]]
    for (k in 1:5) invisible(json_schema(text))
    (proc.time()[["elapsed"]] - t0) / 5
  }, numeric(1))
  cat(sprintf("%s,%s,%.3f\n", label, basename(file), 1000 * stats::median(times)))
}
