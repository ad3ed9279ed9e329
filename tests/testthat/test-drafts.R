# Drafts 06 and 07, chosen by the root "$schema", beside the rules of draft 04.

d6 <- "http://json-schema.org/draft-06/schema#"
d7 <- "http://json-schema.org/draft-07/schema#"

# A schema text: `body` (the members of the root object, as JSON text) under `uri`.
under <- function(uri, body = "") {
  if (is.null(uri)) return(paste0("{", body, "}"))
  paste0('{"$schema": "', uri, '"', if (nzchar(body)) ", ", body, "}")
}

suite_cases <- function() {
  cases <- utils::read.delim(test_path("fixtures", "json-schema-test-suite", "cases.tsv"), quote = "",
                             encoding = "UTF-8", stringsAsFactors = FALSE, colClasses = "character")
  cases[cases$draft != "draft4", ]
}

# The suite's cases that do not pass yet, by reason: whole files, or
# "file: group: test" descriptions; none is left. Every schema listed here
# must get a notice of what it uses and the validator ignores, so that none
# is a silent wrong verdict. (The documents of the suite's remotes/ are
# handed over through refs, as suite_remotes() reads them.)
suite_not_passing <- list()

test_that("every mandatory case of the JSON-Schema-Test-Suite's draft6, draft7, draft2019-09 and draft2020-12 passes but those listed, remote references included", {
  # cases.tsv holds each schema as it is run (see cases.py): "$schema" added
  # where the suite's root has none, a boolean root reached through ref.
  cases <- suite_cases()
  remotes <- suite_remotes()
  expect_setequal(unique(cases$draft), c("draft6", "draft7", "draft2019-09", "draft2020-12"))
  listed <- unlist(suite_not_passing, use.names = FALSE)
  whole <- paste(cases$file, cases$description, sep = ": ")
  # Each entry of the list names a file of the suite or one of its cases.
  expect_true(all(listed %in% c(cases$file, whole)), info = paste(setdiff(listed, c(cases$file, whole)), collapse = "; "))
  skipped <- cases$file %in% listed | whole %in% listed
  for (i in seq_len(nrow(cases))) {
    info <- whole[i]
    # Notices about a schema are not the subject here.
    schema <- suppressWarnings(tarnwick_schema(cases$schema[i], ref = cases$ref[i], refs = remotes))
    got <- validate_json(cases$data[i], schema)$code
    expected <- if (cases$valid[i] == "TRUE") 0L else 200L
    if (skipped[i]) {
      # A listed case judged otherwise than the suite says has its schema
      # noticed; one listed by name is one that does not pass yet.
      if (!identical(got, expected)) expect_gt(nrow(schema$notices), 0, label = info)
      if (whole[i] %in% listed) expect_false(identical(got, expected), info = paste("passes now:", info))
      next
    }
    # The four functions follow no reference into another document.
    if (cases$ref[i] == "#" && !grepl("localhost:1234", cases$schema[i]) &&
        !grepl('"\\$(ref|dynamicRef|recursiveRef)": "https?://json-schema.org', cases$schema[i]))
      expect_identical(validate_json_with_schema(cases$data[i], cases$schema[i])$value, as.numeric(got), info = info)
    expect_identical(got, expected, info = info)
  }
})

test_that("a new user's first draft-07 schemas (const, a numeric exclusiveMinimum, false) are no longer passed over", {
  expect_identical(validate_json_with_schema('{"kind": "refund"}',
                                             under(d7, '"properties": {"kind": {"const": "order"}}'))$message,
                   invalid_msg("#/properties/kind", "const", "#/kind"))
  expect_identical(validate_json_with_schema("-5", under(d7, '"exclusiveMinimum": 0'))$message,
                   invalid_msg("#", "exclusiveMinimum", "#"))
  expect_identical(validate_json_with_schema('{"a": 1}', under(d7, '"properties": {"a": false}'))$message,
                   invalid_msg("#/properties/a", "false", "#/a"))
})

