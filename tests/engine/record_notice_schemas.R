# Runs tests/testthat/test-schema-notices.R with the package's schema_notices()
# traced and writes every schema it is given as one line of a table of
# tests/engine/compare_engines (schema, a tab, the document "null"); JSON
# whitespace (newlines, tabs) becomes a space, and schemas of more than
# 100000 bytes (the long chains) are left out.
#   Rscript tests/engine/record_notice_schemas.R tests/engine/cases/notices.tsv
args <- commandArgs(trailingOnly = TRUE)
out <- normalizePath(args[[1]], mustWork = FALSE)
.libPaths(c(normalizePath(".lib"), .libPaths()))
suppressPackageStartupMessages(library(testthat))
library(tarnwick)

seen <- new.env()
seen$schemas <- character()
ns <- asNamespace("tarnwick")
original <- get("schema_notices", ns)
recording <- function(schema) {
  if (is.character(schema) && length(schema) == 1 && !is.na(schema)) seen$schemas <- c(seen$schemas, schema)
  original(schema)
}
unlockBinding("schema_notices", ns)
assign("schema_notices", recording, envir = ns)
lockBinding("schema_notices", ns)

invisible(testthat::test_file("tests/testthat/test-schema-notices.R", package = "tarnwick",
                              load_package = "installed", reporter = "silent", stop_on_failure = FALSE))
schemas <- unique(gsub("[\t\n\r]", " ", enc2utf8(seen$schemas), useBytes = TRUE))
schemas <- schemas[nchar(schemas, type = "bytes") <= 100000 & nzchar(schemas)]
header <- c("# The schemas of tests/testthat/test-schema-notices.R, recorded by",
            "# tests/engine/record_notice_schemas.R; each with the document null.")
writeLines(c(header, paste0(schemas, "\tnull")), out, useBytes = TRUE)
cat(length(schemas), "schemas written to", out, "\n")
