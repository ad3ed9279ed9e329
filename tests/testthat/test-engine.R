# The engine's own checks (tests/engine/engine_test.cpp): limits lowered to
# test the refusal at the reader's 32-bit counts without gigabytes of input,
# read errors in the middle of a file, and the decimal rule of "multipleOf".
# They need the checkout's sources and a C++17 compiler, so they run from a
# checkout (make test) and are skipped in an installed package's check.

engine_test_binary <- function() {
  root <- normalizePath(file.path("..", ".."), mustWork = FALSE)
  test_source <- file.path(root, "tests", "engine", "engine_test.cpp")
  if (!file.exists(test_source) || !file.exists(file.path(root, "src", "engine.h"))) return(NULL)
  r <- file.path(R.home("bin"), "R")
  cxx <- trimws(paste(system2(r, c("CMD", "config", "CXX17"), stdout = TRUE),
                      system2(r, c("CMD", "config", "CXX17STD"), stdout = TRUE)))
  if (!nzchar(cxx)) return(NULL)
  listing <- file.path(root, "tools", "engine-sources.sh")
  if (!file.exists(listing)) return(NULL)
  sources <- c(test_source, system2("bash", c(shQuote(listing), shQuote(file.path(root, "src"))), stdout = TRUE))
  libs <- system2("bash", c(shQuote(listing), "--libs"), stdout = TRUE)
  headers <- Sys.glob(file.path(root, "src", "*.h"))
  build <- file.path(root, ".build", "engine-test")
  dir.create(build, recursive = TRUE, showWarnings = FALSE)
  binary <- file.path(build, "engine_test")
  stamp <- paste(c(cxx, tools::md5sum(c(sources, headers))), collapse = " ")
  stamp_file <- file.path(build, "stamp")
  if (file.exists(binary) && file.exists(stamp_file) && identical(readLines(stamp_file), stamp)) return(binary)
  cflags <- system2("bash", c(shQuote(listing), "--cflags"), stdout = TRUE)
  flags <- c("-O2", "-DNDEBUG", paste0("-I", file.path(root, "src")))
  status <- system(paste(cxx, paste(shQuote(flags), collapse = " "), cflags, paste(shQuote(sources), collapse = " "),
                         "-o", shQuote(binary), libs))
  if (status != 0) stop("the engine checks do not build")
  writeLines(stamp, stamp_file)
  binary
}

test_that("the engine's checks pass", {
  binary <- engine_test_binary()
  if (is.null(binary)) skip("not run from a checkout with the sources")
  lines <- system2(binary, stdout = TRUE)
  expect_true(length(lines) > 0)
  for (line in lines) expect_true(startsWith(line, "ok "), info = line)
})
