# Runs every workload against every contender, alternating them, and writes
# RESULTS.md, results.csv and throughput.png. Started by bench/run.sh, which
# prepares the contenders, the drivers and the data and exports BENCH_*.
#
# Every measurement is one child process; the child times only the work
# itself (parse, compile, validate), never its own start-up or the reading of
# its input files into memory (except for the file operations, whose reading
# is part of the work). Each repetition runs all workloads, and within each
# workload the contenders in a rotated order, so that a burst of load from
# elsewhere on the machine is spread over all of them; tables show medians.

env <- function(name, default = "") {
  value <- Sys.getenv(name)
  if (nzchar(value)) value else default
}
root <- env("BENCH_ROOT", getwd())
bin <- env("BENCH_BIN", file.path(root, ".build/bench-bin"))
data <- env("BENCH_DATA", file.path(root, ".build/bench-data"))
quick <- env("BENCH_QUICK", "0") == "1"
sizes <- as.numeric(strsplit(env("BENCH_SIZES", "1 10 100"), " ")[[1]])
big <- as.numeric(env("BENCH_BIG", "1000"))
reps <- as.integer(env("REPS", if (quick) "3" else "5"))
small_calls <- if (quick) 1000L else 10000L
loop_target_seconds <- if (quick) 0.5 else 1.5
out_dir <- if (quick) file.path(root, ".build/bench-out") else file.path(root, "bench")
dir.create(out_dir, showWarnings = FALSE, recursive = TRUE)
build <- file.path(root, ".build")
started <- Sys.time()

have <- function(x) file.exists(file.path(build, paste0("bench-have-", x)))
read_lines <- function(path) if (file.exists(path)) readLines(path, warn = FALSE) else character()
notes <- read_lines(env("BENCH_NOTES", file.path(build, "bench-notes.txt")))
time_bin <- if (file.exists("/usr/bin/time")) "/usr/bin/time" else ""

# The scripts run from a copy that run.sh made, so editing bench/ while a run
# goes on does not change it half-way.
scripts <- env("BENCH_SCRIPTS", file.path(root, "bench"))
# As root, every measured child runs at a raised priority (the same for all
# contenders), so that background work on the machine disturbs them less.
nice <- if (Sys.info()[["effective_user"]] == "root") c("nice", "-n", "-5") else character()
rscript <- file.path(R.home("bin"), "Rscript")
driver <- file.path(bin, "driver")
r_driver <- file.path(scripts, "driver.R")
py_driver <- file.path(scripts, "driver.py")
js_driver <- file.path(scripts, "driver.js")
schemas <- file.path(scripts, "schemas")
records_schema <- file.path(schemas, "records.schema.json")

# --- contenders --------------------------------------------------------------

labels <- c(
  "tarnwick-file" = "tarnwick file op (R)",
  "tarnwick-text" = "tarnwick text op (R)",
  "engine-file" = "C++ engine, file (no R)",
  "engine-text" = "C++ engine, text (no R)",
  "engine-phases" = "C++ engine, file, phases timed",
  "floor-file" = "floor: rapidjson Reader, file",
  "floor-text" = "floor: rapidjson Reader, text",
  "jsonvalidate" = "jsonvalidate (R, ajv in V8)",
  "python" = "Python jsonschema",
  "ajv" = "ajv (Node.js)",
  "jsonvalidate-compiled" = "jsonvalidate, schema compiled once",
  "python-compiled" = "Python jsonschema, schema compiled once",
  "ajv-compiled" = "ajv, schema compiled once",
  "proto-echo" = "prototype: text op echoing the argument's CHARSXP",
  "proto-view" = "prototype: text op echoing the CHARSXP and validating R's bytes without a copy",
  "proto-index" = "prototype: C++ engine, schema compiler without quadratic scans"
)
alternatives <- c("jsonvalidate", "python", "ajv")
proto <- env("BENCH_PROTO", file.path(build, "bench-proto"))
proto_lib <- function(variant) file.path(proto, paste0("lib-", variant))
available <- c(jsonvalidate = have("jsonvalidate"), python = have("python"), ajv = have("ajv"),
               "proto-echo" = file.exists(file.path(proto_lib("echo"), "tarnwick")),
               "proto-view" = file.exists(file.path(proto_lib("view"), "tarnwick")),
               "proto-index" = file.exists(file.path(bin, "driver-index")))
# A report written again from saved measurements shows the contenders that
# were measured then, whatever is installed now.
if (env("BENCH_REPORT_ONLY", "0") == "1") {
  saved <- readRDS(file.path(build, paste0("bench-state-", if (quick) "quick" else "full", ".rds")))
  for (k in names(available)) available[[k]] <- any(saved$raw$id %in% c(k, paste0(k, "-compiled")))
}
label_of <- function(id) {
  base <- sub("@.*$", "", id)
  lab <- if (base %in% names(labels)) labels[[base]] else id
  if (grepl("@", id)) paste0(lab, ", ", format_bytes(as.numeric(sub("^.*@", "", id))), " buffer") else lab
}
format_bytes <- function(b) if (b >= 1048576) paste0(b / 1048576, " MiB") else paste0(b / 1024, " KiB")
usable <- function(ids) {
  base <- sub("-compiled$", "", sub("@.*$", "", ids))
  ids[!(base %in% names(available)) | available[base] %in% TRUE]
}

