# The package's engine against the frozen one (fuzz/oracle/, the engine the
# package ran before its validator of its own): tests/engine/compare_engines
# runs both on the test-suite fixtures, the fuzz corpus and
# tests/engine/cases/, each schema also wrapped in allOf and not/not, and
# prints each draft's count of pairs whose outcome differs, and of schemas
# whose notices differ. It needs the checkout's sources and a C++17 compiler,
# so it runs from a checkout (make test) and is skipped in an installed
# package's check.

compare_binary <- function() {
  root <- normalizePath(file.path("..", ".."), mustWork = FALSE)
  script <- file.path(root, "tests", "engine", "compare.sh")
  if (!file.exists(script) || !dir.exists(file.path(root, "fuzz", "oracle", "src"))) return(NULL)
  r <- file.path(R.home("bin"), "R")
  cxx <- trimws(paste(system2(r, c("CMD", "config", "CXX17"), stdout = TRUE),
                      system2(r, c("CMD", "config", "CXX17STD"), stdout = TRUE)))
  if (!nzchar(cxx)) return(NULL)
  out <- suppressWarnings(system2("bash", c(shQuote(script), "--build-only"), stdout = TRUE, env = c(paste0("CXX=", shQuote(cxx)), paste0("COMPARE_BUILD=", shQuote(file.path(root, ".build", "compare-test"))))))
  status <- attr(out, "status")
  if (!is.null(status) && status != 0) stop("the comparison harness does not build")
  binary <- tail(out, 1)
  if (!file.exists(binary)) stop("the comparison harness does not build")
  binary
}

test_that("the engine gives the frozen engine's outcome, byte for byte, on every draft", {
  binary <- compare_binary()
  if (is.null(binary)) skip("not run from a checkout with the sources")
  root <- normalizePath(file.path("..", ".."))
  args <- c("--wrap", "--notices", "--show", "5",
            "--expect", file.path(root, "tests", "engine", "notices", "expected.tsv"),
            "--suite", file.path(root, "tests", "testthat", "fixtures", "json-schema-test-suite", "cases.tsv"),
            "--corpus", file.path(root, "fuzz", "corpus"),
            as.vector(rbind("--table", Sys.glob(file.path(root, "tests", "engine", "cases", "*.tsv")))))
  lines <- suppressWarnings(system2(binary, shQuote(args), stdout = TRUE))
  tallies <- grep("^draft [0-9]+: ", lines, value = TRUE)
  expect_setequal(sub(":.*", "", tallies), c("draft 04", "draft 06", "draft 07"))
  for (line in tallies) expect_match(line, "compared, 0 differences$", info = paste(lines, collapse = "\n"))
  # The compiler's notices: the frozen ones, but for the whole-number sizes of drafts 06/07.
  notices <- grep("^notices draft-0[467]: ", lines, value = TRUE)
  expect_setequal(sub(":.*", "", notices), c("notices draft-04", "notices draft-06", "notices draft-07"))
  for (line in notices) expect_match(line, "schemas compared, 0 differences, ", info = paste(lines, collapse = "\n"))
  expect_true(any(grepl("expected notices: [1-9][0-9]* schemas, 0 wrong", lines)), info = paste(lines, collapse = "\n"))
})

test_that("under drafts 06 and 07 a size written as 2.0 is enforced, as the compiler's notices say", {
  draft07 <- '{"$schema": "http://json-schema.org/draft-07/schema#", "maxItems": 2.0}'
  expect_identical(validate_json_with_schema("[1, 2, 3]", draft07)$value, 200)
  expect_identical(validate_json_with_schema("[1, 2]", draft07)$value, 0)
  # Draft 04 reads only an integer: there the notice is right.
  expect_identical(validate_json_with_schema("[1, 2, 3]", '{"maxItems": 2.0}')$value, 0)
})

# tests/engine/allocation_test.cpp: once warm, a validation validates a
# document of many values without calling operator new, for schemas of
# records, patterns, enum, const, uniqueItems, propertyNames, oneOf, $ref and
# if/then/else.
allocation_test_binary <- function() {
  root <- normalizePath(file.path("..", ".."), mustWork = FALSE)
  source_file <- file.path(root, "tests", "engine", "allocation_test.cpp")
  listing <- file.path(root, "tools", "engine-sources.sh")
  if (!file.exists(source_file) || !file.exists(listing) || !dir.exists(file.path(root, "src", "evaluate"))) return(NULL)
  r <- file.path(R.home("bin"), "R")
  cxx <- trimws(paste(system2(r, c("CMD", "config", "CXX17"), stdout = TRUE),
                      system2(r, c("CMD", "config", "CXX17STD"), stdout = TRUE)))
  if (!nzchar(cxx)) return(NULL)
  sources <- c(source_file, system2("bash", c(shQuote(listing), shQuote(file.path(root, "src"))), stdout = TRUE))
  headers <- grep("/vendor/", list.files(file.path(root, "src"), "\\.h$", recursive = TRUE, full.names = TRUE),
                  value = TRUE, invert = TRUE)
  build <- file.path(root, ".build", "allocation-test")
  dir.create(build, recursive = TRUE, showWarnings = FALSE)
  binary <- file.path(build, "allocation_test")
  stamp <- paste(c(cxx, tools::md5sum(c(sources, headers))), collapse = " ")
  stamp_file <- file.path(build, "stamp")
  if (file.exists(binary) && file.exists(stamp_file) && identical(readLines(stamp_file), stamp)) return(binary)
  libs <- system2("bash", c(shQuote(listing), "--libs"), stdout = TRUE)
  cflags <- system2("bash", c(shQuote(listing), "--cflags"), stdout = TRUE)
  flags <- c("-O2", "-DNDEBUG", paste0("-I", file.path(root, "src")))
  status <- system(paste(cxx, paste(shQuote(flags), collapse = " "), cflags, paste(shQuote(sources), collapse = " "),
                         "-o", shQuote(binary), libs))
  if (status != 0) stop("the allocation test does not build")
  writeLines(stamp, stamp_file)
  binary
}

test_that("a validation, once warm, allocates nothing per value", {
  binary <- allocation_test_binary()
  if (is.null(binary)) skip("not run from a checkout with the sources")
  lines <- suppressWarnings(system2(binary, stdout = TRUE))
  expect_true(length(grep("^ok ", lines)) > 0, info = paste(lines, collapse = "\n"))
  expect_identical(grep("^FAIL ", lines, value = TRUE), character(0))
})
