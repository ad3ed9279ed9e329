# The batch interface across processes: interrupts in a child R process, and
# a compiled schema sent to future workers.

rscript <- function(lines) {
  script <- tempfile(fileext = ".R")
  writeLines(c(sprintf(".libPaths(%s)", paste(deparse(.libPaths()), collapse = "")),
               "suppressPackageStartupMessages(library(tarnwick))", lines), script)
  suppressWarnings(system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE, stderr = TRUE))
}

test_that("an interrupt stops a long validation, joins its threads and leaves the session usable", {
  skip_on_os("windows")
  out <- rscript(c(
    'slow <- paste0(\'{"items": {"allOf": [\', paste(rep(\'{"$ref": "#/definitions/n"}\', 5), collapse = ","),',
    '               \']}, "definitions": {"n": {"type": "number"}}}\')',
    'doc <- paste0("[", paste(rep("1", 1000), collapse = ","), "]")',
    'schema <- tarnwick_schema(slow)',
    'ndjson <- tempfile(); writeLines(rep(doc, 20000), ndjson)',
    'big <- paste0("[", strrep("1,", 2e7), "1]")',
    'tasks <- function() length(list.files("/proc/self/task"))',
    'before <- tasks()',
    'interrupted <- function(label, expr) {',
    '  system(sprintf("(sleep 0.5; kill -INT %d) >/dev/null 2>&1 &", Sys.getpid()))',
    '  start <- Sys.time()',
    '  outcome <- tryCatch({ expr; "finished" }, interrupt = function(e) "interrupted")',
    '  cat(label, outcome, as.numeric(Sys.time() - start, units = "secs"), tasks() == before, "\\n")',
    '}',
    'interrupted("batch-2", validate_json(rep(doc, 1e5), schema, threads = 2))',
    'interrupted("batch-1", validate_json(rep(doc, 1e5), schema, threads = 1))',
    'interrupted("ndjson-2", validate_ndjson(ndjson, schema, threads = 2))',
    'interrupted("single", validate_json_with_schema(big, slow))',
    '# An interrupt that lands while the progress bar is drawn stops the work too.',
    'assignInNamespace("progress_reporter", function(total, what) function(done) Sys.sleep(2), "tarnwick")',
    'interrupted("in-progress", validate_json(rep(doc, 1e5), schema, threads = 2))',
    'cat("alive", json_is_valid("[1]", schema), "\\n")'
  ))
  for (label in c("batch-2", "batch-1", "ndjson-2", "single", "in-progress")) {
    line <- grep(paste0("^", label, " "), out, value = TRUE)
    expect_length(line, 1)
    fields <- strsplit(line, " ")[[1]]
    expect_identical(fields[[2]], "interrupted", info = paste(out, collapse = "\n"))
    # Stopped long before the work could have finished, every thread joined.
    expect_lt(as.numeric(fields[[3]]), 20)
    expect_identical(fields[[4]], "TRUE", info = label)
  }
  expect_true("alive TRUE " %in% out)
})

test_that("a compiled schema sent to two future workers validates their share of the files", {
  skip_if_not_installed("future")
  dir <- tempfile("future-files")
  dir.create(dir)
  docs <- c('{"id": 1}', '{"id": 0}', '{"id": 2, "name": "Q"}', '{"id": 3', '{"id": 4, "name": "ok"}', "[]")
  paths <- file.path(dir, sprintf("%d.json", seq_along(docs)))
  for (i in seq_along(docs)) writeLines(docs[[i]], paths[[i]])
  schema <- tarnwick_schema(batch_schema_text)
  local <- validate_json(paths, schema, file = TRUE, threads = 1)

  old_plan <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old_plan), add = TRUE)
  shares <- split(paths, rep(1:2, length.out = length(paths)))
  jobs <- lapply(shares, function(share) {
    future::future({
      list(pid = Sys.getpid(), result = tarnwick::validate_json(share, schema, file = TRUE, threads = 1))
    }, globals = list(share = share, schema = schema), packages = "tarnwick")
  })
  values <- lapply(jobs, future::value)
  expect_false(any(vapply(values, function(v) v$pid, 0) == Sys.getpid()))
  combined <- do.call(rbind, lapply(values, function(v) v$result))
  combined <- combined[match(paths, combined$file), ]
  row.names(combined) <- NULL
  expect_identical(combined, local)
})