command <- function(id, item, count) {
  base <- sub("@.*$", "", id)
  buffer <- if (grepl("@", id)) sub("^.*@", "", id) else "4096"
  loop <- item$mode == "loop"
  alt_mode <- if (grepl("-compiled$", id)) "loop-compiled" else if (loop) "loop" else "text"
  n <- as.character(count)
  s <- item$schema
  d <- item$doc
  switch(sub("-compiled$", "", base),
    "tarnwick-file" = c(rscript, r_driver, "tarnwick", "file", s, d),
    "tarnwick-text" = c(rscript, r_driver, "tarnwick", if (loop) "loop" else "text", s, d, n),
    "engine-file" = c(driver, "engine-file", s, d, "1", buffer),
    "engine-phases" = c(driver, "engine-phases", s, d, "1", buffer),
    "engine-text" = c(driver, if (loop) "engine-loop" else "engine-text", s, d, n),
    "floor-file" = c(driver, "floor-file", s, d, "1", buffer),
    "floor-text" = c(driver, "floor-text", s, d),
    "jsonvalidate" = c(rscript, r_driver, "jsonvalidate", alt_mode, s, d, n),
    "python" = c("/usr/bin/python3", py_driver, alt_mode, s, d, n),
    "ajv" = c("node", js_driver, alt_mode, s, d, n),
    "proto-index" = c(file.path(bin, "driver-index"), if (loop) "engine-loop" else "engine-text", s, d, n),
    "proto-echo" = ,
    "proto-view" = structure(c(rscript, r_driver, "tarnwick", if (loop) "loop" else "text", s, d, n),
                             env = paste0("BENCH_R_LIBS=", proto_lib(sub("^proto-", "", id)), ":",
                                          env("BENCH_R_LIBS"))),
    stop("no command for ", id))
}

parse_fields <- function(lines) {
  line <- tail(grep("seconds=", lines, value = TRUE), 1)
  if (!length(line)) return(list())
  parts <- strsplit(trimws(line), " +")[[1]]
  keys <- sub("=.*$", "", parts)
  values <- suppressWarnings(as.numeric(sub("^[^=]*=", "", parts)))
  stats::setNames(as.list(values), keys)
}

run_child <- function(cmd, timeout = 1800) {
  rss_file <- tempfile()
  err_file <- tempfile()
  full <- c(nice, if (nzchar(time_bin)) c(time_bin, "-f", "%M", "-o", rss_file), cmd)
  out <- suppressWarnings(system2("timeout", c(timeout, shQuote(full)), stdout = TRUE, stderr = err_file,
                                  env = if (is.null(attr(cmd, "env"))) character() else attr(cmd, "env")))
  status <- attr(out, "status")
  fields <- parse_fields(out)
  rss <- if (file.exists(rss_file)) suppressWarnings(as.numeric(tail(read_lines(rss_file), 1))) else NA
  err <- read_lines(err_file)
  unlink(c(rss_file, err_file))
  ok <- (is.null(status) || status == 0) && !is.null(fields$seconds)
  if (!ok) message("  failed: ", paste(cmd, collapse = " "), "\n  ", paste(tail(c(out, err), 5), collapse = "\n  "))
  list(ok = ok, seconds = if (ok) fields$seconds else NA, code = if (ok) fields$code else NA,
       compile = if (is.null(fields$compile)) NA else fields$compile,
       read = if (is.null(fields$read)) NA else fields$read, maxrss_kb = if (length(rss)) rss[1] else NA)
}

# --- workloads ---------------------------------------------------------------

data_file <- function(name) file.path(data, name)
mb_name <- function(mb) paste0(mb, "mb")
items <- list()
add_item <- function(...) items[[length(items) + 1]] <<- list(...)
largest <- max(sizes)

w1_ids <- usable(c("tarnwick-file", "tarnwick-text", "engine-file", "engine-text", "floor-file",
                   "floor-text", alternatives))
for (mb in sizes) {
  add_item(workload = "w1", name = paste0(mb, " MB"), mb = mb, mode = "one", schema = records_schema,
           doc = data_file(paste0("valid-", mb_name(mb), ".json")), expect = 0, ids = w1_ids)
}
w2_ids <- usable(c("tarnwick-file", "tarnwick-text", "engine-file", "engine-phases", "engine-text",
                   alternatives))
add_item(workload = "w2", name = "1 record", mb = 0, mode = "one", schema = records_schema,
         doc = data_file("early-tiny.json"), expect = 200, ids = w2_ids)
for (mb in sizes) {
  add_item(workload = "w2", name = paste0(mb, " MB"), mb = mb, mode = "one", schema = records_schema,
           doc = data_file(paste0("early-", mb_name(mb), ".json")), expect = 200, ids = w2_ids)
}
add_item(workload = "w3", name = "small calls", mb = NA, mode = "loop",
         schema = file.path(schemas, "small.schema.json"), doc = file.path(schemas, "small.json"),
         expect = 0, ids = usable(c("tarnwick-text", "engine-text", alternatives,
                                    paste0(alternatives, "-compiled"))))
for (n in c(10, 100, 1000)) {
  add_item(workload = "w4", name = paste(n, "properties"), mb = NA, mode = "loop", props = n,
           schema = data_file(paste0("props-", n, ".schema.json")), doc = data_file("props.json"),
           expect = 0, ids = usable(c("tarnwick-text", "engine-text", alternatives, "proto-index")))
}
proto_ids <- usable(c("tarnwick-text", "proto-echo", "proto-view"))
if (length(proto_ids) > 1) {
  add_item(workload = "proto", name = paste0("valid, ", largest, " MB"), mb = largest, mode = "one",
           schema = records_schema, doc = data_file(paste0("valid-", mb_name(largest), ".json")),
           expect = 0, ids = proto_ids)
  add_item(workload = "proto", name = paste0("early violation, ", largest, " MB"), mb = largest, mode = "one",
           schema = records_schema, doc = data_file(paste0("early-", mb_name(largest), ".json")),
           expect = 200, ids = proto_ids)
  add_item(workload = "proto", name = "small calls", mb = NA, mode = "loop",
           schema = file.path(schemas, "small.schema.json"), doc = file.path(schemas, "small.json"),
           expect = 0, ids = proto_ids)
}
buffers <- c(4096, 16384, 65536, 262144, 1048576)
add_item(workload = "buf", name = paste0(largest, " MB"), mb = largest, mode = "one",
         schema = records_schema, doc = data_file(paste0("valid-", mb_name(largest), ".json")),
         expect = 0, ids = c(paste0("engine-file@", buffers), paste0("floor-file@", buffers)))
