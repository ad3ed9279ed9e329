# validate_json() and json_is_valid() over texts, and tarnwick_schema().

schema <- tarnwick_schema(batch_schema_text)

text_cases <- data.frame(
  json = c('{"id": 1, "name": "abc"}', '{"id": 0}', '{"name": "abc"}', '{"id": 1, "name": "ABC"}',
           '{"id": 1', '[1, 2', ' ', '{"id": 1} {"id": 2}', '{"id": 1}\n'),
  code = c(0L, 200L, 200L, 200L, 100L, 200L, 100L, 100L, 0L),
  schema_pointer = c(NA, "#/definitions/Id", "#", "#/properties/name", NA, "#", NA, NA, NA),
  keyword = c(NA, "minimum", "required", "pattern", NA, "type", NA, NA, NA),
  document_pointer = c(NA, "#/id", "#", "#/name", NA, "#", NA, NA, NA),
  offset = c(NA, NA, NA, NA, 8, NA, 1, 10, NA),
  stringsAsFactors = FALSE
)

test_that("each text gets the verdict and the exact message of the single-document function", {
  result <- validate_json(text_cases$json, schema)
  expect_identical(names(result), c("valid", "code", "message", "schema_pointer", "keyword",
                                    "document_pointer", "offset", "detail"))
  expect_identical(nrow(result), nrow(text_cases))
  for (i in seq_len(nrow(text_cases))) {
    info <- text_cases$json[[i]]
    single <- single_verdict(text_cases$json[[i]], batch_schema_text)
    expect_identical(result$code[[i]], text_cases$code[[i]], info = info)
    expect_identical(result$code[[i]], single$code, info = info)
    expect_identical(result$message[[i]], single$message, info = info)
    expect_identical(result$valid[[i]], text_cases$code[[i]] == 0L, info = info)
    expect_identical(result$schema_pointer[[i]], text_cases$schema_pointer[[i]], info = info)
    expect_identical(result$keyword[[i]], text_cases$keyword[[i]], info = info)
    expect_identical(result$document_pointer[[i]], text_cases$document_pointer[[i]], info = info)
    expect_identical(result$offset[[i]], as.numeric(text_cases$offset[[i]]), info = info)
  }
  expect_identical(json_is_valid(text_cases$json, schema), result$valid)
})

test_that("a schema given as text works like a compiled one", {
  expect_identical(validate_json(text_cases$json, batch_schema_text), validate_json(text_cases$json, schema))
})

test_that("rows without a verdict: NA elements; an empty text is not well-formed", {
  result <- validate_json(c(NA, "", '{"id": 2}'), schema)
  expect_identical(result$valid, c(NA, FALSE, TRUE))
  expect_identical(result$code, c(NA, 100L, 0L))
  expect_identical(result$message[1:2], c("JSON is missing (NA)", reader_parse_msg(0, "The document is empty.")))
})

test_that("names become row names, made unique; no names give plain row numbers", {
  expect_identical(row.names(validate_json(c(a = "1", b = "2"), "{}")), c("a", "b"))
  expect_identical(row.names(validate_json(c(a = "1", a = "2", "3"), "{}")), c("a", "a.1", "3"))
  expect_identical(.row_names_info(validate_json(c("1", "2"), "{}")), -2L)
  expect_identical(nrow(validate_json(character(0), schema)), 0L)
})

test_that("inputs as R users give them: latin1 converted, a byte-order mark skipped", {
  latin <- '{"name": "caf\xe9"}'
  Encoding(latin) <- "latin1"
  utf8 <- enc2utf8(latin)
  any_name <- tarnwick_schema('{"properties": {"name": {"maxLength": 4, "enum": ["caf\u00e9"]}}}')
  expect_identical(validate_json(c(latin, utf8), any_name)$code, c(0L, 0L))
  bom <- '\ufeff{"id": 1}'
  expect_identical(validate_json(c(bom, '\ufeff{"id": 1'), schema)$code, c(0L, 100L))
  # Offsets count the mark.
  expect_identical(validate_json('\ufeff[', "{}")$offset, 4)
})

