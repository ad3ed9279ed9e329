# validate_json_with_schema: every outcome of the pipeline with its message.

test_that("the pipeline sorts every outcome into its code and exact message", {
  obj_a_string <- '{"type": "object", "properties": {"a": {"type": "string"}}}'
  cases <- list(
    list("valid", '{"a": "x"}', obj_a_string, 0, "JSON string is valid with respect to Schema"),
    list("root type", "5", '{"type": "string"}', 200, invalid_msg("#", "type", "#")),
    list("member type", '{"a": 1}', obj_a_string, 200, invalid_msg("#/properties/a", "type", "#/a")),
    list("required", "{}", '{"required": ["id"]}', 200, invalid_msg("#", "required", "#")),
    list("items", "[1, \"x\"]", '{"items": {"type": "integer"}}', 200, invalid_msg("#/items", "type", "#/1")),
    list("truncated array", "[1,2", "{}", 100,
         reader_parse_msg(4, "Missing a comma or ']' after an array element.")),
    list("blank document", " ", "{}", 100, reader_parse_msg(1, "The document is empty.")),
    list("whitespace document", " \t\n", "{}", 100, reader_parse_msg(3, "The document is empty.")),
    list("second root value", "{} {}", "{}", 100,
         reader_parse_msg(3, "The document root must not be followed by other values.")),
    list("violation before syntax error", '[1, "x", ', '{"items": {"type": "integer"}}', 200,
         invalid_msg("#/items", "type", "#/1")),
    list("syntax error before violation", '[1, } "x"]', '{"items": {"type": "integer"}}', 100,
         reader_parse_msg(4, "Invalid value.")),
    list("violation in first of two values", '"x" 1', '{"type": "integer"}', 200, invalid_msg("#", "type", "#")),
    list("NA text", NA_character_, "{}", 100, reader_parse_msg(0, "Invalid value.")),
    list("malformed schema", "1", "[1,}", 100, schema_parse_msg("[1,}", 3, "Invalid value.")),
    list("blank schema", "1", "  ", 100, schema_parse_msg("  ", 2, "The document is empty.")),
    list("both malformed", "[", "{", 100,
         schema_parse_msg("{", 1, "Missing a name for object member.")),
    list("multi-line schema", "1", "{\n\"a\": }", 100,
         schema_parse_msg("{\n\"a\": }", 7, "Invalid value."))
  )
  for (case in cases) {
    res <- validate_json_with_schema(case[[2]], case[[3]])
    expect_identical(res$value, case[[4]], info = case[[1]])
    expect_identical(res$message, case[[5]], info = case[[1]])
  }
})

test_that("pointer tokens are written as URI fragments", {
  cases <- list(
    c("a/b", "a~1b"), c("m~n", "m~0n"), c("a b", "a%20b"),
    c("\u00e9", "%C3%A9"), c("x-y.z_1", "x-y.z_1")
  )
  for (case in cases) {
    name <- case[[1]]
    schema <- sprintf('{"properties": {"%s": {"type": "string"}}}', name)
    res <- validate_json_with_schema(sprintf('{"%s": 1}', name), schema)
    expect_identical(res$message, invalid_msg(paste0("#/properties/", case[[2]]), "type",
                                              paste0("#/", case[[2]])), info = name)
  }
})

test_that("a member name that is not valid UTF-8 is escaped byte by byte", {
  name <- rawToChar(as.raw(c(0x61, 0xe9)))
  res <- validate_json_with_schema(paste0('{"', name, '": 1}'), '{"additionalProperties": {"type": "string"}}')
  expect_identical(res$message, invalid_msg("#/additionalProperties", "type", "#/a%E9"))
})

test_that("a deeply nested document or schema gets code 100, never a crash", {
  deep <- function(n) paste0(strrep("[", n), strrep("]", n))
  nesting <- "Nesting of arrays and objects deeper than 1000 levels."
  ok <- validate_json_with_schema(deep(1000), "{}")
  expect_identical(ok$value, 0)
  res <- validate_json_with_schema(deep(200000), "{}")
  expect_identical(res$value, 100)
  expect_identical(res$message, reader_parse_msg(1001, nesting))
  schema <- paste0(strrep('{"items":', 100000), "{}", strrep("}", 100000))
  res <- validate_json_with_schema("[]", schema)
  expect_identical(res$value, 100)
  expect_identical(res$message, schema_parse_msg(schema, 9001, nesting))
})
