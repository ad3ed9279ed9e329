# The batch workload of make bench (started by bench/batch/run.sh): many
# documents against one compiled schema, side by side in one run:
#   - 100,000 documents of about 350 bytes, 40-property schema, and 2,000
#     documents of about 2 KB, 200-definition schema: validate_json() from R
#     on one thread and on all cores, the engine's compiled-once C++ loop, and
#     ajv's compiled validator on Node.js (JSON.parse + validate per document);
#   - validate_ndjson() on a 1 GB NDJSON file at 1, 2, 4, 8 and all threads,
#     and its peak memory above the R baseline (in a fresh R process);
#   - the result data frame of 1,000,000 documents;
#   - how long an interrupt takes to stop a validation on all threads.
# Raw numbers go to bench/batch/results.csv, the plot to
# bench/batch/scaling.png, and a section of its own into bench/RESULTS.md.
env <- function(name) Sys.getenv(name)
.libPaths(c(strsplit(env("BENCH_R_LIBS"), ":")[[1]], .libPaths()))
suppressPackageStartupMessages(library(tarnwick))
data <- env("BATCH_DATA")
driver <- env("BATCH_DRIVER")
node_modules <- env("BENCH_NODE_MODULES")
out_dir <- env("BATCH_OUT")
reps <- as.integer(if (nzchar(env("REPS"))) env("REPS") else 5)
cores <- parallel::detectCores()
rows <- list()
record <- function(workload, contender, threads, seconds, units, unit_name) {
  rows[[length(rows) + 1]] <<- data.frame(workload = workload, contender = contender, threads = threads,
                                          seconds = seconds, units = units, unit = unit_name)
  cat(sprintf("  %-10s %-34s %3d threads  %9.4f s\n", workload, contender, threads, seconds))
}
field <- function(line, name) as.numeric(sub(paste0(".*", name, "=([0-9.]+).*"), "\\1", line))
best_of <- function(n, expr) {
  e <- substitute(expr)
  frame <- parent.frame()
  min(vapply(seq_len(n), function(i) system.time(eval(e, frame))[["elapsed"]], 0))
}

cat("== many documents, one compiled schema\n")
# The contenders take turns, pass by pass, so that a change in the load of
# the machine reaches all of them alike; each keeps its fastest pass.
for (w in c("props40", "defs200")) {
  schema_file <- file.path(data, paste0(w, ".schema.json"))
  docs_file <- file.path(data, paste0(w, ".ndjson"))
  docs <- readLines(docs_file)
  schema <- tarnwick_schema(file = schema_file)
  n <- length(docs)
  passes <- if (w == "defs200") 3 * reps else reps
  have_ajv <- nzchar(node_modules) && dir.exists(node_modules)
  best <- c(cpp = Inf, ajv = Inf, one = Inf, all = Inf)
  for (p in seq_len(passes)) {
    cpp <- system2(driver, c(schema_file, docs_file, 1), stdout = TRUE)
    best[["cpp"]] <- min(best[["cpp"]], field(cpp, "seconds"))
    if (have_ajv) {
      # Two passes per process: the first one warms the JIT up.
      ajv <- system2("node", c(file.path(env("BENCH_SCRIPTS"), "batch", "ajv.js"), schema_file, docs_file, 2),
                     stdout = TRUE, env = paste0("NODE_PATH=", node_modules))
      best[["ajv"]] <- min(best[["ajv"]], field(ajv, "seconds"))
      stopifnot(field(ajv, "valid") == field(cpp, "valid"))
    }
    best[["one"]] <- min(best[["one"]], best_of(1, validate_json(docs, schema, threads = 1)))
    best[["all"]] <- min(best[["all"]], best_of(1, validate_json(docs, schema, threads = cores)))
  }
  record(w, "C++ engine, compiled once", 1, best[["cpp"]], n, "documents")
  if (have_ajv) record(w, "ajv (Node.js), compiled once", 1, best[["ajv"]], n, "documents")
  record(w, "tarnwick validate_json (R)", 1, best[["one"]], n, "documents")
  record(w, "tarnwick validate_json (R)", cores, best[["all"]], n, "documents")
  stopifnot(sum(json_is_valid(docs, schema, threads = 2)) == field(cpp, "valid"))
}

