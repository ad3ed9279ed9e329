# The engine's own checks (tests/engine/engine_test.cpp): limits lowered to
# test the refusal at the reader's 32-bit counts without gigabytes of input,
# read errors in the middle of a file, and the decimal rule of "multipleOf";
# and the pattern matcher's (tests/engine/pattern_test.cpp): its byte
# automaton against RE2, its fallbacks, first searches from two threads.
# They need the checkout's sources and a C++17 compiler, so they run from a
# checkout (make test) and are skipped in an installed package's check.

# The check program `name` built from tests/engine/NAME.cpp and the engine's
# sources (those of `only`, when given).
engine_test_binary <- function(name = "engine_test", only = NULL) {
  root <- normalizePath(file.path("..", ".."), mustWork = FALSE)
  test_source <- file.path(root, "tests", "engine", paste0(name, ".cpp"))
  if (!file.exists(test_source) || !file.exists(file.path(root, "src", "engine.h"))) return(NULL)
  r <- file.path(R.home("bin"), "R")
  cxx <- trimws(paste(system2(r, c("CMD", "config", "CXX17"), stdout = TRUE),
                      system2(r, c("CMD", "config", "CXX17STD"), stdout = TRUE)))
  if (!nzchar(cxx)) return(NULL)
  listing <- file.path(root, "tools", "engine-sources.sh")
  if (!file.exists(listing)) return(NULL)
  engine <- system2("bash", c(shQuote(listing), shQuote(file.path(root, "src"))), stdout = TRUE)
  if (!is.null(only)) engine <- engine[basename(engine) %in% only]
  sources <- c(test_source, engine)
  libs <- system2("bash", c(shQuote(listing), "--libs"), stdout = TRUE)
  headers <- grep("/vendor/", list.files(file.path(root, "src"), "\\.h$", recursive = TRUE, full.names = TRUE), value = TRUE, invert = TRUE)
  build <- file.path(root, ".build", "engine-checks", name)
  dir.create(build, recursive = TRUE, showWarnings = FALSE)
  binary <- file.path(build, name)
  stamp <- paste(c(cxx, tools::md5sum(c(sources, headers))), collapse = " ")
  stamp_file <- file.path(build, "stamp")
  if (file.exists(binary) && file.exists(stamp_file) && identical(readLines(stamp_file), stamp)) return(binary)
  cflags <- system2("bash", c(shQuote(listing), "--cflags"), stdout = TRUE)
  flags <- c("-O2", "-DNDEBUG", paste0("-I", file.path(root, "src")))
  status <- system(paste(cxx, paste(shQuote(flags), collapse = " "), cflags, paste(shQuote(sources), collapse = " "),
                         "-o", shQuote(binary), libs))
  if (status != 0) stop("the checks of ", name, " do not build")
  writeLines(stamp, stamp_file)
  binary
}

expect_checks_pass <- function(binary) {
  if (is.null(binary)) skip("not run from a checkout with the sources")
  lines <- system2(binary, stdout = TRUE)
  expect_true(length(lines) > 0)
  for (line in lines) expect_true(startsWith(line, "ok "), info = line)
}

test_that("the engine's checks pass", {
  expect_checks_pass(engine_test_binary())
})

test_that("the pattern matcher's checks pass", {
  expect_checks_pass(engine_test_binary("pattern_test", c("pattern.cpp", "pattern_dfa.cpp", "ecma_translate.cpp", "pcre2_bounds.cpp")))
})
