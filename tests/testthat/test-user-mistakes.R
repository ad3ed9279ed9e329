# What a new user meets first: the class of every failure of the batch
# interface, inputs given the wrong way round, the print and summary of a
# result, and the old name of tarnwick_schema().

person_schema_path <- function() system.file("extdata", "person.schema.json", package = "tarnwick")

test_that("argument faults are tarnwick_argument_error naming the argument", {
  schema <- tarnwick_schema('{"type": "object"}')
  cases <- list(
    list(function() validate_json(1, schema), "json"),
    list(function() validate_json("{}", schema, file = NA), "file"),
    list(function() validate_json("{}", schema, threads = 0), "threads"),
    list(function() validate_json("{}", 42), "schema"),
    list(function() validate_ndjson(c("a", "b"), schema), "file"),
    list(function() validate_ndjson("x.ndjson", schema, all = NA), "all"),
    list(function() tarnwick_schema("{}", ref = 1), "ref"),
    list(function() tarnwick_schema("{}", strict = "yes"), "strict"),
    list(function() tarnwick_schema(c("{}", "{}")), "schema"),
    list(function() tarnwick_schema(), "schema"),
    list(function() tarnwick_schema("{}", file = "x.json"), "file")
  )
  for (i in seq_along(cases)) {
    e <- tryCatch(cases[[i]][[1]](), error = function(e) e)
    expect_s3_class(e, "tarnwick_argument_error")
    expect_identical(e$argument, cases[[i]][[2]], info = conditionMessage(e))
    expect_null(conditionCall(e))
  }
})

test_that("files that cannot be read are tarnwick_file_error with their path", {
  schema <- tarnwick_schema('{"type": "object"}')
  missing <- file.path(tempdir(), "no-such-file.ndjson")
  cases <- list(
    list(function() validate_ndjson(missing, schema), missing, paste0("Cannot access JSON file:", missing)),
    list(function() validate_ndjson(tempdir(), schema), tempdir(), paste0("Cannot access JSON file:", tempdir(), " (a directory)")),
    list(function() tarnwick_schema(file = missing), missing, paste0("Cannot access JSON Schema file:", missing))
  )
  for (case in cases) {
    e <- tryCatch(case[[1]](), error = function(e) e)
    expect_s3_class(e, "tarnwick_file_error")
    expect_false(inherits(e, "C++Error"))
    expect_identical(e$path, case[[2]])
    expect_identical(conditionMessage(e), case[[3]])
  }
  # A document file that cannot be read stays a row of validate_json.
  row <- validate_json(missing, schema, file = TRUE)
  expect_true(is.na(row$valid))
  expect_identical(row$message, paste0("Cannot access JSON file:", missing))
})

test_that("a path given as a text, and a text given as a path, say so", {
  path <- person_schema_path()
  schema <- tarnwick_schema(file = path)
  hint <- paste0("The schema text looks like a file path; use tarnwick_schema(file = ", deparse(path), ").")
  for (call in list(function() tarnwick_schema(path), function() validate_json('{"name": 1}', path))) {
    e <- tryCatch(call(), error = function(e) e)
    expect_s3_class(e, "tarnwick_schema_parse_error")
    expect_identical(conditionMessage(e),
                     paste("JSON Schema is not well-formed JSON. Error(offset 0): Invalid value.", hint))
  }

  texts <- c(path = "~/x.json", existing = path, broken = '{"id": 1', word = "hello", number = "12x",
             gz = "data/people.ndjson.gz", f = "fay.json", string = '"a.json', valid = '{"id": 1, "name": "Ada"}')
  result <- validate_json(texts, schema)
  hint <- "looks like a file path; use file = TRUE"
  # The hint takes the place of the reader's reason; the other rows keep
  # the detail of their outcome.
  expected <- c(path = hint, existing = hint, broken = "at offset 8: Missing a comma or '}' after an object member.",
                word = "at offset 0: Invalid value.", number = "must be object, got integer", gz = hint, f = hint,
                string = "at offset 7: Missing a closing quotation mark in string.",
                valid = 'must have member "email"')
  expect_identical(setNames(result$detail, rownames(result)), expected)
  # The message column keeps its text.
  expect_identical(result["path", "message"], "JSON Input is not well-formed JSON. Error(offset 0): Invalid value.")

  files <- validate_json(c('{"id": 1}', "nope.json"), schema, file = TRUE)
  expect_identical(files$detail, c("looks like a JSON text; use file = FALSE", "Cannot access JSON file:nope.json"))

  e <- tryCatch(validate_ndjson('{"id": 1}', schema), error = function(e) e)
  expect_s3_class(e, "tarnwick_file_error")
  expect_match(conditionMessage(e), "looks like a JSON text: validate_ndjson() reads a file", fixed = TRUE)
})

test_that("a byte-order mark is skipped at the start of an NDJSON file only", {
  path <- tempfile(fileext = ".ndjson")
  bom <- as.raw(c(0xEF, 0xBB, 0xBF))
  writeBin(c(bom, charToRaw('{"a": 1}\n'), bom, charToRaw('{"a": 2}\n{"a": 3}\n')), path)
  result <- validate_ndjson(path, '{"type": "object"}', threads = 1, all = TRUE)
  expect_identical(result$code, c(0L, 100L, 0L))
  expect_identical(result$offset, c(NA, 0, NA))
  expect_identical(result$message[[2]], "JSON Input is not well-formed JSON. Error(offset 0): Invalid value.")
})