for (i in seq_along(items)) {
  items[[i]]$key <- paste(items[[i]]$workload, items[[i]]$name)
  items[[i]]$bytes <- file.size(items[[i]]$doc)
}

expected_code <- function(item, id) if (grepl("^floor", id)) 0 else item$expect

# Loop counts: tarnwick and the C++ engine run the stated number of calls on
# workload 3; every other loop runs as many calls as fill about
# loop_target_seconds, measured with a short calibration run.
loop_count <- function(item, id) {
  if (item$workload %in% c("w3", "proto") && id %in% c("tarnwick-text", "engine-text", "proto-echo", "proto-view", "proto-index"))
    return(small_calls)
  # A single call first: a contender that needs a tenth of a second or more
  # per call is sized from it alone.
  r <- run_child(command(id, item, 1L))
  if (!r$ok) return(1L)
  if (r$seconds < 0.1) {
    probe <- as.integer(min(2000, max(10, round(0.2 / max(r$seconds, 1e-5)))))
    r <- run_child(command(id, item, probe))
    if (!r$ok || r$seconds <= 0) return(probe)
    per_call <- r$seconds / probe
  } else {
    per_call <- r$seconds
  }
  as.integer(max(3, min(small_calls, round(loop_target_seconds / per_call))))
}

big_file <- data_file(paste0("valid-", mb_name(big), ".json"))
text_file <- data_file(paste0("valid-", mb_name(largest), ".json"))
tiny_file <- data_file("valid-tiny.json")
no_big <- read_lines(file.path(build, "bench-no-big"))
state_file <- file.path(build, paste0("bench-state-", if (quick) "quick" else "full", ".rds"))
if (env("BENCH_REPORT_ONLY", "0") == "1") {
  # Writes the report again from the measurements of the last run.
  state <- readRDS(state_file)
  raw <- state$raw
  memory <- state$memory
  started <- state$started
  finished <- state$finished
  if (!is.null(state$load_start)) Sys.setenv(BENCH_LOAD_START = state$load_start, BENCH_LOAD_END = state$load_end)
  if (!is.null(state$notes)) notes <- state$notes
} else {
message(sprintf("tarnwick bench: %d repetitions, sizes %s MB%s", reps, paste(sizes, collapse = ", "),
                if (quick) " (QUICK)" else ""))
counts <- list()
for (item in items) {
  if (item$mode != "loop") next
  for (id in item$ids) counts[[paste(item$key, id)]] <- loop_count(item, id)
}

rows <- list()
allowed <- list()
rotate <- function(x, k) if (length(x) < 2) x else x[((seq_along(x) + k - 1) %% length(x)) + 1]
for (rep in seq_len(reps)) {
  message(sprintf("repetition %d of %d", rep, reps))
  for (item in items) {
    for (id in rotate(item$ids, rep - 1)) {
      key <- paste(item$key, id)
      if (!is.null(allowed[[key]]) && sum(vapply(rows, function(r) r$key == key, TRUE)) >= allowed[[key]]) next
      count <- if (item$mode == "loop") counts[[key]] else 1L
      r <- run_child(command(id, item, count))
      if (rep == 1) {
        # Slow contenders run fewer times: a single run of a minute says
        # enough, and the whole bench stays within its time.
        allowed[[key]] <- if (is.na(r$seconds)) reps else if (r$seconds > 30) 1 else if (r$seconds > 8) 3 else reps
      }
      rows[[length(rows) + 1]] <- list(key = key, workload = item$workload, item = item$name, id = id,
                                       rep = rep, count = count, seconds = r$seconds, code = r$code,
                                       compile = r$compile, read = r$read, maxrss_kb = r$maxrss_kb,
                                       expect = expected_code(item, id), bytes = item$bytes)
    }
  }
}
raw <- do.call(rbind, lapply(rows, as.data.frame, stringsAsFactors = FALSE))
raw$per_call <- raw$seconds / raw$count
raw$correct <- !is.na(raw$code) & raw$code == raw$expect

# --- memory ------------------------------------------------------------------

memory_rows <- list()
memory_reps <- if (quick) 1 else 3
run_memory <- function(mode, doc) {
  rss_file <- tempfile()
  cmd <- c(nice, if (nzchar(time_bin)) c(time_bin, "-f", "%M", "-o", rss_file),
           rscript, file.path(scripts, "memory.R"), mode, doc, records_schema)
  out <- suppressWarnings(system2("timeout", c(3600, shQuote(cmd)), stdout = TRUE, stderr = FALSE))
  f <- parse_fields(sub("^", "seconds=0 ", out))
  rss <- if (file.exists(rss_file)) suppressWarnings(as.numeric(tail(read_lines(rss_file), 1))) else NA
  unlink(rss_file)
  list(mode = mode, doc = basename(doc), bytes = file.size(doc), rss_before = f$rss_before,
       hwm_load = f$hwm_load, hwm_call = f$hwm_call, hwm = f$hwm, time_maxrss = rss[1],
       code = f$code)
}
message("memory")
for (rep in seq_len(memory_reps)) {
  if (!length(no_big) && file.exists(big_file)) {
    memory_rows[[length(memory_rows) + 1]] <- run_memory("file", big_file)
    memory_rows[[length(memory_rows) + 1]] <- run_memory("file", tiny_file)
  }
  memory_rows[[length(memory_rows) + 1]] <- run_memory("text", text_file)
  memory_rows[[length(memory_rows) + 1]] <- run_memory("text", tiny_file)
}
null_to_na <- function(x) if (is.null(x) || !length(x)) NA else x
memory <- do.call(rbind, lapply(memory_rows, function(r) as.data.frame(lapply(r, null_to_na), stringsAsFactors = FALSE)))

finished <- Sys.time()
Sys.setenv(BENCH_LOAD_END = paste(strsplit(readLines("/proc/loadavg"), " ")[[1]][1:3], collapse = " "))
saveRDS(list(raw = raw, memory = memory, started = started, finished = finished,
             load_start = env("BENCH_LOAD_START", "n/a"), load_end = env("BENCH_LOAD_END"), notes = notes),
        state_file)
}

