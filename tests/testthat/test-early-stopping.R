# A violation of "allOf", "anyOf", "oneOf", a schema dependency or
# "patternProperties" ends the reading as soon as it is certain, with the
# report the end of the value would have given; where something else could
# still be reported first, the reading goes on to the end of the value.

# name, schema, document, code, message, and the part of the document after
# which the verdict is certain (NA: only the end of the value decides).
early_stopping_cases <- list(
  list("root allOf", '{"allOf": [{"items": {"type": "string"}}]}', '["a", 1, "b", 2]',
       200, invalid_msg("#", "allOf", "#"), '["a", 1'),
  list("allOf branch fails deep inside", '{"allOf": [{}, {"properties": {"a/b": {"items": {"minimum": 3}}}}]}',
       '{"a/b": [5, 1, 7], "c": 1}', 200, invalid_msg("#", "allOf", "#"), '{"a/b": [5, 1'),
  list("allOf of an element", '{"items": {"allOf": [{"required": ["id"]}, {"properties": {"id": {"type": "integer"}}}]}}',
       '[{"id": 1}, {"id": "x", "n": [1, 2]}]', 200, invalid_msg("#/items", "allOf", "#/1"), '[{"id": 1}, {"id": "x"'),
  list("every anyOf branch fails", '{"anyOf": [{"items": {"type": "string"}}, {"items": {"type": "boolean"}}]}',
       '[true, "x", 1]', 200, invalid_msg("#", "anyOf", "#"), '[true, "x"'),
  list("every oneOf branch fails", '{"oneOf": [{"items": {"type": "string"}}, {"items": {"type": "boolean"}}]}',
       '[1, true]', 200, invalid_msg("#", "oneOf", "#"), '[1'),
  list("dependency after its property", '{"dependencies": {"a": {"properties": {"b": {"type": "string"}}}}}',
       '{"a": 1, "b": 2, "c": 3}', 200, invalid_msg("#", "dependencies", "#"), '{"a": 1, "b": 2'),
  list("dependency before its property", '{"dependencies": {"a": {"properties": {"b": {"type": "string"}}}}}',
       '{"b": 2, "c": [1, 2], "a": 1}', 200, invalid_msg("#", "dependencies", "#"), '{"b": 2, "c": [1, 2], "a"'),
  list("patternProperties", '{"patternProperties": {"^x": {"items": {"type": "string"}}}}',
       '{"xa": ["a", 1, "b"], "y": 2}', 200, invalid_msg("#", "patternProperties", "#/xa"), '{"xa": ["a", 1'),
  list("not comes after allOf", '{"allOf": [{"items": {"type": "string"}}], "not": {"items": {"type": "string"}}}',
       '[1, "x"]', 200, invalid_msg("#", "allOf", "#"), '[1'),
  # Something else could still be reported first: the end decides.
  list("items beside allOf", '{"allOf": [{"items": {"type": "string"}}], "items": {"maximum": 5}}',
       '[1, 9]', 200, invalid_msg("#/items", "maximum", "#/1"), NA),
  list("minItems beside allOf", '{"allOf": [{"items": {"type": "string"}}], "minItems": 9}',
       '[1, "x"]', 200, invalid_msg("#", "minItems", "#"), NA),
  list("required beside allOf", '{"allOf": [{"properties": {"a": {"type": "string"}}}], "required": ["z"]}',
       '{"a": 1}', 200, invalid_msg("#", "required", "#"), NA),
  list("allOf beside a failed anyOf", '{"allOf": [{"maxItems": 1}], "anyOf": [{"items": {"type": "string"}}]}',
       '[1, 2]', 200, invalid_msg("#", "allOf", "#"), NA),
  list("required beside a dependency", '{"dependencies": {"a": {"properties": {"b": {"type": "string"}}}}, "required": ["z"]}',
       '{"a": 1, "b": 2}', 200, invalid_msg("#", "required", "#"), NA),
  list("an unknown keyword beside allOf", '{"allOf": [{"items": {"type": "string"}}], "x-note": 1}',
       '[1]', 200, invalid_msg("#", "allOf", "#"), NA),
  # Not failures at all.
  list("one anyOf branch holds", '{"anyOf": [{"items": {"type": "string"}}, {"items": {"type": "number"}}]}',
       '[1, 2]', 0, "JSON string is valid with respect to Schema", NA),
  list("dependency whose property is absent", '{"dependencies": {"a": {"properties": {"b": {"type": "string"}}}}}',
       '{"b": 2, "c": 3}', 0, "JSON string is valid with respect to Schema", NA),
  list("two oneOf branches hold", '{"oneOf": [{"type": "array"}, {"items": {"type": "number"}}]}',
       '[1, 2]', 200, invalid_msg("#", "oneOf", "#"), NA)
)