test_that("texts in every encoding reach the validator as enc2utf8() makes them", {
  # The library reads each text's bytes as UTF-8 itself; what it sees must be
  # what enc2utf8() would have handed it, escapes of invalid native bytes
  # included ("caf<e9>" is seven characters).
  marked <- function(text, encoding) {
    Encoding(text) <- encoding
    text
  }
  inputs <- list(
    latin1 = marked('{"name": "caf\xe9"}', "latin1"),
    utf8 = enc2utf8(marked('{"name": "caf\xe9"}', "latin1")),
    native_invalid = '{"name": "caf\xe9"}',
    bytes = marked('{"name": "caf\xe9"}', "bytes"),
    ascii = '{"name": "cafe"}'
  )
  texts <- vapply(inputs, identity, "")
  short_name <- tarnwick_schema('{"properties": {"name": {"maxLength": 4, "enum": ["caf\\u00e9", "cafe"]}}}')
  for (threads in 1:2) {
    expect_identical(validate_json(texts, short_name, threads = threads),
                     validate_json(enc2utf8(texts), short_name, threads = threads), info = threads)
    expect_identical(json_errors(texts, short_name, threads = threads),
                     json_errors(enc2utf8(texts), short_name, threads = threads), info = threads)
  }
  result <- validate_json(texts, short_name)
  expect_identical(result$code, c(0L, 0L, if (l10n_info()[["UTF-8"]]) 200L else result$code[3], 200L, 0L))
  # The caller's vector is left as it was.
  expect_identical(Encoding(texts[["latin1"]]), "latin1")
})

test_that("columns that start alike stay apart when one of them is changed", {
  result <- validate_json(c("1", "2", "[1"), "{}")
  result$keyword[1] <- "x"
  result$detail[2] <- "y"
  expect_identical(result$keyword, c("x", NA, NA))
  expect_identical(result$schema_pointer, rep(NA_character_, 3))
  expect_identical(result$document_pointer, rep(NA_character_, 3))
  expect_identical(result$detail[1:2], c(NA, "y"))
  expect_identical(result$message[1:2], rep("JSON string is valid with respect to Schema", 2))
})

test_that("results are identical and in input order for one and two threads", {
  set.seed(1)
  pool <- c(text_cases$json, NA, "", '{"id": 3, "name": "x"}')
  docs <- sample(pool, 5000, replace = TRUE)
  one <- validate_json(docs, schema, threads = 1)
  two <- validate_json(docs, schema, threads = 2)
  expect_identical(one, two)
  expect_identical(one$message, validate_json(pool, schema, threads = 1)$message[match(docs, pool)])
})

test_that("texts R makes on first use (as.character of numbers) get the verdicts of their own row", {
  # Long enough for the texts to be handed to the workers in several runs.
  at_most <- tarnwick_schema('{"type": "integer", "maximum": 9000}')
  numbers <- c(1:4095, NA, 4097:10000)
  cases <- list(
    integers = list(json = as.character(numbers), valid = !is.na(numbers) & numbers <= 9000),
    doubles = list(json = as.character(numbers + 0.5), valid = rep(FALSE, length(numbers))),
    named = list(json = stats::setNames(as.character(numbers), paste0("r", seq_along(numbers))),
                 valid = !is.na(numbers) & numbers <= 9000)
  )
  for (label in names(cases)) {
    json <- cases[[label]]$json
    expected <- ifelse(is.na(numbers), NA, cases[[label]]$valid)
    for (threads in 1:2) {
      result <- validate_json(json, at_most, threads = threads)
      info <- paste(label, threads)
      expect_identical(result$valid, expected, info = info)
      expect_identical(result$message[is.na(numbers)], "JSON is missing (NA)", info = info)
      plain <- json
      plain[[1]] <- plain[[1]]  # a modified copy: an ordinary vector
      expect_identical(result, validate_json(plain, at_most, threads = 1), info = info)
    }
  }
})

test_that("threads: NULL takes the option; anything but a whole number is refused", {
  withr_threads <- function(value, code) {
    old <- options(tarnwick.threads = value)
    on.exit(options(old))
    code
  }
  expect_identical(withr_threads(1, json_is_valid("1", "{}")), TRUE)
  for (bad in list(0, -1, 1.5, NA, "2", c(1, 2))) {
    expect_error(json_is_valid("1", "{}", threads = bad), "'threads' must be NULL or one whole number",
                 info = deparse(bad))
  }
})