test_that("each new keyword reports its own schema pointer, keyword and document pointer", {
  cases <- data.frame(stringsAsFactors = FALSE, rbind(
    # schema body under draft 07, document, schema pointer, keyword, document pointer ("" = valid)
    c('"const": {"a": [1, 2]}', '{"a": [1, 2.0]}', "", "", ""),
    c('"const": {"a": [1, 2]}', '{"a": [1, 3]}', "#", "const", "#"),
    c('"const": {"a": [1, 2]}', '[1, 2]', "#", "const", "#"),
    c('"const": null', 'false', "#", "const", "#"),
    # A value longer than the constant is dropped as it grows, and still fails.
    c('"const": [1, 2, 3]', '[1, 2, 3, [4, 5, 6, 7, 8, 9, 10, "a long string beyond the constant"]]', "#", "const", "#"),
    c('"const": {"b": "xy", "a": "abc"}', '{"a": "abc", "b": "xy"}', "", "", ""),
    c('"items": {"const": 3}', '[3, 4]', "#/items", "const", "#/1"),
    c('"contains": {"minimum": 5}', '[1, 7, 2]', "", "", ""),
    c('"contains": {"minimum": 5}', '[1, 2]', "#", "contains", "#"),
    c('"contains": {"minimum": 5}', '[]', "#", "contains", "#"),
    c('"contains": {"minimum": 5}', '"not an array"', "", "", ""),
    c('"properties": {"l": {"contains": false}}', '{"l": [1]}', "#/properties/l", "contains", "#/l"),
    c('"contains": true', '[null]', "", "", ""),
    c('"propertyNames": {"pattern": "^[a-z]+$"}', '{"ok": 1, "Bad": 2}', "#", "propertyNames", "#/Bad"),
    c('"propertyNames": {"maxLength": 2}', '{"ab": {"abc": 1}}', "", "", ""),
    c('"propertyNames": false', '{}', "", "", ""),
    c('"propertyNames": {"anyOf": [{"maxLength": 1}, {"pattern": "^x"}]}', '{"a": 1, "xyz": 2, "ab": 3}', "#", "propertyNames", "#/ab"),
    c('"propertyNames": {"enum": ["a", "b"]}', '{"b": 1, "c": 2}', "#", "propertyNames", "#/c"),
    c('"propertyNames": {"$ref": "#/definitions/n"}, "definitions": {"n": {"if": {"minLength": 2}, "then": {"pattern": "^q"}}}',
      '{"a": 1, "qq": 2, "rr": 3}', "#", "propertyNames", "#/rr"),
    c('"if": {"type": "string"}, "then": {"minLength": 2}, "else": {"minimum": 0}', '"x"', "#", "then", "#"),
    c('"if": {"type": "string"}, "then": {"minLength": 2}, "else": {"minimum": 0}', '-1', "#", "else", "#"),
    c('"if": {"type": "string"}, "then": {"minLength": 2}, "else": {"minimum": 0}', '"xy"', "", "", ""),
    c('"if": {"type": "string"}, "then": {"minLength": 2}', '-1', "", "", ""),
    c('"then": {"minLength": 2}', '"x"', "", "", ""),
    c('"properties": {"p": {"if": true, "else": false}}', '{"p": 1}', "", "", ""),
    c('"properties": {"p": {"if": false, "else": false}}', '{"p": 1}', "#/properties/p", "else", "#/p"),
    c('"minimum": 1, "exclusiveMinimum": 1', '1', "#", "exclusiveMinimum", "#"),
    c('"minimum": 2, "exclusiveMinimum": 1', '1.5', "#", "minimum", "#"),
    c('"exclusiveMaximum": 9007199254740992', '9007199254740993', "#", "exclusiveMaximum", "#"),
    c('"exclusiveMaximum": 1.5', '1', "", "", ""),
    c('"maximum": 3, "exclusiveMaximum": true', '3', "", "", ""),
    c('"type": "integer"', '2.0', "", "", ""),
    c('"type": "integer"', '-0.0', "", "", ""),
    c('"type": "integer"', '1e2', "", "", ""),
    c('"type": "integer"', '2.5', "#", "type", "#"),
    c('"items": [true, false]', '[1]', "", "", ""),
    c('"items": [true, false]', '[1, 2]', "#/items/1", "false", "#/1"),
    c('"not": true', '1', "#", "not", "#"),
    c('"dependencies": {"a": false}', '{"a": 1}', "#", "dependencies", "#"),
    c('"examples": [1], "$comment": "x", "contentMediaType": "text/plain", "readOnly": true', '"any"', "", "", "")
  ))
  names(cases) <- c("body", "doc", "schema_pointer", "keyword", "document_pointer")
  for (i in seq_len(nrow(cases))) {
    res <- validate_json_with_schema(cases$doc[i], under(d7, cases$body[i]))
    info <- paste(cases$body[i], cases$doc[i])
    if (cases$keyword[i] == "") {
      expect_identical(res$message, "JSON string is valid with respect to Schema", info = info)
    } else {
      expect_identical(res$message, invalid_msg(cases$schema_pointer[i], cases$keyword[i], cases$document_pointer[i]),
                       info = info)
    }
  }
})

