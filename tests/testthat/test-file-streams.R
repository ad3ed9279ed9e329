# Files are read to their real end: a NUL byte is not the end of the input,
# and a read error is reported, never taken for the end.

# Writes raw bytes into a new temporary file.
bytes_file <- function(...) {
  path <- tempfile(fileext = ".json")
  writeBin(c(...), path)
  path
}
nul <- as.raw(0)

test_that("a NUL byte in a document file fails the parse at its offset", {
  cases <- list(
    list("after the root", list(charToRaw('{"a":1}'), nul, charToRaw("this is not json ]]]")), 7,
         "The document root must not be followed by other values."),
    list("before the root", list(nul, charToRaw("{}")), 0, "Invalid value."),
    list("in a string", list(charToRaw('["ab'), nul, charToRaw('c"]')), 4, "Invalid escape character in string."),
    list("between elements", list(charToRaw("[1,"), nul, charToRaw("2]")), 3, "Invalid value."),
    list("after the root, past the first buffer",
         list(charToRaw(paste0('"', strrep("x", 5000), '"')), nul, charToRaw("1")), 5002,
         "The document root must not be followed by other values.")
  )
  schema_file <- fixture_file('{"type": ["object", "array", "string"]}')
  for (case in cases) {
    doc <- do.call(bytes_file, case[[2]])
    for (op in list(validate_jsonfile_with_schema, validate_jsonfile_with_schemafile)) {
      schema <- if (identical(op, validate_jsonfile_with_schema)) '{"type": ["object", "array", "string"]}' else schema_file
      res <- op(doc, schema)
      expect_identical(res$value, 100, info = case[[1]])
      expect_identical(res$message, reader_parse_msg(case[[3]], case[[4]]), info = case[[1]])
    }
  }
})

test_that("a NUL byte in a schema file fails the schema's parse at its offset", {
  schema <- bytes_file(charToRaw('{"type":"object"}'), nul, charToRaw("]]]"))
  for (op in list(validate_json_with_schemafile, validate_jsonfile_with_schemafile)) {
    doc <- if (identical(op, validate_json_with_schemafile)) "{}" else fixture_file("{}")
    res <- op(doc, schema)
    expect_identical(res$value, 100)
    expect_identical(res$message,
                     schema_parse_msg(schema, 17, "The document root must not be followed by other values."))
  }
})

test_that("files of a whole number of read buffers end where they end", {
  for (size in c(4095, 4096, 4097, 8192)) {
    doc <- fixture_file(paste0('"', strrep("y", size - 2), '"'))
    schema <- fixture_file(paste0('{"maxLength": ', size - 2, "}"))
    expect_identical(validate_jsonfile_with_schemafile(doc, schema)$value, 0, info = size)
    expect_identical(validate_jsonfile_with_schema(doc, paste0('{"maxLength": ', size - 3, "}"))$value, 200,
                     info = size)
  }
})

test_that("a directory given as a file is a read error, not an empty input", {
  dir <- tempfile("dir")
  dir.create(dir)
  schema_file <- fixture_file("{}")
  for (op in list(validate_jsonfile_with_schema, validate_jsonfile_with_schemafile)) {
    schema <- if (identical(op, validate_jsonfile_with_schema)) "{}" else schema_file
    err <- raised(op(dir, schema))
    expect_s3_class(err, "C++Error")
    expect_identical(conditionMessage(err), paste0("Cannot access JSON file:", dir))
  }
  before <- open_descriptors()
  console <- capture.output(res <- validate_json_with_schemafile("{}", dir), type = "message")
  expect_identical(res$value, 1)
  expect_identical(res$message, paste0("Schema file '", dir, "' not found\n"))
  expect_identical(console, paste0("Schema file '", dir, "' not found"))
  expect_identical(res$schema, dir)
  console <- capture.output(res <- validate_jsonfile_with_schemafile(fixture_file("{}"), dir), type = "message")
  expect_identical(res$value, 1)
  expect_identical(res$message, paste0("Schema file '", dir, "' not found\n"))
  expect_identical(open_descriptors(), before)
})