test_that("arguments that are not what the functions take are refused with a clear error", {
  expect_error(validate_json(1, schema), "'json' must be a character vector of JSON texts")
  expect_error(validate_json(1, schema, file = TRUE), "'json' must be a character vector of file paths")
  expect_error(validate_json("1", schema, file = NA), "'file' must be TRUE or FALSE")
  expect_error(validate_json("1", 42), "'schema' must be a tarnwick_schema")
})

test_that("tarnwick_schema: exactly one source; errors of a schema that cannot be used carry classes", {
  expect_error(tarnwick_schema(), "Give exactly one of 'schema'")
  expect_error(tarnwick_schema("{}", file = "x.json"), "Give exactly one of 'schema'")
  cases <- list(
    list(quote(tarnwick_schema("[1,}")), "tarnwick_schema_parse_error",
         "JSON Schema is not well-formed JSON. Error(offset 3): Invalid value."),
    # The reason the four operations give for the same schema, not the
    # reader's "handler stopped" of a refused number.
    list(quote(tarnwick_schema('{"maximum": 1e400}')), "tarnwick_schema_parse_error",
         "JSON Schema is not well-formed JSON. Error(offset 12): Number too big to be stored in double."),
    list(quote(tarnwick_schema(strrep("[", 1001))), "tarnwick_schema_parse_error",
         "JSON Schema is not well-formed JSON. Error(offset 1001): Nesting of arrays and objects deeper than 1000 levels."),
    list(quote(tarnwick_schema(batch_schema_text, ref = "#/definitions/Nope")), "tarnwick_schema_ref_error",
         "'ref' names no schema in the document: #/definitions/Nope"),
    list(quote(tarnwick_schema(batch_schema_text, ref = "definitions/Id")), "tarnwick_schema_ref_error",
         "'ref' is not a JSON Pointer fragment (\"#\" or \"#/...\"): definitions/Id"),
    list(quote(tarnwick_schema(batch_schema_text, ref = "#/required/0")), "tarnwick_schema_ref_error",
         "'ref' names no schema in the document: #/required/0")
  )
  for (case in cases) {
    err <- raised(eval(case[[1]]))
    expect_s3_class(err, c(case[[2]], "tarnwick_schema_error"))
    expect_identical(conditionMessage(err), case[[3]], info = deparse(case[[1]]))
  }
  path <- fixture_file("[1,}", name = "broken-schema.json")
  expect_identical(conditionMessage(raised(tarnwick_schema(file = path))),
                   paste0("Schema file '", path, "' is not well-formed JSON. Error(offset 3): Invalid value."))
  expect_identical(conditionMessage(raised(tarnwick_schema(file = "/no/such/schema.json"))),
                   "Cannot access JSON Schema file:/no/such/schema.json")
})

test_that("ref roots validation at a sub-schema, references resolved in the whole document", {
  order <- tarnwick_schema(batch_schema_text, ref = "#/definitions/Order")
  result <- validate_json(c('{"total": 1, "id": 5}', '{"total": 1, "id": 0}', '{"id": 5}', '[]'), order)
  expect_identical(result$code, c(0L, 200L, 200L, 200L))
  expect_identical(result$schema_pointer, c(NA, "#/definitions/Id", "#/definitions/Order", "#/definitions/Order"))
  expect_identical(result$keyword, c(NA, "minimum", "required", "type"))
  # An escaped member name in the pointer.
  odd <- tarnwick_schema('{"definitions": {"a/b c": {"type": "string"}}}', ref = "#/definitions/a~1b%20c")
  expect_identical(json_is_valid(c('"x"', "1"), odd), c(TRUE, FALSE))
})