test_that("\"if\", \"then\" and \"else\" are draft-07 keywords: draft 06 ignores them", {
  body <- '"if": {"type": "string"}, "then": {"minLength": 2}'
  expect_identical(validate_json_with_schema('"x"', under(d6, body))$value, 0)
  expect_identical(validate_json_with_schema('"x"', under(d7, body))$value, 200)
})

test_that("a violation stops the reading where the outcome is certain", {
  # The document is cut off after the violation: a verdict of 200 (not 100)
  # shows that the reader stopped there.
  cut <- c(
    '"propertyNames": {"maxLength": 1}' = '{"a": 1, "bb": 2, ',
    '"const": [1, 2]' = '{"a": ',
    '"items": {"const": 1}' = '[1, 2, ',
    '"properties": {"a": false}' = '{"a": [1, '
  )
  for (body in names(cut)) {
    expect_identical(validate_json_with_schema(cut[[body]], under(d7, body))$value, 200, info = body)
  }
  # Once an element matched "contains", the rest of the array is not judged by it.
  many <- paste0("[", paste(c("7", rep('{"a": [1, 2, 3]}', 2000)), collapse = ","), "]")
  expect_identical(validate_json_with_schema(many, under(d7, '"contains": {"minimum": 5}'))$value, 0)
})

test_that("the root \"$schema\" alone chooses the rules", {
  const_body <- '"const": 1'
  switches <- list(
    list(uri = "http://json-schema.org/draft-07/schema#", rules = 7),
    list(uri = "http://json-schema.org/draft-07/schema", rules = 7),
    list(uri = "https://json-schema.org/draft-07/schema#", rules = 7),
    list(uri = "https://json-schema.org/draft-07/schema", rules = 7),
    list(uri = "http://json-schema.org/draft-06/schema#", rules = 6),
    list(uri = "https://json-schema.org/draft-06/schema", rules = 6),
    list(uri = "http://json-schema.org/draft-04/schema#", rules = 4),
    list(uri = NULL, rules = 4),
    list(uri = "https://json-schema.org/draft/2020-12/schema", rules = 2020),
    list(uri = "http://json-schema.org/draft/2020-12/schema#", rules = 2020),
    list(uri = "https://json-schema.org/draft/2019-09/schema", rules = 2019),
    list(uri = "https://json-schema.org/draft/2019-09/schema#", rules = 2019),
    list(uri = "https://json-schema.org/draft/2020-12/", rules = 4),
    list(uri = "https://json-schema.org/draft/2021-12/schema", rules = 4),
    list(uri = "http://json-schema.org/draft-07/schema##", rules = 4),
    list(uri = "http://json-schema.org/draft-07/", rules = 4),
    list(uri = "http://example.com/draft-07/schema#", rules = 4)
  )
  for (s in switches) {
    info <- if (is.null(s$uri)) "no $schema" else s$uri
    expect_identical(validate_json_with_schema("2", under(s$uri, const_body))$value,
                     if (s$rules == 4) 0 else 200, info = info)
    expect_identical(validate_json_with_schema("2.0", under(s$uri, '"type": "integer"'))$value,
                     if (s$rules == 4) 200 else 0, info = info)
  }
  # A "$schema" that is no string, or one below the root, changes nothing.
  expect_identical(validate_json_with_schema("2", '{"$schema": 7, "const": 1}')$value, 0)
  expect_identical(validate_json_with_schema('{"a": 2}',
    sprintf('{"properties": {"a": {"$schema": "%s", "const": 1}}}', d7))$value, 0)
  # Under draft 04 a boolean exclusiveMinimum keeps its meaning; numeric ones are ignored.
  expect_identical(validate_json_with_schema("1", '{"minimum": 1, "exclusiveMinimum": true}')$message,
                   invalid_msg("#", "minimum", "#"))
  expect_identical(validate_json_with_schema("-5", '{"exclusiveMinimum": 0}')$value, 0)
  expect_identical(validate_json_with_schema('{"a": 1}', '{"properties": {"a": false}}')$value, 0)
})

