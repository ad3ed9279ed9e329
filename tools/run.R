# make run: validates one valid and one invalid bundled example and the
# bundled NDJSON sample, or the user's own DOC and SCHEMA files, ending with
# "valid" or "not valid"; exits with status 1 when the user's document is not
# valid (Rscript tools/run.R DOC SCHEMA gives that status to a caller).
.libPaths(c(normalizePath(".lib"), .libPaths()))
library(tarnwick)
args <- commandArgs(trailingOnly = TRUE)
doc <- args[[1]]
schema <- args[[2]]
bundled <- normalizePath(doc, mustWork = FALSE) ==
  normalizePath("inst/extdata/person.json", mustWork = FALSE)
cat("validate_jsonfile_with_schemafile(\"", doc, "\", \"", schema, "\")\n", sep = "")
result <- validate_jsonfile_with_schemafile(doc, schema)
str(result)
if (bundled) {
  bad <- "inst/extdata/person-invalid.json"
  cat("\nvalidate_jsonfile_with_schemafile(\"", bad, "\", \"", schema, "\")\n", sep = "")
  str(validate_jsonfile_with_schemafile(bad, schema))

  sample <- "inst/extdata/people.ndjson"
  cat("\nperson <- tarnwick_schema(file = \"", schema, "\")\n", sep = "")
  person <- tarnwick_schema(file = schema)
  print(person)
  cat("\nvalidate_ndjson(\"", sample, "\", person, threads = 2)\n", sep = "")
  failures <- validate_ndjson(sample, person, threads = 2)
  print(failures[, c("line", "code", "keyword", "document_pointer", "offset")], row.names = FALSE)
  cat(attr(failures, "lines"), "lines,", attr(failures, "valid_lines"), "valid\n")
} else {
  cat(if (result$value == 0) "valid" else "not valid", "\n", sep = "")
  if (result$value != 0) quit(status = 1)
}
