# What R sees of the entry points: conversion, errors, the result list.

ops <- list(
  validate_json_with_schema = validate_json_with_schema,
  validate_json_with_schemafile = validate_json_with_schemafile,
  validate_jsonfile_with_schema = validate_jsonfile_with_schema,
  validate_jsonfile_with_schemafile = validate_jsonfile_with_schemafile
)

test_that("arguments that are not one string are refused, the second converted first", {
  not_compatible <- c("Rcpp::not_compatible", "C++Error", "error", "condition")
  cases <- list(
    list(1, "{}", "expecting a string"),
    list("1", 1L, "expecting a string"),
    list(TRUE, "{}", "expecting a string"),
    list(factor("a"), "{}", "expecting a string"),
    list(NULL, "{}", "expecting a string"),
    list(list("1"), "{}", "expecting a string"),
    list(quote(x), "{}", "expecting a string"),
    list(character(0), "{}", "expecting a single value"),
    list(c("1", "2"), "{}", "expecting a single value"),
    list("1", character(0), "expecting a single value"),
    list(1, character(0), "expecting a single value"),
    list(character(0), 1, "expecting a string"),
    list("", 1, "expecting a string")
  )
  for (name in names(ops)) {
    for (case in cases) {
      err <- raised(do.call(name, list(case[[1]], case[[2]]), quote = TRUE))
      info <- paste(name, deparse(case[[1]]), deparse(case[[2]]))
      expect_identical(conditionMessage(err), case[[3]], info = info)
      expect_identical(class(err), not_compatible, info = info)
      expect_null(err$cppstack, info = info)
      expect_identical(conditionCall(err)[[1]], as.name(name), info = info)
    }
  }
})

test_that("a fault raised by an operation carries its call and a stack trace", {
  f <- function() validate_json_with_schema("", "{}")
  err <- raised(f())
  expect_identical(names(unclass(err)), c("message", "call", "cppstack"))
  expect_identical(err$message, "JSON is empty")
  expect_identical(conditionCall(err), quote(validate_json_with_schema("", "{}")))
  expect_false(is.null(err$cppstack))
  expect_identical(class(err), c("Rcpp::exception", "C++Error", "error", "condition"))
  caught <- tryCatch(f(), "C++Error" = function(e) "caught")
  expect_identical(caught, "caught")
})

test_that("a stop() defined by the user cannot swallow the package's errors", {
  env <- globalenv()
  assign("stop", function(...) "swallowed", envir = env)
  on.exit(rm("stop", envir = env))
  err <- raised(validate_json_with_schema("", "{}"))
  expect_identical(conditionMessage(err), "JSON is empty")
})

test_that("the result list has exactly four named elements of fixed types", {
  res <- validate_json_with_schema('{"a": 1}', '{"properties": {"a": {"type": "string"}}}')
  expect_identical(names(attributes(res)), "names")
  expect_identical(names(res), c("value", "message", "schema", "jsonfile"))
  expect_type(res$value, "double")
  expect_false(identical(res$value, 200L))
  for (el in res) expect_length(el, 1)
  expect_type(res$message, "character")
  broken <- validate_json_with_schema("1", "[1,}")
  expect_length(broken$message, 1)
  expect_match(broken$message, "\n", fixed = TRUE)
})

test_that("sources are echoed byte for byte, whatever their encoding", {
  latin1 <- "\"caf\xe9\""
  Encoding(latin1) <- "latin1"
  attributed <- structure("[1]", names = "doc", note = "ignored")
  cases <- list(
    list("latin-1 text", latin1, "{}"),
    list("utf-8 schema", "\"x\"", "{\"description\": \"\u00e9t\u00e9 \u2713\"}"),
    list("named input", attributed, "{}"),
    list("long text", paste0("[", paste(rep("1", 1e5), collapse = ","), "]"), "{\"type\": \"array\"}")
  )
  for (case in cases) {
    res <- validate_json_with_schema(case[[2]], case[[3]])
    expect_identical(res$value, 0, info = case[[1]])
    expect_identical(charToRaw(res$jsonfile), charToRaw(case[[2]]), info = case[[1]])
    expect_identical(charToRaw(res$schema), charToRaw(case[[3]]), info = case[[1]])
  }
})

test_that("echoed strings are marked native, and NA comes back as the text NA", {
  utf8 <- enc2utf8("\"\u00e9t\u00e9\"")
  expect_identical(Encoding(utf8), "UTF-8")
  res <- validate_json_with_schema(utf8, "{}")
  expect_identical(Encoding(res$jsonfile), "unknown")
  expect_identical(charToRaw(res$jsonfile), charToRaw(utf8))
  res <- validate_json_with_schema(NA_character_, "{}")
  expect_identical(res$jsonfile, "NA")
  expect_false(is.na(res$jsonfile))
})

test_that(".Random.seed exists after the first call, returning or raising", {
  rscript <- file.path(R.home("bin"), "Rscript")
  libs <- paste(deparse(.libPaths()), collapse = "")
  for (call in c('validate_json_with_schema("1", "{}")', 'try(validate_json_with_schema("", "{}"), silent = TRUE)')) {
    code <- sprintf('.libPaths(%s); library(tarnwick); invisible(%s); cat(exists(".Random.seed", envir = globalenv()))',
                    libs, call)
    out <- system2(rscript, c("--vanilla", "-e", shQuote(code)), stdout = TRUE, stderr = FALSE)
    expect_identical(tail(out, 1), "TRUE", info = call)
  }
})