# --- summaries ---------------------------------------------------------------

med <- function(x) if (all(is.na(x))) NA else stats::median(x, na.rm = TRUE)
summary_of <- function(key) {
  r <- raw[raw$key == key, ]
  list(n = sum(!is.na(r$seconds)), seconds = med(r$seconds), per_call = med(r$per_call),
       min = suppressWarnings(min(r$seconds, na.rm = TRUE)), max = suppressWarnings(max(r$seconds, na.rm = TRUE)),
       count = med(r$count), correct = all(r$correct), maxrss_kb = med(r$maxrss_kb),
       compile = med(r$compile), read = med(r$read), bytes = r$bytes[1])
}
get <- function(workload, name, id) summary_of(paste(workload, name, id))
has <- function(workload, name, id) any(raw$key == paste(workload, name, id) & !is.na(raw$seconds))

fmt <- function(x, digits = 3) {
  if (length(x) != 1 || is.na(x) || !is.finite(x)) return("n/a")
  formatC(x, digits = digits, format = "fg", big.mark = ",", flag = "")
}
fmt_ratio <- function(x) if (is.na(x) || !is.finite(x)) "n/a" else sprintf("%.2fx", x)
md_table <- function(df) {
  header <- paste0("| ", paste(names(df), collapse = " | "), " |")
  rule <- paste0("|", paste(rep("---", ncol(df)), collapse = "|"), "|")
  body <- apply(df, 1, function(r) paste0("| ", paste(r, collapse = " | "), " |"))
  c(header, rule, body, "")
}
wrong <- function(s) if (isTRUE(s$correct)) "" else " (WRONG RESULT)"

lines <- character()
add <- function(...) lines <<- c(lines, ...)

# Workload 1 -------------------------------------------------------------------
w1 <- function() {
  ids <- w1_ids
  df <- data.frame(contender = vapply(ids, label_of, ""), stringsAsFactors = FALSE, check.names = FALSE)
  for (mb in sizes) {
    name <- paste0(mb, " MB")
    df[[paste0("MB/s at ", name)]] <- vapply(ids, function(id) {
      s <- get("w1", name, id)
      paste0(fmt(s$bytes / 1e6 / s$seconds), wrong(s))
    }, "")
  }
  for (mb in sizes) {
    name <- paste0(mb, " MB")
    df[[paste0("ms per MB at ", name)]] <- vapply(ids, function(id) {
      s <- get("w1", name, id)
      fmt(1000 * s$seconds / (s$bytes / 1e6))
    }, "")
  }
  name <- paste0(largest, " MB")
  ref_file <- get("w1", name, "tarnwick-file")$seconds
  ref_text <- get("w1", name, "tarnwick-text")$seconds
  df[[paste0("x tarnwick file op, ", name)]] <- vapply(ids, function(id) fmt_ratio(get("w1", name, id)$seconds / ref_file), "")
  df[[paste0("x tarnwick text op, ", name)]] <- vapply(ids, function(id) fmt_ratio(get("w1", name, id)$seconds / ref_text), "")
  df[[paste0("peak RSS of the process, ", name, " (MB)")]] <- vapply(ids, function(id) fmt(get("w1", name, id)$maxrss_kb / 1024), "")
  df[["runs"]] <- vapply(ids, function(id) paste(vapply(sizes, function(mb) get("w1", paste0(mb, " MB"), id)$n, 0), collapse = "/"), "")
  df
}

# Workload 2 -------------------------------------------------------------------
w2_names <- c("1 record", paste0(sizes, " MB"))
w2 <- function() {
  ids <- w2_ids
  df <- data.frame(contender = vapply(ids, label_of, ""), stringsAsFactors = FALSE, check.names = FALSE)
  for (name in w2_names) {
    df[[paste0("ms, ", name)]] <- vapply(ids, function(id) {
      s <- get("w2", name, id)
      paste0(fmt(1000 * s$seconds), wrong(s))
    }, "")
  }
  name <- paste0(largest, " MB")
  df[[paste0("ms beyond 1 record, ", name)]] <- vapply(ids, function(id) {
    fmt(1000 * (get("w2", name, id)$seconds - get("w2", "1 record", id)$seconds))
  }, "")
  ref <- get("w2", name, "tarnwick-file")$seconds
  df[[paste0("x tarnwick file op, ", name)]] <- vapply(ids, function(id) fmt_ratio(get("w2", name, id)$seconds / ref), "")
  ref <- get("w2", name, "tarnwick-text")$seconds
  df[[paste0("x tarnwick text op, ", name)]] <- vapply(ids, function(id) fmt_ratio(get("w2", name, id)$seconds / ref), "")
  df
}
w2_phases <- function() {
  df <- data.frame(document = w2_names, stringsAsFactors = FALSE, check.names = FALSE)
  df[["schema parse + compile (ms)"]] <- vapply(w2_names, function(n) fmt(1000 * get("w2", n, "engine-phases")$compile), "")
  df[["reading the document (ms)"]] <- vapply(w2_names, function(n) fmt(1000 * get("w2", n, "engine-phases")$read), "")
  df
}