# Drafts 06 and 07: "const" once the value has outgrown the constant, "else"
# once "if" and "else" have both failed, and their effect on the others.
draft07 <- function(rest) paste0('{"$schema": "http://json-schema.org/draft-07/schema#", ', rest, "}")
early_stopping_cases <- c(early_stopping_cases, list(
  list("const outgrown", draft07('"const": ["a"]'), '["a", "bbbbbbbbbbbbbbbbbbbb", "c"]',
       200, invalid_msg("#", "const", "#"), '["a", "bbbbbbbbbbbbbbbbbbbb"'),
  list("const outgrown in an element", draft07('"items": {"const": {"a": 1}}'), '[{"a": 1}, {"a": 1, "bbbbbbbbbbbb": 2}]',
       200, invalid_msg("#/items", "const", "#/1"), '[{"a": 1}, {"a": 1, "bbbbbbbbbbbb"'),
  list("if and else both failed", draft07('"if": {"items": {"type": "string"}}, "else": {"items": {"type": "boolean"}}'),
       '[1, true, "x"]', 200, invalid_msg("#", "else", "#"), '[1'),
  list("allOf beside const", draft07('"allOf": [{"items": {"type": "string"}}], "const": ["a"]'),
       '[1, "a"]', 200, invalid_msg("#", "allOf", "#"), '[1'),
  list("not beside const", draft07('"const": ["a"], "not": {"items": {"type": "string"}}'),
       '["a", "bbbbbbbbbbbbbbbbbbbb"]', 200, invalid_msg("#", "not", "#"), NA),
  list("items beside const", draft07('"const": ["a"], "items": {"maxLength": 3}'),
       '["a", "bbbbbbbbbbbbbbbbbbbb"]', 200, invalid_msg("#/items", "maxLength", "#/1"), NA),
  list("const beside if and else", draft07('"const": [1], "if": {"items": {"type": "string"}}, "else": {"items": {"type": "boolean"}}'),
       '[1, 2]', 200, invalid_msg("#", "const", "#"), NA),
  list("then decides only at the end", draft07('"if": {"items": {"type": "string"}}, "then": {"maxItems": 1}'),
       '["a", "b"]', 200, invalid_msg("#", "then", "#"), NA)
))

test_that("complete documents keep their code and message", {
  for (case in early_stopping_cases) {
    res <- validate_json_with_schema(case[[3]], case[[2]])
    expect_identical(res$value, case[[4]], info = case[[1]])
    expect_identical(res$message, case[[5]], info = case[[1]])
  }
})

test_that("a certain violation followed by broken JSON is reported as the violation", {
  for (case in early_stopping_cases) {
    if (is.na(case[[6]])) next
    res <- validate_json_with_schema(paste0(case[[6]], ' }}]] "broken'), case[[2]])
    expect_identical(res$value, 200, info = case[[1]])
    expect_identical(res$message, case[[5]], info = case[[1]])
  }
})

test_that("a violation the end of the value decides still reads to the syntax error", {
  res <- validate_json_with_schema('[1, "x", }', '{"allOf": [{"items": {"type": "string"}}], "minItems": 9}')
  expect_identical(res$value, 100)
  expect_identical(res$message, reader_parse_msg(9, "Invalid value."))
  res <- validate_json_with_schema('["a", "bbbbbbbbbbbbbbbbbbbb", }', draft07('"const": ["a"], "not": {"items": {"type": "string"}}'))
  expect_identical(res$value, 100)
  res <- validate_json_with_schema('{"a": 1, "b": 2 ]', '{"dependencies": {"a": {"properties": {"b": {"type": "string"}}}}, "required": ["z"]}')
  expect_identical(res$value, 100)
})

test_that("a violation under a root allOf stops the read of a large file at once", {
  # A million elements after the violation, then a syntax error: reading to
  # the end would report the syntax error.
  path <- fixture_file(paste0('["a", 1, ', strrep('"x", ', 1e6), '}'))
  schema <- '{"allOf": [{"items": {"type": "string"}}]}'
  res <- validate_jsonfile_with_schema(path, schema)
  expect_identical(res$value, 200)
  expect_identical(res$message, invalid_msg("#", "allOf", "#"))
  res <- validate_jsonfile_with_schema(path, '{"allOf": [{"items": {"type": "string"}}], "maxItems": 5}')
  expect_identical(res$value, 100)
  batch <- validate_json(path, schema, file = TRUE, threads = 1)
  expect_identical(batch$code, 200L)
  expect_identical(batch$message, invalid_msg("#", "allOf", "#"))
})