test_that("the print method summarises and never prints the schema", {
  big <- paste0('{"properties": {', paste0('"p', 1:300, '": {"type": "string"}', collapse = ", "), "}}")
  out <- capture.output(print(tarnwick_schema(big)))
  expect_true(length(out) <= 4)
  expect_match(out[[1]], "<tarnwick_schema> compiled from schema text")
  expect_match(out[[2]], "size: [0-9,]+ bytes; 302 objects, 0 definitions, 0 references")
  expect_false(any(grepl("p300", out)))
  from_file <- capture.output(print(tarnwick_schema(file = fixture_file(batch_schema_text), ref = "#/definitions/Order")))
  expect_match(from_file[[1]], "compiled from file '.*', rooted at #/definitions/Order")
  expect_match(from_file[[2]], "9 objects, 2 definitions, 2 references")
})

test_that("a compiled schema survives saveRDS/readRDS and serialization", {
  order <- tarnwick_schema(batch_schema_text, ref = "#/definitions/Order")
  path <- tempfile(fileext = ".rds")
  saveRDS(order, path)
  copies <- list(readRDS(path), unserialize(serialize(order, NULL)))
  docs <- c('{"total": 1, "id": 5}', '{"id": 0, "total": 1}')
  for (copy in copies) {
    expect_s3_class(copy, "tarnwick_schema")
    expect_identical(validate_json(docs, copy), validate_json(docs, order))
    expect_output(print(copy), "rooted at #/definitions/Order")
  }
})

test_that("the compiled schema is released by the garbage collector", {
  for (i in 1:200) tarnwick_schema(batch_schema_text)
  expect_silent(gc())
  expect_true(json_is_valid('{"id": 1}', schema))
})

test_that("a document that exceeds a work limit is a row without a verdict, not an error", {
  wide <- '{"anyOf": [{"items": {"$ref": "#"}}, {"items": {"$ref": "#"}}]}'
  deep <- paste0(strrep("[", 40), strrep("]", 40))
  result <- validate_json(c(deep, "[]"), wide)
  expect_identical(result$code, c(NA, 0L))
  expect_match(result$message[[1]], "validation was stopped$")
})

test_that("ignored parts of a schema: one warning listing all, or an error when strict", {
  notices <- data.frame(kind = c("unknown keyword", "remote reference"),
                        pointer = c("#/properties/a/format", "#/properties/b/$ref"),
                        detail = c("The keyword format is not implemented.", "Remote references are not followed."),
                        stringsAsFactors = FALSE)
  warned <- tryCatch(tarnwick:::signal_notices(notices, strict = FALSE), warning = function(w) w)
  expect_s3_class(warned, "tarnwick_schema_warning")
  expect_identical(warned$notices, notices)
  expect_identical(conditionMessage(warned), paste(
    "The validator will ignore 2 parts of this schema:",
    "  unknown keyword (1): #/properties/a/format",
    "    The keyword format is not implemented.",
    "  remote reference (1): #/properties/b/$ref",
    "    Remote references are not followed.",
    "See notices(schema) for the full table.", sep = "\n"))
  failed <- raised(tarnwick:::signal_notices(notices, strict = TRUE))
  expect_s3_class(failed, "tarnwick_schema_error")
  expect_identical(conditionMessage(failed), conditionMessage(warned))
  expect_silent(tarnwick:::signal_notices(notices[0, ], strict = TRUE))
})

test_that("tarnwick_schema warns about a format it does not assert and prints what is ignored", {
  text <- '{"properties": {"a": {"type": "string", "format": "email"}}}'
  expect_warning(compiled <- tarnwick_schema(text, formats = FALSE), class = "tarnwick_schema_warning")
  expect_error(tarnwick_schema(text, strict = TRUE, formats = FALSE), class = "tarnwick_schema_error")
  expect_output(print(compiled), "#/properties/a/format")
})

