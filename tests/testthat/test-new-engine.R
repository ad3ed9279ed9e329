# The new engine (src/program/, src/evaluate/) against the engine of
# src/engine.h: tests/engine/compare_engines runs both on the test-suite
# fixtures, the fuzz corpus and tests/engine/cases/, each schema also wrapped
# in allOf and not/not, and prints each draft's count of pairs whose outcome
# differs. It needs the checkout's sources and a C++17 compiler, so it runs
# from a checkout (make test) and is skipped in an installed package's check.

compare_binary <- function() {
  root <- normalizePath(file.path("..", ".."), mustWork = FALSE)
  harness <- file.path(root, "tests", "engine", c("compare_engines.cpp", "old_engine.cpp", "new_engine.cpp"))
  listing <- file.path(root, "tools", "engine-sources.sh")
  if (!all(file.exists(harness)) || !file.exists(listing) || !dir.exists(file.path(root, "src", "evaluate"))) return(NULL)
  r <- file.path(R.home("bin"), "R")
  cxx <- trimws(paste(system2(r, c("CMD", "config", "CXX17"), stdout = TRUE),
                      system2(r, c("CMD", "config", "CXX17STD"), stdout = TRUE)))
  if (!nzchar(cxx)) return(NULL)
  new_engine <- unlist(lapply(c("program", "evaluate", "verdict"),
                              function(d) Sys.glob(file.path(root, "src", d, "*.cpp"))))
  sources <- c(harness, system2("bash", c(shQuote(listing), shQuote(file.path(root, "src"))), stdout = TRUE), new_engine)
  headers <- c(Sys.glob(file.path(root, "src", "*.h")), Sys.glob(file.path(root, "src", "*", "*.h")))
  build <- file.path(root, ".build", "compare-test")
  dir.create(build, recursive = TRUE, showWarnings = FALSE)
  binary <- file.path(build, "compare_engines")
  stamp <- paste(c(cxx, tools::md5sum(c(sources, headers))), collapse = " ")
  stamp_file <- file.path(build, "stamp")
  if (file.exists(binary) && file.exists(stamp_file) && identical(readLines(stamp_file), stamp)) return(binary)
  libs <- system2("bash", c(shQuote(listing), "--libs"), stdout = TRUE)
  cflags <- system2("bash", c(shQuote(listing), "--cflags"), stdout = TRUE)
  flags <- c("-O2", "-DNDEBUG", paste0("-I", file.path(root, "src")))
  status <- system(paste(cxx, paste(shQuote(flags), collapse = " "), cflags, paste(shQuote(sources), collapse = " "),
                         "-o", shQuote(binary), libs))
  if (status != 0) stop("the comparison harness does not build")
  writeLines(stamp, stamp_file)
  binary
}

test_that("the new engine gives today's outcome, byte for byte, on every draft", {
  binary <- compare_binary()
  if (is.null(binary)) skip("not run from a checkout with the sources")
  root <- normalizePath(file.path("..", ".."))
  args <- c("--wrap", "--show", "5",
            "--suite", file.path(root, "tests", "testthat", "fixtures", "json-schema-test-suite", "cases.tsv"),
            "--corpus", file.path(root, "fuzz", "corpus"),
            as.vector(rbind("--table", Sys.glob(file.path(root, "tests", "engine", "cases", "*.tsv")))))
  lines <- suppressWarnings(system2(binary, shQuote(args), stdout = TRUE))
  tallies <- grep("^draft [0-9]+: ", lines, value = TRUE)
  expect_setequal(sub(":.*", "", tallies), c("draft 04", "draft 06", "draft 07"))
  for (line in tallies) expect_match(line, "compared, 0 differences$", info = paste(lines, collapse = "\n"))
})
