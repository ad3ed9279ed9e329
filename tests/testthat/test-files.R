# The three operations that read the document, the schema or both from files.

schema_text <- '{"type": "object", "required": ["id"]}'
good_doc <- '{"id": 1}'

test_that("file operations give the codes and texts of the text operation", {
  schema_file <- fixture_file(schema_text)
  good_file <- fixture_file(good_doc)
  bad_file <- fixture_file("{}")
  broken_file <- fixture_file('{"id": 1')
  empty_file <- fixture_file("")
  broken_schema <- fixture_file("[1,}")
  empty_schema <- fixture_file("")
  cases <- list(
    list("text + schema file", validate_json_with_schemafile, good_doc, schema_file, 0,
         "JSON string is valid with respect to Schema"),
    list("file + schema text", validate_jsonfile_with_schema, good_file, schema_text, 0,
         "JSON string is valid with respect to Schema"),
    list("file + schema file", validate_jsonfile_with_schemafile, good_file, schema_file, 0,
         "JSON file is valid with respect to Schema"),
    list("violation in file", validate_jsonfile_with_schemafile, bad_file, schema_file, 200,
         invalid_msg("#", "required", "#")),
    list("broken file", validate_jsonfile_with_schema, broken_file, schema_text, 100,
         reader_parse_msg(8, "Missing a comma or '}' after an object member.")),
    list("empty file", validate_jsonfile_with_schemafile, empty_file, schema_file, 100,
         reader_parse_msg(0, "The document is empty.")),
    list("broken schema file names the path", validate_json_with_schemafile, good_doc, broken_schema, 100,
         schema_parse_msg(broken_schema, 3, "Invalid value.")),
    list("empty schema file", validate_jsonfile_with_schemafile, good_file, empty_schema, 100,
         schema_parse_msg(empty_schema, 0, "The document is empty.")),
    list("broken schema text, file never read", validate_jsonfile_with_schema, broken_file, "{", 100,
         schema_parse_msg("{", 1, "Missing a name for object member."))
  )
  for (case in cases) {
    res <- case[[2]](case[[3]], case[[4]])
    expect_identical(res$value, case[[5]], info = case[[1]])
    expect_identical(res$message, case[[6]], info = case[[1]])
    expect_identical(res$schema, case[[4]], info = case[[1]])
    expect_identical(res$jsonfile, case[[3]], info = case[[1]])
  }
})

test_that("argument faults are raised in order: document first, emptiness before access", {
  missing_json <- file.path(tempdir(), "no-such.json")
  missing_schema <- file.path(tempdir(), "no-such.schema.json")
  schema_file <- fixture_file(schema_text)
  good_file <- fixture_file(good_doc)
  cases <- list(
    list(validate_json_with_schema, "", "", "JSON is empty"),
    list(validate_json_with_schema, "1", "", "JSON Schema is empty"),
    list(validate_json_with_schemafile, "", missing_schema, "JSON is empty"),
    list(validate_json_with_schemafile, "1", "", "JSON Schema file is not set"),
    list(validate_json_with_schemafile, "1", missing_schema, "Cannot access JSON Schema file"),
    list(validate_jsonfile_with_schema, "", "", "JSON file is not set"),
    list(validate_jsonfile_with_schema, missing_json, "", "JSON Schema is empty"),
    list(validate_jsonfile_with_schema, missing_json, "{", paste0("Cannot access JSON file:", missing_json)),
    list(validate_jsonfile_with_schemafile, "", "", "JSON file is not set"),
    list(validate_jsonfile_with_schemafile, missing_json, "", "JSON Schema file is not set"),
    list(validate_jsonfile_with_schemafile, missing_json, missing_schema,
         paste0("Cannot access JSON file:", missing_json)),
    list(validate_jsonfile_with_schemafile, good_file, missing_schema,
         paste0("Cannot access JSON Schema file:", missing_schema))
  )
  for (case in cases) {
    err <- raised(case[[1]](case[[2]], case[[3]]))
    expect_identical(conditionMessage(err), case[[4]], info = case[[4]])
    expect_identical(class(err), c("Rcpp::exception", "C++Error", "error", "condition"), info = case[[4]])
  }
})

test_that("a schema file that exists but cannot be opened gives code 1 and one console line", {
  path <- unopenable_path()
  expect_false(is.null(path), label = "an unopenable path could be made")
  expected <- paste0("Schema file '", path, "' not found\n")
  for (op in list(validate_json_with_schemafile, validate_jsonfile_with_schemafile)) {
    doc <- if (identical(op, validate_json_with_schemafile)) good_doc else fixture_file(good_doc)
    console <- capture.output(res <- op(doc, path), type = "message")
    expect_identical(res$value, 1)
    expect_identical(res$message, expected)
    expect_identical(res$schema, path)
    expect_identical(res$jsonfile, doc)
    expect_identical(paste0(console, "\n", collapse = ""), expected)
  }
})

test_that("a JSON file that exists but cannot be opened is raised as inaccessible", {
  path <- unopenable_path()
  expect_false(is.null(path), label = "an unopenable path could be made")
  schema_file <- fixture_file(schema_text)
  for (op in list(validate_jsonfile_with_schema, validate_jsonfile_with_schemafile)) {
    schema <- if (identical(op, validate_jsonfile_with_schema)) schema_text else schema_file
    err <- raised(op(path, schema))
    expect_identical(conditionMessage(err), paste0("Cannot access JSON file:", path))
    expect_s3_class(err, "Rcpp::exception")
  }
})

test_that("no file stays open, whatever the outcome", {
  skip_if_not(dir.exists("/proc/self/fd"), "no /proc/self/fd on this system")
  schema_file <- fixture_file(schema_text)
  broken_schema <- fixture_file("[1,}")
  files <- vapply(c(good_doc, "{}", "[1,2"), fixture_file, "")
  unopenable <- unopenable_path()
  before <- open_descriptors()
  for (i in 1:50) {
    for (f in files) {
      validate_jsonfile_with_schemafile(f, schema_file)
      validate_jsonfile_with_schemafile(f, broken_schema)
      validate_jsonfile_with_schema(f, schema_text)
      validate_json_with_schemafile(good_doc, schema_file)
    }
    raised(validate_jsonfile_with_schemafile(file.path(tempdir(), "none"), schema_file))
    if (!is.null(unopenable)) {
      capture.output(invisible(validate_json_with_schemafile(good_doc, unopenable)), type = "message")
      raised(validate_jsonfile_with_schema(unopenable, schema_text))
    }
  }
  expect_identical(open_descriptors(), before)
})

test_that("paths come back byte for byte, a UTF-8 name among them", {
  path <- fixture_file(good_doc, name = "donn\u00e9es-\u00e9t\u00e9.json")
  relative <- fixture_file(good_doc)
  old <- setwd(dirname(relative))
  on.exit(setwd(old))
  for (p in c(path, basename(relative), paste0("./", basename(relative)))) {
    res <- validate_jsonfile_with_schema(p, schema_text)
    expect_identical(res$value, 0, info = p)
    expect_identical(charToRaw(res$jsonfile), charToRaw(p), info = p)
  }
})
