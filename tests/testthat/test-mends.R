# What the validator of src/program/ and src/evaluate/ judges differently from
# the corrections layer it replaces: "additionalItems" after an empty "items"
# list, the schema pointer of a refused "patternProperties" member, and sizes
# written as 2.0 under drafts 06 and 07.

mend_uris <- list(d4 = NULL, d6 = "http://json-schema.org/draft-06/schema#",
                  d7 = "http://json-schema.org/draft-07/schema#")

# `body` (the members of the root object, as JSON text) under draft `draft`.
mend_schema <- function(draft, body) {
  uri <- mend_uris[[draft]]
  if (is.null(uri)) paste0("{", body, "}") else paste0('{"$schema": "', uri, '", ', body, "}")
}

# Each case under every draft, through the single-document call and the
# batch: the code, and for a violation the message.
expect_mend_cases <- function(cases) {
  for (draft in names(mend_uris)) {
    for (i in seq_len(nrow(cases))) {
      schema <- mend_schema(draft, cases$body[i])
      info <- paste(draft, schema, cases$document[i])
      valid <- !nzchar(cases$keyword[i])
      single <- validate_json_with_schema(cases$document[i], schema)
      expect_identical(single$value, if (valid) 0 else 200, info = info)
      if (!valid)
        expect_identical(single$message, invalid_msg(cases$schema_point[i], cases$keyword[i], cases$document_point[i]),
                         info = info)
      batch <- validate_json(cases$document[i], tarnwick_schema(schema, strict = TRUE))
      expect_identical(batch$code, if (valid) 0L else 200L, info = info)
      if (!valid) expect_identical(batch$message, single$message, info = info)
    }
  }
}

mend_table <- function(...) {
  rows <- rbind(...)
  data.frame(body = rows[, 1], document = rows[, 2], schema_point = rows[, 3], keyword = rows[, 4],
             document_point = rows[, 5], stringsAsFactors = FALSE)
}

test_that("after an empty items list, additionalItems judges every element from the first", {
  # body, document, schema pointer, keyword, document pointer ("" = valid)
  expect_mend_cases(mend_table(
    c('"items": [], "additionalItems": false', "[1]", "#", "items", "#/0"),
    c('"items": [], "additionalItems": false', "[]", "", "", ""),
    c('"items": [], "additionalItems": false', '"not an array"', "", "", ""),
    # the same report as past the end of a list that has members
    c('"items": [{}], "additionalItems": false', "[1, 2]", "#", "items", "#/1"),
    c('"items": [], "additionalItems": {"type": "string"}', '["a", 1]', "#/additionalItems", "type", "#/1"),
    c('"items": [], "additionalItems": {"type": "string"}', '["a", "b"]', "", "", ""),
    c('"items": [], "additionalItems": true', "[1]", "", "", ""),
    c('"items": [], "additionalItems": {}', "[1]", "", "", ""),
    c('"properties": {"a": {"items": [], "additionalItems": false}}', '{"a": [null]}',
      "#/properties/a", "items", "#/a/0"),
    # the element is refused before it is read
    c('"items": [], "additionalItems": false', '[{"a": ]', "#", "items", "#/0"),
    c('"not": {"items": [], "additionalItems": false}', "[1]", "", "", ""),
    c('"anyOf": [{"items": [], "additionalItems": false}, {"maxItems": 0}]', "[1]", "#", "anyOf", "#")
  ))
})

test_that("a member refused by a patternProperties schema names the schema holding patternProperties", {
  expect_mend_cases(mend_table(
    # at the root that schema is "#", as before
    c('"patternProperties": {"b$": {"type": "null"}}', '{"b": 1}', "#", "patternProperties", "#/b"),
    c('"items": {"patternProperties": {"b$": {"type": "null"}}}', '[{"b": 1}]', "#/items", "patternProperties",
      "#/0/b"),
    c('"items": {"patternProperties": {"b$": {"type": "null"}}}', '[{"b": null, "c": 1}]', "", "", ""),
    c('"properties": {"a": {"patternProperties": {"^x": {"required": ["y"]}}}}', '{"a": {"x": {}}}',
      "#/properties/a", "patternProperties", "#/a/x"),
    # the member's own "properties" schema fails beside a pattern that matches
    c('"properties": {"a": {"patternProperties": {"^x": {}}, "properties": {"xy": {"type": "null"}}}}',
      '{"a": {"xy": 1}}', "#/properties/a", "patternProperties", "#/a/xy"),
    # reached through a reference: the schema the reference names
    c('"definitions": {"p": {"patternProperties": {"b": {"type": "null"}}}}, "items": {"$ref": "#/definitions/p"}',
      '[{"b": 1}]', "#/definitions/p", "patternProperties", "#/0/b"),
    # both mends in one schema
    c('"items": [], "additionalItems": {"patternProperties": {"b": {"type": "null"}}}', '[{"b": 1}]',
      "#/additionalItems", "patternProperties", "#/0/b")
  ))
})

test_that("a patternProperties schema at a root chosen by ref is named by that root", {
  text <- '{"definitions": {"p": {"patternProperties": {"b": {"type": "null"}}}}}'
  result <- validate_json('{"b": 1}', tarnwick_schema(text, ref = "#/definitions/p", strict = TRUE))
  expect_identical(result$message, invalid_msg("#/definitions/p", "patternProperties", "#/b"))
})

test_that("under drafts 06 and 07 a size written as 2.0 is a size: strict compiling accepts it and it is enforced", {
  sizes <- data.frame(stringsAsFactors = FALSE, rbind(
    # body, a document it refuses, the keyword reported, a document it accepts
    c('"maxItems": 2.0', "[1, 2, 3]", "maxItems", "[1, 2]"),
    c('"minItems": 2.0', "[1]", "minItems", "[1, 2]"),
    c('"maxLength": 2.0', '"abc"', "maxLength", '"ab"'),
    c('"minLength": 2.0', '"a"', "minLength", '"ab"'),
    c('"maxProperties": 1.0', '{"a": 1, "b": 2}', "maxProperties", '{"a": 1}'),
    c('"minProperties": 1.0', "{}", "minProperties", '{"a": 1}')
  ))
  names(sizes) <- c("body", "refused", "keyword", "accepted")
  for (draft in c("d6", "d7")) {
    for (i in seq_len(nrow(sizes))) {
      schema <- mend_schema(draft, sizes$body[i])
      info <- paste(draft, schema)
      compiled <- expect_silent(tarnwick_schema(schema, strict = TRUE))
      result <- validate_json(c(sizes$refused[i], sizes$accepted[i]), compiled)
      expect_identical(result$code, c(200L, 0L), info = info)
      expect_identical(result$message[[1]], invalid_msg("#", sizes$keyword[i], "#"), info = info)
      expect_identical(validate_json_with_schema(sizes$refused[i], schema)$message,
                       invalid_msg("#", sizes$keyword[i], "#"), info = info)
    }
  }
  # Draft 04 reads only an integer there: the keyword is ignored, and said so.
  expect_error(tarnwick_schema('{"maxItems": 2.0}', strict = TRUE), class = "tarnwick_schema_error")
  expect_identical(validate_json_with_schema("[1, 2, 3]", '{"maxItems": 2.0}')$value, 0)
})