cat("== validate_ndjson on the big file\n")
big <- file.path(data, "big.ndjson")
big_mb <- file.size(big) / 1e6
props <- tarnwick_schema(file = file.path(data, "props40.schema.json"))
for (t in unique(c(1, 2, 4, 8, cores))) {
  s <- best_of(if (t == 1) 1 else 2, validate_ndjson(big, props, threads = t))
  record("ndjson", "tarnwick validate_ndjson (R)", t, s, big_mb, "MB")
}

# Runs `lines` in a fresh R process that has the package and the 40-property
# schema loaded; returns what it prints.
fresh_r <- function(lines) {
  probe <- tempfile(fileext = ".R")
  writeLines(c(
    sprintf(".libPaths(%s)", paste(deparse(.libPaths()), collapse = "")),
    "suppressPackageStartupMessages(library(tarnwick))",
    sprintf("schema <- tarnwick_schema(file = %s)", deparse(file.path(data, "props40.schema.json"))),
    lines), probe)
  system2(file.path(R.home("bin"), "Rscript"), probe, stdout = TRUE)
}

cat("== peak memory of validate_ndjson (fresh R process)\n")
mem <- fresh_r(c(
  "status <- function(key) as.numeric(sub('[^0-9]*([0-9]+).*', '\\\\1', grep(key, readLines('/proc/self/status'), value = TRUE))) / 1024",
  "invisible(gc())",
  "base <- status('^VmRSS')",
  "writeLines('5', '/proc/self/clear_refs')",
  sprintf("r <- validate_ndjson(%s, schema, threads = %d)", deparse(big), cores),
  "cat(base, status('^VmHWM'), nrow(r), '\\n')"))
mem <- as.numeric(strsplit(trimws(mem), " +")[[1]])
record("ndjson-memory", "baseline RSS (MB)", cores, mem[[1]], NA, "MB")
record("ndjson-memory", "peak RSS above baseline (MB)", cores, mem[[2]] - mem[[1]], NA, "MB")

cat("== the data frame of 1,000,000 documents\n")
million <- rep(c('{"id": 1}', '{"id": 2}', '{"id": "x"}', '{"id": 3', '{"id": 4}'), 2e5)
tiny <- tarnwick_schema('{"properties": {"id": {"type": "integer"}}}')
record("frame-1e6", "validate_json, whole call", cores, best_of(reps, validate_json(million, tiny, threads = cores)),
       1e6, "documents")
ones <- rep("1", 1e6)
record("frame-1e6", "validate_json, all valid, whole call", cores, best_of(reps, validate_json(ones, tiny, threads = cores)),
       1e6, "documents")

cat("== interrupt latency (fresh R process, all threads)\n")
latency <- as.numeric(fresh_r(c(
  "system(sprintf('(sleep 1; kill -INT %d) >/dev/null 2>&1 &', Sys.getpid()))",
  "start <- Sys.time()",
  sprintf("invisible(tryCatch(for (i in 1:100) validate_ndjson(%s, schema, threads = %d), interrupt = function(e) NULL))", deparse(big), cores),
  "cat(as.numeric(Sys.time() - start, units = 'secs') - 1, '\\n')")))
record("interrupt", "seconds from SIGINT to the prompt", cores, latency, NA, "s")

results <- do.call(rbind, rows)
results$load <- env("BENCH_LOAD_START")
utils::write.csv(results, file.path(out_dir, "results.csv"), row.names = FALSE)

# --- the plot ---------------------------------------------------------------
nd <- results[results$workload == "ndjson", ]
nd$rate <- nd$units / nd$seconds
grDevices::png(file.path(out_dir, "scaling.png"), width = 700, height = 480)
plot(nd$threads, nd$rate, type = "b", pch = 19, log = "xy", xlab = "threads", ylab = "MB/s",
     main = sprintf("validate_ndjson on a %.0f MB file", big_mb), xaxt = "n")
axis(1, at = nd$threads)
lines(nd$threads, nd$rate[[1]] * nd$threads, lty = 2, col = "grey40")
legend("topleft", c("measured", "linear in threads"), lty = c(1, 2), pch = c(19, NA), col = c("black", "grey40"))
invisible(grDevices::dev.off())

