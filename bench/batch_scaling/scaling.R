# validate_json() on 1,000,000 texts, one thread against 15: the rate on 15
# threads over the rate on one, and the fixed cost of a document (texts "1"
# against the schema {}), through validate_json() and through the bare
# .Call. Usage:
#   Rscript bench/batch_scaling/scaling.R DATA ROUNDS LIB [LIB...]
# DATA: the folder of small-a.ndjson and small-a.schema.json
# (.build/engine-targets/data-full after bench/engine_targets.sh). Each LIB
# is a library holding an installed tarnwick; every round times each
# library in a process of its own, alternating 1 and 15 threads, after gc().
# Prints one line per library, thread count and workload: the median
# seconds of the rounds, the fastest and the slowest.
args <- commandArgs(TRUE)
if (length(args) < 3) stop("usage: scaling.R DATA ROUNDS LIB [LIB...]")
data <- args[1]
rounds <- as.integer(args[2])
libs <- args[-(1:2)]

one_round <- function(lib) {
  script <- tempfile(fileext = ".R")
  writeLines(c(
    sprintf('library(tarnwick, lib.loc = "%s")', lib),
    sprintf('texts <- readLines(file.path("%s", "small-a.ndjson"))', data),
    sprintf('schema <- tarnwick_schema(file = file.path("%s", "small-a.schema.json"))', data),
    'stopifnot(length(texts) == 1e6)',
    'ones <- rep("1", 1e6); empty <- tarnwick_schema("{}"); pointer <- tarnwick:::schema_pointer(empty)',
    'time <- function(e) { e <- substitute(e); gc(); system.time(eval(e))[["elapsed"]] }',
    'out <- NULL',
    'for (threads in c(1, 15)) out <- rbind(out,',
    '  data.frame(threads = threads, what = "set a, validate_json", s = time(validate_json(texts, schema, threads = threads))),',
    '  data.frame(threads = threads, what = "\\"1\\", validate_json", s = time(validate_json(ones, empty, threads = threads))),',
    '  data.frame(threads = threads, what = "\\"1\\", .Call", s = time(.Call("tarnwick_validate_many", pointer, ones, NULL, FALSE, threads, NULL, FALSE, PACKAGE = "tarnwick"))))',
    'write.csv(out, stdout(), row.names = FALSE)'), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE)
  unlink(script)
  cbind(lib = lib, read.csv(text = out))
}

all <- NULL
for (r in seq_len(rounds)) for (lib in libs) all <- rbind(all, one_round(lib))
summary <- aggregate(s ~ lib + threads + what, all, function(s) c(median = median(s), min = min(s), max = max(s)))
summary <- summary[order(summary$lib, summary$what, summary$threads), ]
for (i in seq_len(nrow(summary))) {
  s <- summary$s[i, ]
  cat(sprintf("%s | %2d threads | %-22s | %.3f s (%.3f-%.3f)\n", summary$lib[i], summary$threads[i],
              summary$what[i], s[["median"]], s[["min"]], s[["max"]]))
}
for (lib in libs) {
  a <- summary[summary$lib == lib & summary$what == "set a, validate_json", ]
  cat(sprintf("%s: set a, 15 threads against one: %.2fx\n", lib, a$s[a$threads == 1, "median"] / a$s[a$threads == 15, "median"]))
}