test_that("the four operations and the batch interface follow the same draft", {
  schema <- under(d7, '"properties": {"kind": {"const": "order"}}')
  doc <- '{"kind": "refund"}'
  expected <- invalid_msg("#/properties/kind", "const", "#/kind")
  schema_file <- fixture_file(schema)
  doc_file <- fixture_file(doc)
  expect_identical(validate_json_with_schema(doc, schema)$message, expected)
  expect_identical(validate_json_with_schemafile(doc, schema_file)$message, expected)
  expect_identical(validate_jsonfile_with_schema(doc_file, schema)$message, expected)
  expect_identical(validate_jsonfile_with_schemafile(doc_file, schema_file)$message, expected)
  batch <- validate_json(c(doc, '{"kind": "order"}', '{}'), tarnwick_schema(schema), threads = 2)
  expect_identical(batch$code, c(200L, 0L, 0L))
  expect_identical(batch$message[[1]], expected)
  expect_identical(batch$keyword[[1]], "const")
  # tarnwick_schema(ref =) roots validation at a sub-schema; the root still decides the draft.
  rooted <- tarnwick_schema(under(d7, '"definitions": {"pos": {"exclusiveMinimum": 0}, "no": false}'),
                        ref = "#/definitions/pos")
  expect_identical(validate_json(c("1", "0"), rooted)$code, c(0L, 200L))
  expect_identical(validate_json("1", tarnwick_schema(under(d7, '"definitions": {"no": false}'), ref = "#/definitions/no"))$message,
                   invalid_msg("#/definitions/no", "false", "#"))
})

test_that("\"$ref\" fragments with the characters a URI fragment allows resolve under every draft", {
  defs <- '"$defs": {"x": {"type": "string"}, "a:b@c": {"type": "string"}, "it\'s": {"type": "string"}}'
  for (uri in list(NULL, d7)) {
    info <- if (is.null(uri)) "draft-04" else uri
    expect_identical(validate_json_with_schema("1", under(uri, paste0('"$ref": "#/$defs/x", ', defs)))$message,
                     invalid_msg("#/%24defs/x", "type", "#"), info = info)
    expect_identical(validate_json_with_schema("1", under(uri, paste0('"$ref": "#/$defs/a:b@c", ', defs)))$message,
                     invalid_msg("#/%24defs/a%3Ab%40c", "type", "#"), info = info)
    expect_identical(validate_json_with_schema("1", under(uri, paste0('"$ref": "#/%24defs/it\'s", ', defs)))$value,
                     200, info = info)
    expect_identical(validate_json_with_schema('"s"', under(uri, paste0('"$ref": "#/$defs/x", ', defs)))$value,
                     0, info = info)
  }
  # tarnwick_schema(ref =) reads its pointer the same way.
  rooted <- suppressWarnings(tarnwick_schema(under(d7, defs), ref = "#/$defs/a:b@c"))
  expect_identical(validate_json("1", rooted)$message, invalid_msg("#/%24defs/a%3Ab%40c", "type", "#"))
})

