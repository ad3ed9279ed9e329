# make run: validates one valid and one invalid bundled example, or the
# user's own DOC and SCHEMA files.
.libPaths(c(normalizePath(".lib"), .libPaths()))
library(tarnwick)
args <- commandArgs(trailingOnly = TRUE)
doc <- args[[1]]
schema <- args[[2]]
bundled <- normalizePath(doc, mustWork = FALSE) ==
  normalizePath("inst/extdata/person.json", mustWork = FALSE)
cat("validate_jsonfile_with_schemafile(\"", doc, "\", \"", schema, "\")\n", sep = "")
str(validate_jsonfile_with_schemafile(doc, schema))
if (bundled) {
  bad <- "inst/extdata/person-invalid.json"
  cat("\nvalidate_jsonfile_with_schemafile(\"", bad, "\", \"", schema, "\")\n", sep = "")
  str(validate_jsonfile_with_schemafile(bad, schema))
}
