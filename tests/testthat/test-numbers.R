# Numbers are judged on the values written: the exact integer, or the double
# nearest to the decimal, in schemas and documents alike; "multipleOf" on
# decimal values.

verdicts <- function(cases) {
  for (case in cases) {
    res <- validate_json_with_schema(case[[1]], case[[2]])
    expect_identical(res$value, case[[3]], info = paste(case[[1]], "against", case[[2]]))
  }
}

test_that("decimals are read to the nearest double, in the schema and the document", {
  verdicts(list(
    # one step above the limit, which the default reading rounded down
    list("25760.108393841074", '{"maximum": 25760.10839384107}', 200),
    list("25760.10839384107", '{"maximum": 25760.10839384107}', 0),
    list("1000000000000000.1", '{"maximum": 1000000000000000}', 200),
    list("1000000000000000.1", '{"exclusiveMaximum": true, "maximum": 1000000000000000.1}', 200),
    list("9007199254740991.0", '{"minimum": 9007199254740991}', 0),
    list("9007199254740991", '{"maximum": 9007199254740991.0}', 0),
    list("[9007199254740991, 9007199254740991.0]", '{"uniqueItems": true}', 200),
    list("9007199254740991.0", '{"enum": [9007199254740991]}', 0),
    list("0.30000000000000004", '{"maximum": 0.3}', 200),
    list("1.7976931348623157e308", '{"minimum": 1.7976931348623157e308}', 0),
    # rapidjson's full-precision reading turned these into huge negatives
    list("1e-331", '{"minimum": 0}', 0),
    list("-1e-331", '{"maximum": 0}', 0),
    list("0.0000000000000000000000000000001e-300", '{"minimum": 0}', 0),
    list("4.9406564584124654e-324", '{"exclusiveMinimum": true, "minimum": 0}', 0),
    list("2.4703282292062327e-324", '{"exclusiveMinimum": true, "minimum": 0}', 200),
    # integers keep their exact value and kind
    list("-9223372036854775808", '{"type": "integer", "minimum": -9223372036854775808}', 0),
    list("18446744073709551615", '{"type": "integer", "maximum": 18446744073709551614}', 200),
    list("18446744073709551616", '{"type": "integer"}', 200),
    list("-0", '{"type": "integer", "maximum": 0}', 0),
    list("1.0", '{"type": "integer"}', 200),
    list("1e2", '{"type": "number", "enum": [100]}', 0)
  ))
})

test_that("a number beyond the double range is not well-formed, at its offset", {
  cases <- list(
    list("[1, 1.8e308]", "{}", reader_parse_msg(4, "Number too big to be stored in double.")),
    list("-1.7976931348623159e308", "{}", reader_parse_msg(0, "Number too big to be stored in double.")),
    list("1e309", "{}", reader_parse_msg(0, "Number too big to be stored in double."))
  )
  for (case in cases) {
    res <- validate_json_with_schema(case[[1]], case[[2]])
    expect_identical(res$value, 100, info = case[[1]])
    expect_identical(res$message, case[[3]], info = case[[1]])
  }
  schema <- '{"maximum": 2e308}'
  res <- validate_json_with_schema("1", schema)
  expect_identical(res$message, schema_parse_msg(schema, 12, "Number too big to be stored in double."))
})

test_that("multipleOf holds when the decimal quotient is an exact integer", {
  verdicts(list(
    list("19.99", '{"multipleOf": 0.01}', 0),
    list("9.99", '{"multipleOf": 0.01}', 0),
    list("0.07", '{"multipleOf": 0.01}', 0),
    list("-0.07", '{"multipleOf": 0.01}', 0),
    list("0.3", '{"multipleOf": 0.1}', 0),
    list("2", '{"multipleOf": 1e-300}', 0),
    list("2147483648", '{"multipleOf": 1e-300}', 0),
    list("9223372036854775807", '{"multipleOf": 0.5}', 0),
    list("1e308", '{"multipleOf": 1e-308}', 0),
    list("1e308", '{"multipleOf": 7}', 200),
    list("1e22", '{"multipleOf": 1024}', 0),
    list("7.5", '{"multipleOf": 2.5}', 0),
    list("0", '{"multipleOf": 0.3}', 0),
    list("4.0", '{"multipleOf": 2.0}', 0),
    list("0.6000000000000001", '{"multipleOf": 0.1}', 200),
    list("1e308", '{"multipleOf": 0.3}', 200),
    list("19.999", '{"multipleOf": 0.01}', 200),
    list("0.5", '{"multipleOf": 0.1}', 0),
    list("0.05", '{"multipleOf": 0.1}', 200),
    list("1", '{"multipleOf": 0.3}', 200),
    list("18446744073709551615", '{"multipleOf": 3}', 0),
    list("18446744073709551615", '{"multipleOf": 0.2}', 0),
    list("18446744073709551615", '{"multipleOf": 0.7}', 200),
    list("1.5e-323", '{"multipleOf": 5e-324}', 0),
    list("1.5e-323", '{"multipleOf": 1e-323}', 200)
  ))
})

test_that("a number across a refill of a file's buffer is read whole, by every file operation", {
  # The number starts 4 bytes before the 4096th byte (the file operations'
  # buffer) or the 65535th (the batch's, plain files); only its exact value
  # passes "maximum", and an error inside it is at its own offset.
  schema_text <- '{"items": {"maximum": 1234.5678}}'
  schema_file <- fixture_file(schema_text)
  schema <- tarnwick_schema(schema_text)
  across <- function(at, number) paste0("[1, 2.5, ", strrep(" ", at - 4 - 9), number, ", -3e2]")
  for (at in c(4096, 65535)) {
    texts <- c(across(at, "1234.5678"), across(at, "1234.56781"), across(at, "-1234.5678e-1"), across(at, "1.e5"))
    codes <- c(0L, 200L, 0L, 100L)
    error <- reader_parse_msg(at - 2, "Miss fraction part in number.")
    plain <- vapply(texts, function(text) fixture_file(text), "")
    gzipped <- vapply(texts, function(text) {
      path <- tempfile(fileext = ".json.gz")
      con <- gzfile(path, "wb")
      writeBin(charToRaw(text), con)
      close(con)
      path
    }, "")
    for (i in seq_along(texts)) {
      info <- paste("number at", at - 4, "case", i)
      single <- validate_jsonfile_with_schemafile(plain[[i]], schema_file)
      expect_identical(as.integer(single$value), codes[[i]], info = info)
      text <- validate_json_with_schema(texts[[i]], schema_text)
      expect_identical(text$value, single$value, info = info)
      if (codes[[i]] != 0L) expect_identical(text$message, single$message, info = info)
      if (i == 4) expect_identical(single$message, error, info = info)
    }
    batch <- validate_json(c(plain, gzipped), schema, file = TRUE)
    expect_identical(batch$code, c(codes, codes), info = paste("batch, number at", at - 4))
    expect_identical(batch$document_pointer[c(2, 6)], c("#/2", "#/2"))
    expect_identical(batch$message[c(4, 8)], c(error, error))
  }
})