# Workloads 3 and 4 ------------------------------------------------------------
loop_table <- function(workload, names, ids, per_unit = 1e6, unit = "us per call", with_rate = FALSE) {
  df <- data.frame(contender = vapply(ids, label_of, ""), stringsAsFactors = FALSE, check.names = FALSE)
  for (name in names) {
    suffix <- if (length(names) > 1) paste0(", ", name) else ""
    if (with_rate) {
      df[[paste0("calls/s", suffix)]] <- vapply(ids, function(id) {
        s <- get(workload, name, id)
        paste0(fmt(1 / s$per_call), wrong(s))
      }, "")
    }
    df[[paste0(unit, suffix)]] <- vapply(ids, function(id) {
      s <- get(workload, name, id)
      paste0(fmt(per_unit * s$per_call), if (with_rate) "" else wrong(s))
    }, "")
    ref <- get(workload, name, "tarnwick-text")$per_call
    df[[paste0("x tarnwick", suffix)]] <- vapply(ids, function(id) fmt_ratio(get(workload, name, id)$per_call / ref), "")
    df[[paste0("calls per run", suffix)]] <- vapply(ids, function(id) fmt(get(workload, name, id)$count), "")
  }
  df
}
w3_ids <- items[[which(vapply(items, function(i) i$workload == "w3", TRUE))]]$ids
w4_names <- paste(c(10, 100, 1000), "properties")
w4_ids <- items[[which(vapply(items, function(i) i$key == "w4 10 properties", TRUE))]]$ids

# Buffers ----------------------------------------------------------------------
buffer_table <- function() {
  name <- paste0(largest, " MB")
  do.call(rbind, lapply(buffers, function(b) {
    e <- get("buf", name, paste0("engine-file@", b))
    f <- get("buf", name, paste0("floor-file@", b))
    e0 <- get("buf", name, "engine-file@4096")
    f0 <- get("buf", name, "floor-file@4096")
    data.frame(`read buffer` = format_bytes(b), `engine MB/s` = fmt(e$bytes / 1e6 / e$seconds),
               `engine time vs 4 KiB` = fmt_ratio(e$seconds / e0$seconds),
               `floor MB/s` = fmt(f$bytes / 1e6 / f$seconds),
               `floor time vs 4 KiB` = fmt_ratio(f$seconds / f0$seconds), check.names = FALSE)
  }))
}

# Memory -----------------------------------------------------------------------
mem_med <- function(mode, doc, field) {
  r <- memory[memory$mode == mode & memory$doc == doc, field]
  med(as.numeric(r))
}
memory_table <- function() {
  out <- list()
  if (!length(no_big) && file.exists(big_file)) {
    b <- basename(big_file)
    t <- basename(tiny_file)
    out[[1]] <- data.frame(
      case = paste0("file op, ", big, " MB file vs 1-record file"),
      `peak, large (MB)` = fmt(mem_med("file", b, "hwm") / 1024),
      `peak, tiny (MB)` = fmt(mem_med("file", t, "hwm") / 1024),
      `over baseline (MB)` = fmt((mem_med("file", b, "hwm") - mem_med("file", t, "hwm")) / 1024),
      `same, GNU time (MB)` = fmt((mem_med("file", b, "time_maxrss") - mem_med("file", t, "time_maxrss")) / 1024),
      `growth during the call (MB)` = fmt((mem_med("file", b, "hwm_call") - mem_med("file", b, "rss_before")) / 1024),
      check.names = FALSE)
  }
  b <- basename(text_file)
  t <- basename(tiny_file)
  out[[length(out) + 1]] <- data.frame(
    case = paste0("text op, ", largest, " MB text vs 1-record text"),
    `peak, large (MB)` = fmt(mem_med("text", b, "hwm") / 1024),
    `peak, tiny (MB)` = fmt(mem_med("text", t, "hwm") / 1024),
    `over baseline (MB)` = fmt((mem_med("text", b, "hwm") - mem_med("text", t, "hwm")) / 1024),
    `same, GNU time (MB)` = fmt((mem_med("text", b, "time_maxrss") - mem_med("text", t, "time_maxrss")) / 1024),
    `growth during the call (MB)` = fmt((mem_med("text", b, "hwm_call") - mem_med("text", b, "rss_before")) / 1024),
    check.names = FALSE)
  do.call(rbind, out)
}
text_copies <- function() {
  b <- basename(text_file)
  t <- basename(tiny_file)
  extra <- (mem_med("text", b, "hwm_call") - mem_med("text", b, "rss_before")) -
    (mem_med("text", t, "hwm_call") - mem_med("text", t, "rss_before"))
  extra * 1024 / file.size(text_file)
}