test_that("the progress function hears how far a long batch has come; an interrupt inside it stops the batch", {
  slow <- paste0('{"items": {"allOf": [', paste(rep('{"$ref": "#/definitions/n"}', 5), collapse = ","),
                 ']}, "definitions": {"n": {"type": "number"}}}')
  docs <- rep(paste0("[", paste(rep("1", 2000), collapse = ","), "]"), 400)
  pointer <- tarnwick:::schema_pointer(tarnwick_schema(slow))
  run <- function(threads, progress) {
    .Call("tarnwick_validate_many", pointer, docs, NULL, FALSE, threads, progress, FALSE, PACKAGE = "tarnwick")
  }
  for (threads in 1:2) {
    seen <- numeric(0)
    result <- run(threads, function(done) seen <<- c(seen, done))
    expect_true(all(result$valid))
    expect_gt(length(seen), 0)
    expect_false(is.unsorted(seen))
    expect_true(all(seen >= 0 & seen <= length(docs)))
  }
  # The package's own progress function lets its errors pass silently, so a
  # call that fails can only have been interrupted.
  calls <- 0
  outcome <- tryCatch(run(2, function(done) { calls <<- calls + 1; stop("interrupted") }),
                      interrupt = function(e) "interrupted")
  expect_identical(outcome, "interrupted")
  expect_identical(calls, 1)
  expect_true(json_is_valid("[1]", tarnwick_schema(slow), threads = 2))
})

# tarnwick_schema() compiles the program and records its notices in one
# compile; the schemas only the notices judge (definitions no reference
# reaches, and those the notices come to before any reference does) are
# compiled after the program and dropped. The program must validate as the
# single-document function's, which compiles the schema alone, and the notices
# must name the places only those schemas hold.
test_that("a schema compiled with its notices validates as one compiled alone", {
  cases <- list(
    list(schema = '{"definitions": {
                      "unused": {"allOf": [{"$ref": "#/definitions/item"}], "frobnicate": 1,
                                 "patternProperties": {"(": {"type": "string"}},
                                 "dependencies": {"a": {"required": ["b"]}}},
                      "item": {"type": "object", "required": ["id"],
                               "properties": {"id": {"type": "integer", "minimum": 1},
                                              "next": {"$ref": "#/definitions/item"}}},
                      "loop": {"allOf": [{"$ref": "#/definitions/loop"}]}},
                    "type": "array", "items": {"$ref": "#/definitions/item"}, "maxItems": 3}',
         docs = c('[]', '[{"id": 1}]', '[{"id": 0}]', '[{"id": 1, "next": {"id": 2, "next": {}}}]',
                  '[{"id": 1}, {"id": 2}, {"id": 3}, {"id": 4}]', '[{"a": 1}]', '{"id": 1}'),
         notices = c("#/definitions/unused/frobnicate", "#/definitions/unused/patternProperties/%28")),
    list(schema = '{"$schema": "http://json-schema.org/draft-07/schema#",
                    "definitions": {
                      "a": {"anyOf": [{"$ref": "#/definitions/a"}, {"type": "string", "maxLength": 2}]},
                      "d": {"dependencies": {"x": {"required": ["y"]}}, "format": "int32"},
                      "spare": {"if": {"type": "string"}, "then": {"$ref": "#/definitions/d"},
                                "else": {"const": 1}, "unknownHere": true}},
                    "properties": {"s": {"$ref": "#/definitions/a"}, "o": {"$ref": "#/definitions/d"}}}',
         docs = c('{}', '{"s": "ab"}', '{"s": "abc"}', '{"s": 1}', '{"o": {"x": 1}}', '{"o": {"x": 1, "y": 2}}',
                  '{"o": {"x": 1}, "s": "abc"}'),
         notices = c("#/definitions/a/anyOf/0/%24ref", "#/definitions/d/format", "#/definitions/spare/unknownHere"))
  )
  for (case in cases) {
    compiled <- suppressWarnings(tarnwick_schema(case$schema))
    result <- validate_json(case$docs, compiled)
    for (i in seq_along(case$docs)) {
      single <- single_verdict(case$docs[[i]], case$schema)
      expect_identical(result$code[[i]], single$code, info = case$docs[[i]])
      expect_identical(result$message[[i]], single$message, info = case$docs[[i]])
    }
    expect_true(all(case$notices %in% compiled$notices$pointer), info = case$schema)
    # Rooted elsewhere, the program is compiled alone and the notices apart.
    rooted <- suppressWarnings(tarnwick_schema(case$schema, ref = "#/definitions"))
    expect_identical(rooted$notices, compiled$notices)
    expect_identical(tarnwick:::schema_notices(case$schema, formats = NULL), compiled$notices)
  }
})