# --- the section of bench/RESULTS.md ----------------------------------------
get <- function(w, contender, threads = NULL) {
  r <- results[results$workload == w & results$contender == contender, ]
  if (!is.null(threads)) r <- r[r$threads == threads, ]
  if (nrow(r) == 0) NA else r$seconds[[1]]
}
fmt <- function(x, digits = 3) formatC(x, digits = digits, format = "fg", big.mark = ",")
section <- c("<!-- batch workload: begin -->", "## Batch interface: many documents, one compiled schema", "",
  sprintf("Written by bench/batch/run.R (raw numbers: bench/batch/results.csv). %d cores; load average at the start: %s (the machine is shared). Contenders take turns; the fastest of %d passes (%d for the 200-definition schema) counts.",
          cores, env("BENCH_LOAD_START"), reps, 3 * reps), "",
  "| workload | C++ engine, compiled once, 1 thread (µs/doc) | ajv, compiled once (µs/doc) | validate_json, 1 thread (µs/doc) | validate_json, all cores (µs/doc) | 1 thread / C++ loop | ajv / 1 thread | ajv / all cores |",
  "|---|---|---|---|---|---|---|---|")
for (w in c("props40", "defs200")) {
  n <- results$units[results$workload == w][[1]]
  cpp <- get(w, "C++ engine, compiled once") / n * 1e6
  ajv <- get(w, "ajv (Node.js), compiled once") / n * 1e6
  one <- get(w, "tarnwick validate_json (R)", 1) / n * 1e6
  all <- get(w, "tarnwick validate_json (R)", cores) / n * 1e6
  label <- if (w == "props40") "100,000 docs of ~350 B, 40-property schema" else "2,000 docs of ~2 KB, 200-definition schema"
  section <- c(section, sprintf("| %s | %s | %s | %s | %s | %.2fx | %.2fx | %.2fx |", label, fmt(cpp), fmt(ajv), fmt(one),
                                fmt(all), one / cpp, ajv / one, ajv / all))
}
section <- c(section, "", sprintf("validate_ndjson on a %.0f MB NDJSON file (targets: 8x the single-thread rate on all cores; peak memory under 64 MB above the R baseline):", big_mb), "",
             "| threads | seconds | MB/s | speed-up |", "|---|---|---|---|")
for (i in seq_len(nrow(nd))) {
  section <- c(section, sprintf("| %d | %s | %s | %.2fx |", nd$threads[[i]], fmt(nd$seconds[[i]]), fmt(nd$rate[[i]]),
                                nd$rate[[i]] / nd$rate[[1]]))
}
section <- c(section, "",
  sprintf("Peak RSS during validate_ndjson on %d threads: %s MB above a baseline of %s MB (fresh R process, peak reset before the call).",
          cores, fmt(get("ndjson-memory", "peak RSS above baseline (MB)")), fmt(get("ndjson-memory", "baseline RSS (MB)"))),
  sprintf("The whole validate_json() call on 1,000,000 small documents (20%% not well-formed, 20%% invalid), data frame included: %s s; all valid: %s s (target for the frame: under 0.5 s).",
          fmt(get("frame-1e6", "validate_json, whole call")), fmt(get("frame-1e6", "validate_json, all valid, whole call"))),
  sprintf("An interrupt (SIGINT) during validate_ndjson on %d threads returns to the prompt after %s s (target: 0.5 s).",
          cores, fmt(get("interrupt", "seconds from SIGINT to the prompt"))),
  "", "![validate_ndjson scaling](batch/scaling.png)", "<!-- batch workload: end -->")
results_md <- file.path(env("BENCH_ROOT"), "bench", "RESULTS.md")
if (nzchar(env("BATCH_RESULTS_MD"))) results_md <- env("BATCH_RESULTS_MD")
old <- if (file.exists(results_md)) readLines(results_md) else character(0)
begin <- grep("<!-- batch workload: begin -->", old, fixed = TRUE)
end <- grep("<!-- batch workload: end -->", old, fixed = TRUE)
new <- if (length(begin) == 1 && length(end) == 1) c(old[seq_len(begin - 1)], section, old[-seq_len(end)]) else c(old, "", section)
writeLines(new, results_md)
cat(section, sep = "\n")