# Targets ------------------------------------------------------------------------
targets <- function() {
  name <- paste0(largest, " MB")
  verdict <- function(ok) if (is.na(ok)) "n/a" else if (ok) "met" else "MISSED"
  r_file <- get("w1", name, "tarnwick-file")$seconds / get("w1", name, "engine-file")$seconds
  r_text <- get("w1", name, "tarnwick-text")$seconds / get("w1", name, "engine-text")$seconds
  r_small <- get("w3", "small calls", "tarnwick-text")$per_call / get("w3", "small calls", "engine-text")$per_call
  df <- data.frame(target = character(), measured = character(), goal = character(), verdict = character(),
                   stringsAsFactors = FALSE)
  row <- function(target, measured, goal, ok) df[nrow(df) + 1, ] <<- list(target, measured, goal, verdict(ok))
  row(paste0("file op from R vs C++ engine, workload 1, ", name), fmt_ratio(r_file), "<= 1.05x", r_file <= 1.05)
  # The same comparison in instructions, which the machine's load does not
  # move (bench/profile.sh, when it has been run).
  summary_file <- file.path(build, "bench-profile", "summary.txt")
  fresh <- file.exists(summary_file) && file.mtime(summary_file) >= file.mtime(driver)
  profile <- if (fresh) read_lines(summary_file) else character()
  counted <- regmatches(profile, regexec("file op: ([0-9]+) instructions in the R entry point; C\\+\\+ engine-file process: ([0-9]+)", profile))
  counted <- Filter(length, counted)
  if (length(counted)) {
    r_count <- as.numeric(counted[[1]][2]) / as.numeric(counted[[1]][3])
    row("file op from R vs C++ engine, instructions (callgrind, valid 10 MB, bench/profile.sh)", sprintf("%.3fx", r_count),
        "<= 1.05x", r_count <= 1.05)
  }
  row(paste0("text op from R vs C++ engine, workload 1, ", name), fmt_ratio(r_text), "<= 1.15x", r_text <= 1.15)
  row(sprintf("%s small calls from R vs the same loop in C++", fmt(small_calls)), fmt_ratio(r_small), "<= 2x", r_small <= 2)
  for (alt in alternatives) {
    if (!available[[alt]]) {
      row(paste0("faster than ", label_of(alt), ", workloads 1-4"), "not installed", "> 1x everywhere", NA)
      next
    }
    ratios <- c()
    for (item in items) {
      if (!(item$workload %in% c("w1", "w2", "w3", "w4")) || !(alt %in% item$ids)) next
      ref <- get(item$workload, item$name, "tarnwick-text")
      ratios[paste(toupper(item$workload), item$name)] <- get(item$workload, item$name, alt)$per_call / ref$per_call
      if (item$workload %in% c("w1", "w2")) {
        ref <- get(item$workload, item$name, "tarnwick-file")
        ratios[paste(toupper(item$workload), item$name, "(file op)")] <- get(item$workload, item$name, alt)$per_call / ref$per_call
      }
    }
    worst <- names(ratios)[which.min(ratios)]
    row(paste0("faster than ", label_of(alt), ", workloads 1-4 (", length(ratios), " comparisons)"),
        sprintf("slowest ratio %s (%s)", fmt_ratio(min(ratios)), worst), "> 1x everywhere", all(ratios > 1))
  }
  if (!length(no_big) && file.exists(big_file)) {
    b <- basename(big_file)
    t <- basename(tiny_file)
    over <- (mem_med("file", b, "hwm") - mem_med("file", t, "hwm")) / 1024
    row(paste0("memory, file op on the ", big, " MB file, over the 1-record baseline"), paste(fmt(over), "MB"), "< 16 MB", over < 16)
  } else {
    row(paste0("memory, file op on the ", big, " MB file"), paste("not measured:", paste(no_big, collapse = " ")), "< 16 MB", NA)
  }
  copies <- text_copies()
  row(paste0("memory, text op on a ", largest, " MB text: copies of the text made by the call"),
      sprintf("%.2f copies", copies), "<= 1 copy", copies <= 1.05)
  early <- get("w2", name, "tarnwick-file")$seconds - get("w2", "1 record", "tarnwick-file")$seconds
  row(paste0("workload 2, ", name, ", file op: time beyond the 1-record document (= beyond compilation)"),
      paste(fmt(1000 * early), "ms"), "< 1 ms", early < 0.001)
  early <- get("w2", name, "tarnwick-text")$seconds - get("w2", "1 record", "tarnwick-text")$seconds
  row(paste0("workload 2, ", name, ", text op: time beyond the 1-record document"),
      paste(fmt(1000 * early), "ms"), "< 1 ms", early < 0.001)
  read <- get("w2", name, "engine-phases")$read
  row(paste0("workload 2, ", name, ", C++ engine: reading after compilation"), paste(fmt(1000 * read), "ms"), "< 1 ms", read < 0.001)
  df
}

# Headline ---------------------------------------------------------------------
headline <- function() {
  name <- paste0(largest, " MB")
  ids <- usable(c("tarnwick-file", "tarnwick-text", "engine-file", "floor-file", alternatives))
  cell <- function(workload, item, id, f) if (has(workload, item, id)) f(get(workload, item, id)) else "-"
  data.frame(
    contender = vapply(ids, label_of, ""),
    `valid records, MB/s` = vapply(ids, function(id) cell("w1", name, id, function(s) fmt(s$bytes / 1e6 / s$seconds)), ""),
    `early violation, ms` = vapply(ids, function(id) cell("w2", name, id, function(s) fmt(1000 * s$seconds)), ""),
    `small calls, calls/s` = vapply(ids, function(id) {
      sid <- if (id %in% c("tarnwick-file")) "none" else if (id == "engine-file") "engine-text" else id
      cell("w3", "small calls", sid, function(s) fmt(1 / s$per_call))
    }, ""),
    `1,000-property schema, ms/call` = vapply(ids, function(id) {
      sid <- if (id == "engine-file") "engine-text" else id
      cell("w4", "1000 properties", sid, function(s) fmt(1000 * s$per_call))
    }, ""),
    `peak RSS, MB` = vapply(ids, function(id) cell("w1", name, id, function(s) fmt(s$maxrss_kb / 1024)), ""),
    check.names = FALSE)
}