test_that("\"$id\" gives names and bases to resolve \"$ref\" against, within the document", {
  cases <- data.frame(stringsAsFactors = FALSE, rbind(
    # schema body under draft 07, document, message ("" = valid)
    c('"properties": {"a": {"$ref": "#num"}}, "definitions": {"n": {"$id": "#num", "type": "number"}}',
      '{"a": "x"}', invalid_msg("#/definitions/n", "type", "#/a")),
    c('"$id": "http://example.com/root.json", "properties": {"a": {"$ref": "item.json"}},
      "definitions": {"i": {"$id": "item.json", "type": "string"}}', '{"a": 1}', invalid_msg("#/definitions/i", "type", "#/a")),
    c('"$id": "http://example.com/root.json", "properties": {"a": {"$ref": "http://example.com/root.json#/definitions/s"}},
      "definitions": {"s": {"type": "string"}}', '{"a": 1}', invalid_msg("#/definitions/s", "type", "#/a")),
    # A "$ref" inside a sub-schema with "$id" resolves against that "$id".
    c('"$id": "http://example.com/root.json", "definitions": {"f": {"$id": "folder/", "properties": {"b": {"$ref": "leaf.json"}}},
      "l": {"$id": "folder/leaf.json", "type": "string"}}, "$ref": "#/definitions/f"', '{"b": 1}',
      invalid_msg("#/definitions/l", "type", "#/b")),
    # Remote references and unknown names are ignored, as before.
    c('"properties": {"a": {"$ref": "http://example.com/other.json", "type": "string"}}', '{"a": 1}',
      invalid_msg("#/properties/a", "type", "#/a")),
    c('"properties": {"a": {"$ref": "#nowhere", "type": "string"}}', '{"a": 1}',
      invalid_msg("#/properties/a", "type", "#/a")),
    # An "$id" inside "enum" or "const" names nothing.
    c('"properties": {"a": {"$ref": "#e"}}, "enum": [{"$id": "#e", "type": "string"}, {"a": 1}]', '{"a": 1}', "")
  ))
  names(cases) <- c("body", "doc", "message")
  for (i in seq_len(nrow(cases))) {
    res <- validate_json_with_schema(cases$doc[i], under(d7, cases$body[i]))
    expect_identical(res$message, if (cases$message[i] == "") "JSON string is valid with respect to Schema" else cases$message[i],
                     info = cases$body[i])
  }
  # Under draft 04 "$id" means nothing and "#num" is no pointer.
  expect_identical(validate_json_with_schema('{"a": "x"}',
    '{"properties": {"a": {"$ref": "#num"}}, "definitions": {"n": {"$id": "#num", "type": "number"}}}')$value, 0)
})

test_that("reference loops through the new sub-schemas are cut and fan-out meets the budgets", {
  loops <- c('"if": {"$ref": "#"}, "then": {"$ref": "#"}',
             '"if": true, "else": {"$ref": "#/definitions/a"}, "definitions": {"a": {"if": {"$ref": "#"}, "then": true}}',
             '"contains": {"$ref": "#"}',
             '"propertyNames": {"$ref": "#"}, "additionalProperties": {"$ref": "#"}')
  for (body in loops) {
    expect_identical(validate_json_with_schema('{"a": [[1, {"b": 2}]]}', under(d7, body))$value, 0, info = body)
  }
  nested <- paste0(strrep("[", 25), strrep("]", 25))
  fan <- c('"items": {"if": {"$ref": "#"}, "then": {"$ref": "#"}, "else": {"$ref": "#"}}',
           '"if": {"items": {"$ref": "#"}}, "then": {"items": {"$ref": "#"}}')
  for (body in fan) {
    err <- raised(validate_json_with_schema(nested, under(d7, body)))
    expect_true(inherits(err, c("tarnwick::validation_too_wide", "tarnwick::validation_too_costly")), info = body)
  }
  deep <- paste0(strrep("[", 999), strrep("]", 999))
  err <- raised(validate_json_with_schema(deep, under(d7, '"contains": {"items": {"allOf": [{"$ref": "#"}]}}')))
  expect_true(is.null(err) || inherits(err, "tarnwick::validation_too_costly"))
})
