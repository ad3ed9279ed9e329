# Runs the package's test suite against the copy installed in .lib and ends
# with the line "N passed, N failed"; exits non-zero when a test failed.
# TARNWICK_LIB: another library to test (the strict build puts its own there).
.libPaths(c(normalizePath(Sys.getenv("TARNWICK_LIB", ".lib")), .libPaths()))
suppressPackageStartupMessages(library(testthat))
library(tarnwick)
results <- testthat::test_dir("tests/testthat", package = "tarnwick", load_package = "installed",
                              reporter = "summary", stop_on_failure = FALSE)
kinds <- unlist(lapply(results, function(test) {
  vapply(test$results, function(e) class(e)[[1]], character(1))
}))
passed <- sum(kinds == "expectation_success")
failed <- sum(kinds %in% c("expectation_failure", "expectation_error"))
skipped <- sum(kinds == "expectation_skip")
cat(sprintf("\n%d passed, %d failed%s\n", passed, failed,
            if (skipped > 0) sprintf(", %d skipped", skipped) else ""))
quit(status = if (failed > 0) 1 else 0)