# --- the machine and the versions --------------------------------------------

sh <- function(cmd) {
  out <- tryCatch(suppressWarnings(system(cmd, intern = TRUE, ignore.stderr = TRUE)), error = function(e) character())
  if (length(out)) paste(out, collapse = " ") else "n/a"
}
machine <- c(
  paste0("- CPU: ", sh("grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'"), ", ", sh("nproc"), " cores"),
  paste0("- memory: ", sh("free -g | awk '/Mem:/ {print $2}'"), " GiB; OS: ", sh(". /etc/os-release && echo $PRETTY_NAME"),
         ", kernel ", sh("uname -r")),
  paste0("- load average at the start: ", env("BENCH_LOAD_START", "n/a"), "; at the end: ", env("BENCH_LOAD_END", sh("cut -d' ' -f1-3 /proc/loadavg")),
         " (other work was running on the machine; contenders alternate and tables show medians)"),
  paste0("- files are read from the page cache (the data was written just before)",
         if (length(nice)) "; measured children run at nice -5" else "")
)
r_pkg_version <- function(pkg, libs) {
  v <- tryCatch(as.character(utils::packageVersion(pkg, lib.loc = libs)), error = function(e) NA)
  if (is.na(v)) "not installed" else v
}
bench_libs <- strsplit(env("BENCH_R_LIBS"), ":", fixed = TRUE)[[1]]
all_libs <- c(bench_libs, .libPaths())
source_info <- read_lines(file.path(build, "bench-source.txt"))
versions <- c(
  paste0("- tarnwick ", r_pkg_version("tarnwick", all_libs), ", built from its ", if (length(source_info)) source_info[1] else "sources"),
  paste0("- ", R.version.string, "; Rcpp ", r_pkg_version("Rcpp", all_libs)),
  "- rapidjson 1.1.0 (the copy vendored in src/vendor/rapidjson)",
  paste0("- C++ drivers built as R builds the package: ", paste(read_lines(file.path(build, "bench-cxx.txt")), collapse = " ")),
  paste0("- jsonvalidate ", r_pkg_version("jsonvalidate", all_libs), " with V8 ", r_pkg_version("V8", all_libs),
         " (", sh(paste0("Rscript -e '.libPaths(c(\"", paste(bench_libs, collapse = "\",\""), "\", .libPaths())); cat(V8::engine_info()$version)'")), ")"),
  paste0("- Python ", sh("/usr/bin/python3 -c 'import sys; print(sys.version.split()[0])'"), ", jsonschema ",
         sh("/usr/bin/python3 -c 'import importlib.metadata as m; print(m.version(\"jsonschema\"))'")),
  paste0("- Node.js ", sh("node --version"), ", ajv ", sh(paste0("node -p 'require(\"", env("BENCH_NODE_MODULES"), "/ajv/package.json\").version'")),
         ", ajv-draft-04 ", sh(paste0("node -p 'require(\"", env("BENCH_NODE_MODULES"), "/ajv-draft-04/package.json\").version'")))
)

# --- the report ------------------------------------------------------------------

elapsed <- as.numeric(difftime(finished, started, units = "mins"))
add("# tarnwick benchmarks", "",
    sprintf("Written by `make bench`%s on %s UTC, in %.1f minutes. Every figure is the median of %d repetitions unless the runs column says fewer (a contender whose first run took over 8 s runs 3 times, over 30 s once).",
            if (quick) " (QUICK=1)" else "", format(finished, "%Y-%m-%d %H:%M", tz = "UTC"), elapsed, reps), "")
add("## Machine and versions", "", machine, "", versions, "")
if (length(notes)) add("## Contenders or steps that could not run", "", paste0("- ", notes), "")
add("## Headline", "",
    sprintf("Workload 1 and 2 at %s MB, workload 3 (small calls, each parsing and compiling its schema), workload 4 at 1,000 properties. Alternatives get the document as text already in memory; their times include parsing it into a tree, which is how they work.", largest), "")
add(md_table(headline()))
add("## Targets", "", md_table(targets()))

add("## What is timed", "",
    "- tarnwick file op: `validate_jsonfile_with_schema(path, schema_text)` from R; text op: `validate_json_with_schema(text, schema_text)` with the text already in R.",
    "- C++ engine: the package's R-free engine (`tarnwick::validate_streams`) over the same streams: a `FileReadStream` with a 4096-byte buffer, or a `StringStream` over a text in memory.",
    "- floor: a bare rapidjson `Reader` with a handler that accepts every event, over the same streams: the cost of parsing alone.",
    "- jsonvalidate: `json_validate(text, schema_text, engine = \"ajv\")`; Python: `json.loads` of both texts, `Draft4Validator(schema)`, first error from `iter_errors`; ajv: `JSON.parse` of both texts, `compile`, validate (first error; the compiled schema is removed again so every call compiles).",
    "- Each child process times its own work; start-up of R, Python or Node, the reading of input files into memory and one warm-up call on tiny inputs are not timed.",
    "")

add("## Workload 1: large valid documents", "",
    "An array of records (integers, strings with \"pattern\", \"enum\", numbers with bounds, a nested object with \"additionalProperties\": false, arrays with \"uniqueItems\"), all valid, against `bench/schemas/records.schema.json`. Throughput against size: ![throughput](throughput.png)", "")