test_that("a result prints its counts and readable rows, and summarises its failures", {
  schema <- tarnwick_schema('{"type": "object", "required": ["id"], "properties": {"id": {"minimum": 1}}}')
  docs <- c(ada = '{"id": 7}', bob = '{"id": 0}', cy = '{"id": -3}', dee = "{}", eve = '{"id": ', fay = "people.json")
  result <- validate_json(docs, schema, threads = 2)
  expect_s3_class(result, "data.frame")
  expect_identical(names(result), c("valid", "code", "message", "schema_pointer", "keyword", "document_pointer",
                                    "offset", "detail"))

  printed <- capture.output(print(result))
  expect_identical(printed[[1]], "6 documents: 1 valid, 3 not valid, 2 not well-formed")
  expect_true(any(grepl("^fay .*looks like a file path", printed)))
  expect_true(any(grepl("^bob +FALSE +200 +minimum +#/id +must be >= 1, got 0", printed)))
  expect_identical(capture.output(print(result, rows = 2))[[5]], "... and 4 more rows")

  s <- summary(result)
  expect_identical(s$counts, c(documents = 6, valid = 1, invalid = 3, "not well-formed" = 2, unreadable = 0))
  expect_identical(s$failures$keyword, c("minimum", "required"))
  expect_identical(s$failures$schema_pointer, c("#/properties/id", "#"))
  expect_identical(s$failures$documents, c(2, 1))
  expect_identical(capture.output(print(s))[[7]], "  2  minimum at #/properties/id")

  # Subsets stay data frames and print as such.
  expect_identical(class(result[, c("valid", "code")]), c("tarnwick_result", "data.frame"))
  expect_identical(capture.output(print(result[, c("valid", "code")]))[[1]], "    valid code")
})

test_that("json_schema() still works, with a deprecation warning", {
  expect_warning(old <- json_schema('{"type": "object"}'), class = "deprecatedWarning")
  expect_s3_class(old, "tarnwick_schema")
  expect_warning(from_file <- json_schema(file = person_schema_path()), "tarnwick_schema")
  expect_identical(validate_json('{"id": 7, "name": "Ada", "email": "ada@example.org"}', from_file)$valid, TRUE)
})

test_that("comments = TRUE reads JSONC: comments and trailing commas", {
  schema <- tarnwick_schema('{"properties": {"a": {"type": "integer"}}}')
  cases <- data.frame(
    json = c('{"a": 1 // one\n}', '/* lead */ {"a": 1}', '{"a": 1,}', '[1, 2,]', '{"a": "x" /* note */}',
             '{"a": 1 /* never closed', '{"a": 1,,}'),
    with = c(0L, 0L, 0L, 0L, 200L, 100L, 100L),
    stringsAsFactors = FALSE)
  jsonc <- validate_json(cases$json, schema, comments = TRUE, threads = 2)
  plain <- validate_json(cases$json, schema)
  expect_identical(jsonc$code, cases$with)
  # Without comments the first comment is not well-formed, unless a violation
  # before it has already stopped the reading.
  expect_identical(plain$code, c(100L, 100L, 100L, 100L, 200L, 100L, 100L))
  expect_identical(json_is_valid(cases$json, schema, comments = TRUE), cases$with == 0L)

  path <- lines_file(c('{"a": 1} // first', '{"a": 2,}', '{"a": "no"} /* third */'))
  lines <- validate_ndjson(path, schema, comments = TRUE, all = TRUE)
  expect_identical(lines$code, c(0L, 0L, 200L))
  expect_identical(validate_ndjson(path, schema, all = TRUE)$code, c(100L, 100L, 200L))

  expect_error(validate_json("{}", schema, comments = NA), class = "tarnwick_argument_error")
  expect_error(validate_ndjson(path, schema, comments = "yes"), "'comments' must be TRUE or FALSE")
})

test_that("bytes after the gzip data of a file are reported, not dropped", {
  gzip_bytes <- function(lines) {
    path <- lines_file(lines, gzip = TRUE)
    readBin(path, "raw", file.size(path))
  }
  write_bytes <- function(bytes, fileext) {
    path <- tempfile(fileext = fileext)
    writeBin(bytes, path)
    path
  }
  trailing <- write_bytes(c(gzip_bytes('{"id": 1}'), charToRaw("not gzip")), ".json.gz")
  row <- validate_json(trailing, "{}", file = TRUE)
  expect_true(is.na(row$valid))
  expect_identical(row$message, paste0("Cannot access JSON file:", trailing, " (bytes after the end of its gzip data)"))

  nd <- write_bytes(c(gzip_bytes(c("{}", "{}")), as.raw(0)), ".ndjson.gz")
  e <- tryCatch(validate_ndjson(nd, "{}"), error = function(e) e)
  expect_s3_class(e, "tarnwick_file_error")
  expect_identical(conditionMessage(e), paste0("Cannot access JSON file:", nd, " (bytes after the end of its gzip data)"))

  # Members that follow one another are one stream, as gzip writes them.
  members <- write_bytes(c(gzip_bytes('{"id": 1}'), gzip_bytes('{"id": 2}')), ".ndjson.gz")
  expect_identical(validate_ndjson(members, "{}", all = TRUE)$code, c(0L, 0L))
})

test_that("repeated member names in a document are each judged and counted", {
  doc <- '{"a": 1, "a": "two"}'
  cases <- list(
    list(schema = '{"maxProperties": 1}', keyword = "maxProperties", pointer = "#"),
    list(schema = '{"properties": {"a": {"type": "integer"}}}', keyword = "type", pointer = "#/a")
  )
  for (case in cases) {
    row <- validate_json(doc, case$schema)
    expect_identical(row$keyword, case$keyword, info = case$schema)
    expect_identical(row$document_pointer, case$pointer, info = case$schema)
  }
})
