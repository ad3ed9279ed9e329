# validate_json(file = TRUE) and validate_ndjson(): files, gzip, NDJSON lines.

schema <- tarnwick_schema(batch_schema_text)

gzip_file <- function(text, fileext = ".json.gz") {
  path <- tempfile(fileext = fileext)
  con <- gzfile(path, "wb")
  writeBin(charToRaw(text), con)
  close(con)
  path
}

test_that("files: verdicts and messages of the file functions, rows for files that cannot be read", {
  good <- fixture_file('{"id": 1}')
  bad <- fixture_file('{"id": -1}')
  broken <- fixture_file('{"id": 1')
  missing <- file.path(tempdir(), "no-such-file.json")
  dir <- tempfile("dir")
  dir.create(dir)
  paths <- c(good, bad, broken, missing, dir, NA, "", gzip_file('{"id": 2}'), gzip_file('{"id": 2}', ".json"))
  result <- validate_json(paths, schema, file = TRUE)
  expect_identical(names(result)[[8]], "file")
  expect_identical(result$file, paths)
  expect_identical(result$code, c(0L, 200L, 100L, NA, NA, NA, NA, 0L, 0L))
  expect_identical(result$valid, c(TRUE, FALSE, FALSE, NA, NA, NA, NA, TRUE, TRUE))
  expect_identical(result$message[c(1, 2, 3)],
                   vapply(c(good, bad, broken), function(p) validate_jsonfile_with_schemafile(p, fixture_file(batch_schema_text))$message, ""),
                   ignore_attr = TRUE)
  expect_identical(result$message[[1]], "JSON file is valid with respect to Schema")
  expect_identical(result$message[4:7], c(paste0("Cannot access JSON file:", missing),
                                          paste0("Cannot access JSON file:", dir, " (a directory)"),
                                          "JSON file is missing (NA)", "JSON file is not set"))
})

test_that("paths R makes on first use (as.character of numbers) open the file of their own row", {
  dir <- tempfile("numbered")
  dir.create(dir)
  for (i in 1:6) writeLines(as.character(i * 10), file.path(dir, i))
  old <- setwd(dir)
  on.exit(setwd(old), add = TRUE)
  at_most <- tarnwick_schema('{"maximum": 30}')
  numbers <- c(1:3, NA, 5:7)
  for (threads in 1:2) {
    result <- validate_json(as.character(numbers), at_most, file = TRUE, threads = threads)
    expect_identical(result$valid, c(TRUE, TRUE, TRUE, NA, FALSE, FALSE, NA), info = threads)
    expect_identical(result$file, as.character(numbers), info = threads)
    expect_identical(result$message[[4]], "JSON file is missing (NA)", info = threads)
    expect_match(result$message[[7]], "7", fixed = TRUE, info = threads)
  }
})

test_that("a file that disappears between listing and reading is a row, the others are judged", {
  dir <- tempfile("listing")
  dir.create(dir)
  for (i in 1:6) writeLines(sprintf('{"id": %d}', i - 1), file.path(dir, sprintf("%d.json", i)))
  listed <- list.files(dir, full.names = TRUE)
  unlink(listed[[3]])
  result <- validate_json(listed, schema, file = TRUE)
  expect_identical(result$code, c(200L, 0L, NA, 0L, 0L, 0L))
  expect_identical(result$message[[3]], paste0("Cannot access JSON file:", listed[[3]]))
})

test_that("an unreadable file is a row, not an error", {
  path <- unopenable_path()
  skip_if(is.null(path), "no unreadable file can be made here")
  result <- validate_json(path, schema, file = TRUE)
  expect_identical(result$code, NA_integer_)
  expect_identical(result$message, paste0("Cannot access JSON file:", path))
})

test_that("~ is expanded in paths, and the path is reported as given", {
  home <- normalizePath("~")
  path <- tempfile(tmpdir = home, fileext = ".json")
  skip_if_not(file.create(path), "home directory not writable")
  on.exit(unlink(path))
  writeLines('{"id": 4}', path)
  given <- file.path("~", basename(path))
  result <- validate_json(given, schema, file = TRUE)
  expect_identical(result$code, 0L)
  expect_identical(result$file, given)
})