add(md_table(w1()))
add("## Workload 2: early violation", "",
    "The same documents with a violation in the first record (a score above the maximum). Time should not grow with size.", "")
add(md_table(w2()))
add("The C++ engine with its two phases timed apart:", "", md_table(w2_phases()))
add("## Workload 3: many small calls", "",
    sprintf("A small document against a small schema (`bench/schemas/small.*`); tarnwick and the C++ engine make %s calls per run, the others as many as fill about %.1f s. Every call parses and compiles the schema. The rows \"schema compiled once\" do less work and are shown for reference only.",
            fmt(small_calls), loop_target_seconds), "")
add(md_table(loop_table("w3", "small calls", w3_ids, with_rate = TRUE)))
add("## Workload 4: schema size", "",
    "One small document (10 properties) against schemas of 10, 100 and 1,000 properties (generated: integers with bounds, strings with a pattern, enums, bounded numbers, booleans, nested objects); each call parses and compiles the schema.", "")
add(md_table(loop_table("w4", w4_names, w4_ids, per_unit = 1e3, unit = "ms per call")))
add("## Workload 5: memory", "",
    "Peak resident memory (VmHWM) of a fresh R process doing one validation, minus that of the same process validating a 1-record document. \"Growth during the call\" is the peak during the call alone (reset through /proc/self/clear_refs just before it) minus the resident memory just before it; for the text op the text is already in R then.", "")
add(md_table(memory_table()))
add(sprintf("Copies of the text made during the text op's call: %.2f (%s MB text).", text_copies(), fmt(file.size(text_file) / 1e6)), "")
add("## Read buffer size", "",
    sprintf("The package reads files in 4096-byte chunks. The C++ engine and the floor over the %s MB file with larger buffers:", largest), "")
add(md_table(buffer_table()))

proto_items <- Filter(function(i) i$workload == "proto", items)
if (length(proto_items)) {
  add("## Prototypes of changes to the R boundary", "",
      "Measured beside the package as it is, from copies of its sources changed by `bench/proto/prototype.py` (the package is not changed). Times per call, median.", "")
  df <- data.frame(contender = vapply(proto_ids, label_of, ""), stringsAsFactors = FALSE, check.names = FALSE)
  for (item in proto_items) {
    ref <- get("proto", item$name, "tarnwick-text")$per_call
    unit <- if (item$mode == "loop") 1e6 else 1e3
    df[[paste0(item$name, if (unit == 1e6) " (us)" else " (ms)")]] <- vapply(proto_ids, function(id) {
      s <- get("proto", item$name, id)
      paste0(fmt(unit * s$per_call), wrong(s))
    }, "")
    df[[paste0("x now, ", item$name)]] <- vapply(proto_ids, function(id) fmt_ratio(get("proto", item$name, id)$per_call / ref), "")
  }
  add(md_table(df))
}
analysis <- file.path(root, "bench/analysis.md")
if (file.exists(analysis)) add(readLines(analysis, warn = FALSE), "")

detail <- do.call(rbind, lapply(unique(raw$key), function(key) {
  r <- raw[raw$key == key, ]
  s <- summary_of(key)
  data.frame(workload = r$workload[1], item = r$item[1], contender = label_of(r$id[1]), runs = s$n,
             `median s` = fmt(s$seconds, 4), `min s` = fmt(s$min, 4), `max s` = fmt(s$max, 4),
             `calls per run` = fmt(s$count), correct = if (s$correct) "yes" else "NO", check.names = FALSE)
}))
add("## All measurements", "", "Every run's status code was checked against the expected one (0 valid, 200 invalid; the floor only parses).", "")
add(md_table(detail))

writeLines(lines, file.path(out_dir, "RESULTS.md"))
utils::write.csv(raw, file.path(out_dir, "results.csv"), row.names = FALSE)
utils::write.csv(memory, file.path(out_dir, "memory.csv"), row.names = FALSE)

# --- the plot ------------------------------------------------------------------

png(file.path(out_dir, "throughput.png"), width = 1250, height = 650, res = 110)
par(mar = c(4.5, 4.5, 3, 19), las = 1)
ids <- w1_ids
rates <- sapply(ids, function(id) vapply(sizes, function(mb) {
  s <- get("w1", paste0(mb, " MB"), id)
  s$bytes / 1e6 / s$seconds
}, 0))
rates <- matrix(rates, nrow = length(sizes))
ylim <- range(rates[is.finite(rates) & rates > 0], na.rm = TRUE) * c(0.7, 1.4)
cols <- c("#1b5e20", "#43a047", "#0d47a1", "#64b5f6", "#616161", "#bdbdbd", "#e65100", "#6a1b9a", "#c62828")
plot(NA, xlim = range(sizes) * c(0.8, 1.25), ylim = ylim, log = "xy", xlab = "document size (MB)",
     ylab = "throughput (MB/s, log scale)", main = "Validating valid documents (workload 1): MB/s against size", xaxt = "n")
axis(1, at = sizes, labels = sizes)
grid(equilogs = FALSE)
for (j in seq_along(ids)) lines(sizes, rates[, j], type = "b", col = cols[(j - 1) %% length(cols) + 1], pch = j, lwd = 2)
legend("topleft", inset = c(1.02, 0), xpd = TRUE, legend = vapply(ids, label_of, ""),
       col = cols[(seq_along(ids) - 1) %% length(cols) + 1], pch = seq_along(ids), lwd = 2, cex = 0.8,
       bty = "n")
invisible(dev.off())

cat(lines[seq_len(which(lines == "## What is timed")[1] - 1)], sep = "\n")
cat(sprintf("\nfull tables: %s\n", file.path(out_dir, "RESULTS.md")))
