# json_errors() against validate_ndjson()'s sibling validate_json() on valid
# records: the cost of the all-errors mode where there is nothing to report.
#
#   Rscript bench/errors.R [records] [reps]        wall time, one thread, medians
#   Rscript bench/errors.R [records] 1 <mode>      one pass of one mode (validate,
#                                                  errors or none), for perf stat
#
# bench/errors.sh runs both and writes the section "All errors" of
# bench/RESULTS.md.
args <- commandArgs(TRUE)
n <- if (length(args) >= 1) as.integer(args[[1]]) else 50000L
reps <- if (length(args) >= 2) as.integer(args[[2]]) else 7L
mode <- if (length(args) >= 3) args[[3]] else "time"
lib <- Sys.getenv("TARNWICK_LIB", ".lib")
.libPaths(c(lib, .libPaths()))
suppressPackageStartupMessages(library(tarnwick))

# The records schema's "items": the schema of one record.
schema <- suppressWarnings(tarnwick_schema(file = "bench/schemas/records.schema.json", ref = "#/items"))

set.seed(1)
first <- c("Ada", "Bob", "Cy", "Dee", "Eve")
record <- function(i) {
  sprintf(paste0('{"id": %d, "name": "%s Smith", "email": "user%d@example.com", "status": "active", ',
                 '"score": %.2f, "ratio": %.3f, "active": true, "address": {"street": "%d Main St", ',
                 '"city": "Springfield", "zip": "%05d", "country": "US"}, "tags": ["a%d", "b"], ',
                 '"readings": [%d, %d, %d]}'),
          i, first[i %% 5 + 1], i, (i * 7) %% 100, (i %% 997) / 1000, i, i %% 100000, i, i %% 1000, (i * 3) %% 1000,
          (i * 7) %% 1000)
}
docs <- vapply(seq_len(n), record, "")
stopifnot(all(json_is_valid(docs[1:100], schema, threads = 1)))

if (mode != "time") {
  for (r in seq_len(reps)) {
    if (mode == "validate") invisible(validate_json(docs, schema, threads = 1))
    if (mode == "errors") invisible(json_errors(docs, schema, threads = 1))
  }
  quit(status = 0)
}

times <- list(validate_json = numeric(), json_errors = numeric())
for (r in seq_len(reps)) {
  times$validate_json <- c(times$validate_json, system.time(validate_json(docs, schema, threads = 1))[["elapsed"]])
  times$json_errors <- c(times$json_errors, system.time(json_errors(docs, schema, threads = 1))[["elapsed"]])
}
med <- vapply(times, stats::median, 0)
cat(sprintf("records=%d bytes=%.0f reps=%d validate_json=%.4f json_errors=%.4f ratio=%.3f\n", n,
            mean(nchar(docs)), reps, med[["validate_json"]], med[["json_errors"]],
            med[["json_errors"]] / med[["validate_json"]]))