test_that("files: a byte-order mark is skipped, a NUL after the document is not well-formed, large files stream", {
  bom <- tempfile(fileext = ".json")
  writeBin(c(as.raw(c(0xef, 0xbb, 0xbf)), charToRaw('{"id": 1}')), bom)
  nul <- tempfile(fileext = ".json")
  writeBin(c(charToRaw('{"id": 1}'), as.raw(0), charToRaw("x")), nul)
  big <- tempfile(fileext = ".json")
  writeLines(c('{"id": 1, "pad": [', paste0(rep('"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"', 60000), collapse = ",\n"), '], "name": "A"}'), big)
  result <- validate_json(c(bom, nul, big, gzip_file(readChar(big, file.size(big)))), schema, file = TRUE)
  expect_identical(result$code, c(0L, 100L, 200L, 200L))
  expect_identical(result$message[[2]], reader_parse_msg(9, "The document root must not be followed by other values."))
  expect_identical(result$document_pointer[3:4], c("#/name", "#/name"))
})

test_that("a gzip file cut short has no verdict", {
  whole <- readBin(gzip_file(paste0('{"id": 1, "pad": [', paste(1:20000, collapse = ","), "]}")), "raw", 1e6)
  cut <- tempfile(fileext = ".json.gz")
  writeBin(whole[seq_len(length(whole) %/% 2)], cut)
  expect_identical(validate_json(cut, schema, file = TRUE)$message, paste0("Cannot access JSON file:", cut))
})

ndjson_lines <- c('{"id": 1}', '', '{"id": 0}', '{"id": 1', '  \t', '{"name": "x"}', '{"id": 7}\r', '[')

test_that("NDJSON: rows for the lines that are not valid, blank lines counted in line numbers", {
  result <- validate_ndjson(lines_file(ndjson_lines), schema)
  expect_s3_class(result, "tarnwick_ndjson_result")
  expect_identical(names(result), c("line", "valid", "code", "message", "schema_pointer", "keyword",
                                    "document_pointer", "offset", "detail"))
  expect_identical(result$line, c(3, 4, 6, 8))
  expect_identical(result$code, c(200L, 100L, 200L, 200L))
  expect_identical(result$message, vapply(ndjson_lines[c(3, 4, 6, 8)], function(x) single_verdict(x, batch_schema_text)$message, ""),
                   ignore_attr = TRUE)
  expect_identical(attr(result, "lines"), 6)
  expect_identical(attr(result, "valid_lines"), 2)
  expect_identical(attr(result, "blank_lines"), 2)
  expect_output(print(result), "6 lines, 2 valid, 4 not valid \\(2 blank lines skipped\\)")
  all <- validate_ndjson(lines_file(ndjson_lines), schema, all = TRUE)
  expect_identical(all$line, c(1, 3, 4, 6, 7, 8))
  expect_identical(all$valid, c(TRUE, FALSE, FALSE, FALSE, TRUE, FALSE))
  expect_identical(all$message[[1]], "JSON string is valid with respect to Schema")
})

test_that("NDJSON: gzip, a last line without a line feed, offsets within the line", {
  text <- paste0(paste(ndjson_lines, collapse = "\n"), "\n", '{"id": 9')
  plain <- fixture_file(text, fileext = ".ndjson")
  for (path in c(plain, gzip_file(text, ".ndjson.gz"))) {
    result <- validate_ndjson(path, schema)
    expect_identical(result$line, c(3, 4, 6, 8, 9), info = path)
    expect_identical(result$offset, c(NA, 8, NA, NA, 8), info = path)
  }
  expect_identical(nrow(validate_ndjson(fixture_file(""), schema)), 0L)
})

test_that("NDJSON: identical for one and two threads across many blocks and a line longer than a block", {
  set.seed(2)
  pool <- c(ndjson_lines, '{"id": 3, "name": "abc"}')
  lines <- sample(pool, 60000, replace = TRUE)
  long <- paste0('{"id": 2, "pad": "', strrep("x", 3e6), '", "name": "Z"}')
  lines[c(1, 30000)] <- long
  path <- lines_file(lines)
  one <- validate_ndjson(path, schema, threads = 1, all = TRUE)
  two <- validate_ndjson(path, schema, threads = 2, all = TRUE)
  expect_identical(one, two)
  expect_identical(attr(one, "lines") + attr(one, "blank_lines"), 60000)
  expect_identical(one$keyword[one$line %in% c(1, 30000)], c("pattern", "pattern"))
  expect_identical(validate_ndjson(path, schema, threads = 2)$line, one$line[!one$valid])
})

test_that("NDJSON: a file that cannot be read, and bad arguments, are errors", {
  expect_error(validate_ndjson(file.path(tempdir(), "none.ndjson"), schema),
               "Cannot access JSON file:.*none.ndjson")
  expect_error(validate_ndjson(tempdir(), schema), "\\(a directory\\)")
  expect_error(validate_ndjson(c("a", "b"), schema), "'file' must be one string")
  expect_error(validate_ndjson(lines_file("1"), schema, all = NA), "'all' must be TRUE or FALSE")
})
