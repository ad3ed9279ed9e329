# make run DOC=... SCHEMA=... as a user types it: the verdict, then "valid" or
# "not valid", and no make error for a document that is merely not valid.
# Needs the checkout with the package installed in .lib (make test).

make_root <- function() {
  root <- normalizePath(file.path("..", ".."), mustWork = FALSE)
  if (!file.exists(file.path(root, "Makefile")) || !file.exists(file.path(root, "tools", "run.R")) ||
      !dir.exists(file.path(root, ".lib", "tarnwick")) || !nzchar(Sys.which("make"))) return(NULL)
  root
}

test_that("the verdict of make run ends with valid or not valid, without a make error", {
  root <- make_root()
  if (is.null(root)) skip("not run from a checkout with the package in .lib")
  schema <- file.path(root, "inst", "extdata", "person.schema.json")
  cases <- list(list(doc = "person.json", last = "valid", script_status = 0L),
                list(doc = "person-invalid.json", last = "not valid", script_status = 1L))
  old <- setwd(root)  # the script finds the package in ./.lib
  on.exit(setwd(old), add = TRUE)
  for (case in cases) {
    doc <- tempfile(fileext = ".json")  # a document of the user's own, not the bundled demo
    file.copy(file.path(root, "inst", "extdata", case$doc), doc)
    # The make recipe that make run calls once the package is built.
    out <- suppressWarnings(system2("make", c("-C", shQuote(root), "--no-print-directory", "--silent", "verdict",
                                              paste0("DOC=", shQuote(doc)), paste0("SCHEMA=", shQuote(schema))),
                                    stdout = TRUE, stderr = TRUE))
    expect_identical(utils::tail(out, 1), case$last, info = case$doc)
    expect_null(attr(out, "status"))
    expect_false(any(grepl("Error", out)), info = paste(out, collapse = "\n"))
    # The script itself gives the status to a caller that wants it.
    status <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"),
                                       c(shQuote(file.path(root, "tools", "run.R")), shQuote(doc), shQuote(schema)),
                                       stdout = FALSE, stderr = FALSE))
    expect_identical(status, case$script_status, info = case$doc)
  }
})
