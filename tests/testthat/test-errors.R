# json_errors(), validate_ndjson(errors = "all") and the detail texts.

config_schema <- '{
  "$schema": "http://json-schema.org/draft-07/schema#",
  "type": "object", "required": ["id", "name", "port"], "additionalProperties": false,
  "properties": {
    "id": {"type": "integer", "minimum": 1},
    "name": {"type": "string", "minLength": 1},
    "port": {"type": "integer", "minimum": 1, "maximum": 65535},
    "color": {"enum": ["red", "green", "blue"]},
    "tags": {"type": "array", "items": {"type": "string"}, "uniqueItems": true},
    "owner": {"type": "object", "required": ["email"], "properties": {"email": {"type": "string", "pattern": "@"}}}
  }
}'
config_doc <- '{"id": 0, "name": "web", "port": 70000, "color": "purple", "tags": ["a", 2],
  "owner": {"mail": "a@b"}, "role": "admin"}'

test_that("every error of a document is a row, in the order the reader finds them", {
  e <- json_errors(c(cfg = config_doc), tarnwick_schema(config_schema), threads = 1)
  expect_s3_class(e, "tarnwick_errors")
  expect_identical(names(e), c("id", "name", "schema_pointer", "keyword", "document_pointer", "detail", "offset",
                               "code"))
  expected <- data.frame(
    keyword = c("minimum", "maximum", "enum", "type", "required", "additionalProperties"),
    document_pointer = c("#/id", "#/port", "#/color", "#/tags/1", "#/owner", "#/role"),
    schema_pointer = c("#/properties/id", "#/properties/port", "#/properties/color", "#/properties/tags/items",
                       "#/properties/owner", "#"),
    detail = c("must be >= 1, got 0", "must be <= 65535, got 70000",
               'must be one of "red", "green", "blue", got "purple"', "must be string, got integer",
               'must have member "email"', 'has unexpected member "role"'),
    stringsAsFactors = FALSE)
  expect_identical(as.list(e[names(expected)]), as.list(expected))
  expect_identical(e$id, rep(1L, 6))
  expect_identical(e$name, rep("cfg", 6))
  expect_identical(e$code, rep(200L, 6))
  expect_true(all(is.na(e$offset)))
  expect_identical(capture.output(print(e))[[1]], "6 errors in 1 document")
})

test_that("documents without errors have no row; broken ones have one row with code 100", {
  schema <- tarnwick_schema('{"type": "object", "properties": {"n": {"maximum": 3}}}')
  docs <- c('{"n": 1}', '{"n": 4, "m": [1,', '[]', "~/data/x.json", NA)
  e <- json_errors(docs, schema, threads = 2)
  expect_identical(e$id, c(2L, 3L, 4L, 5L))
  expect_identical(e$code, c(100L, 200L, 100L, NA))
  expect_identical(e$offset, c(17, NA, 0, NA))
  expect_identical(e$detail, c("at offset 17: Invalid value.", "must be object, got array",
                               "looks like a file path; use file = TRUE", "JSON is missing (NA)"))
  expect_true(all(is.na(e$name)))
  expect_identical(nrow(json_errors('{"n": 1}', schema)), 0L)
})

test_that("past max_errors a document stops and its last row says so", {
  schema <- tarnwick_schema('{"items": {"type": "string"}}')
  doc <- "[1, 2, 3, 4, 5]"
  e <- json_errors(doc, schema, max_errors = 3)
  expect_identical(e$keyword, c("type", "type", "type", NA))
  expect_identical(e$document_pointer, c("#/0", "#/1", "#/2", "#/3"))
  expect_identical(e$detail[[4]], "more than 3 errors; reading stopped here")
  expect_identical(nrow(json_errors(doc, schema, max_errors = 5)), 5L)
  for (bad in list(0, -1, 1.5, NA, "3", c(1, 2))) {
    expect_error(json_errors(doc, schema, max_errors = bad), class = "tarnwick_argument_error",
                 info = deparse(bad))
  }
})

test_that("the results are the same on one thread and on two, for texts and files", {
  schema <- tarnwick_schema(config_schema)
  docs <- rep(c(config_doc, '{"id": 1, "name": "", "port": 0}', '{"id": 2'), 40)
  one <- json_errors(docs, schema, threads = 1)
  expect_identical(json_errors(docs, schema, threads = 2), one)
  paths <- vapply(docs[1:3], fixture_file, "", USE.NAMES = FALSE)
  gz <- tempfile(fileext = ".json.gz")
  con <- gzfile(gz, "wb"); writeLines(config_doc, con); close(con)
  from_files <- json_errors(c(paths, gz), schema, file = TRUE, threads = 2)
  expect_identical(from_files[from_files$id == 1, "detail"], one[one$id == 1, "detail"])
  expect_identical(from_files[from_files$id == 4, "keyword"], one[one$id == 1, "keyword"])
})

test_that("a failed combinator is one row whose detail names its branches", {
  cases <- list(
    list(schema = '{"anyOf": [{"type": "string"}, {"type": "object", "required": ["a"]}]}', doc = '{"b": 1}',
         keyword = "anyOf",
         detail = 'all 2 branches fail; closest, branch 1: required at #/anyOf/1: must have member "a"'),
    list(schema = '{"oneOf": [{"minimum": 1}, {"maximum": 5}]}', doc = "3", keyword = "oneOf",
         detail = "matches 2 branches (0, 1); exactly one must match"),
    list(schema = '{"oneOf": [{"type": "string"}, {"type": "array", "items": {"minimum": 2}}]}', doc = "[1]",
         keyword = "oneOf",
         detail = "all 2 branches fail; closest, branch 1: minimum at #/oneOf/1/items: must be >= 2"),
    list(schema = '{"not": {"type": "number"}}', doc = "1", keyword = "not",
         detail = 'must not match the schema of "not"'),
    list(schema = '{"$schema": "http://json-schema.org/draft-07/schema#", "if": {"minimum": 0},
                    "then": {"multipleOf": 2}, "else": {"const": "neg"}}', doc = "3", keyword = "then",
         detail = 'matches "if" but not "then": multipleOf at #/then: must be a multiple of 2'),
    list(schema = '{"$schema": "http://json-schema.org/draft-07/schema#", "if": {"minimum": 0},
                    "then": {"multipleOf": 2}, "else": {"const": "neg"}}', doc = "-3", keyword = "else",
         detail = 'matches neither "if" nor "else": const at #/else: must be "neg"'),
    list(schema = '{"dependencies": {"a": ["b"]}}', doc = '{"a": 1}', keyword = "dependencies",
         detail = 'has member "a", so must have member "b"')
  )
  for (case in cases) {
    e <- json_errors(case$doc, tarnwick_schema(case$schema))
    expect_identical(e$keyword, case$keyword, info = case$schema)
    expect_identical(e$detail, case$detail, info = case$schema)
    # The first-error column of validate_json says the same.
    expect_identical(validate_json(case$doc, tarnwick_schema(case$schema))$detail, case$detail, info = case$schema)
  }
})

test_that("the errors inside allOf, dependencies, pattern schemas and $ref are rows of their own", {
  # Each case: schema, document, then the rows as keyword, schema pointer,
  # document pointer.
  cases <- list(
    list('{"properties": {"a": {"pattern": "^x"}},
           "allOf": [{"properties": {"a": {"maxLength": 1}, "b": {"minimum": 3}}}, {"required": ["z"]}]}',
         '{"a": "abc", "b": 1}',
         c("pattern", "#/properties/a", "#/a"), c("maxLength", "#/allOf/0/properties/a", "#/a"),
         c("minimum", "#/allOf/0/properties/b", "#/b"), c("required", "#/allOf/1", "#")),
    # allOf inside allOf gives rows; anyOf inside allOf stays one row.
    list('{"allOf": [{"allOf": [{"minimum": 5}]}, {"anyOf": [{"type": "string"}, {"maximum": 0}]}]}', "3",
         c("minimum", "#/allOf/0/allOf/0", "#"), c("anyOf", "#/allOf/1", "#")),
    # A member two patterns and its property match gets the errors of each.
    list('{"properties": {"ab": {"maxLength": 1}}, "patternProperties": {"^a": {"minLength": 5}, "b$": {"pattern": "^x"}}}',
         '{"ab": "abc", "cb": "y"}',
         c("minLength", "#/patternProperties/%5Ea", "#/ab"), c("pattern", "#/patternProperties/b%24", "#/ab"),
         c("maxLength", "#/properties/ab", "#/ab"), c("pattern", "#/patternProperties/b%24", "#/cb")),
    # A dependency counts only when its member is there, wherever it comes.
    list('{"dependencies": {"a": {"properties": {"b": {"type": "string"}}, "required": ["c"]}, "q": {"required": ["r"]}}}',
         '{"b": 1, "a": 1}',
         c("type", "#/dependencies/a/properties/b", "#/b"), c("required", "#/dependencies/a", "#")),
    list('{"dependencies": {"a": {"properties": {"b": {"type": "string"}}}}}', '{"b": 1}'),
    list('{"$schema": "https://json-schema.org/draft/2019-09/schema", "properties": {"a": {"type": "string"}},
           "dependentSchemas": {"a": {"allOf": [{"required": ["b"]}]}}}', '{"a": 1}',
         c("type", "#/properties/a", "#/a"), c("required", "#/dependentSchemas/a/allOf/0", "#")),
    list('{"$schema": "https://json-schema.org/draft/2020-12/schema", "$defs": {"p": {"minimum": 3}},
           "$ref": "#/$defs/p", "type": "integer", "multipleOf": 2}', "1",
         c("multipleOf", "#", "#"), c("minimum", "#/%24defs/p", "#")),
    list('{"$schema": "https://json-schema.org/draft/2020-12/schema", "$dynamicAnchor": "n",
           "properties": {"k": {"$dynamicRef": "#n", "minimum": 0}}}', '{"k": {"k": -1, "j": 1}}',
         c("minimum", "#/properties/k", "#/k/k")),
    # An array's own errors inside a branch stand at the array, its elements' at each element.
    list('{"allOf": [{"items": {"type": "string"}, "minItems": 3}]}', '[1, "a"]',
         c("type", "#/allOf/0/items", "#/0"), c("minItems", "#/allOf/0", "#")),
    list('{"allOf": [{"items": [{}], "additionalItems": false}]}', '[1, [2], {"a": 3}]',
         c("items", "#/allOf/0", "#/1"), c("items", "#/allOf/0", "#/2")),
    # Recording evaluations made and ended element by element, several alive
    # at once and ended in the order they were made.
    list('{"items": {"allOf": [{"required": ["a"]}, {"properties": {"b": {"type": "string"}}},
                               {"allOf": [{"maxProperties": 1}]}]}}',
         '[{"a": 1, "b": 2}, {"b": "x"}, {"a": 1, "b": 3, "c": 4}]',
         c("type", "#/items/allOf/1/properties/b", "#/0/b"), c("maxProperties", "#/items/allOf/2/allOf/0", "#/0"),
         c("required", "#/items/allOf/0", "#/1"), c("type", "#/items/allOf/1/properties/b", "#/2/b"),
         c("maxProperties", "#/items/allOf/2/allOf/0", "#/2")),
    list('{"items": {"patternProperties": {"^a": {"allOf": [{"type": "string"}, {"minLength": 2}]}, "b$": {"type": "string"}},
                     "dependencies": {"ab": {"allOf": [{"required": ["z"]}]}}}}',
         '[{"ab": 1, "xb": 2}, {"a": "q"}, {"ab": "xy", "b": null}]',
         c("type", "#/items/patternProperties/%5Ea/allOf/0", "#/0/ab"), c("type", "#/items/patternProperties/b%24", "#/0/ab"),
         c("type", "#/items/patternProperties/b%24", "#/0/xb"), c("required", "#/items/dependencies/ab/allOf/0", "#/0"),
         c("minLength", "#/items/patternProperties/%5Ea/allOf/1", "#/1/a"), c("type", "#/items/patternProperties/b%24", "#/2/b"),
         c("required", "#/items/dependencies/ab/allOf/0", "#/2"))
  )
  for (case in cases) {
    schema <- suppressWarnings(tarnwick_schema(case[[1]]))
    rows <- case[-(1:2)]
    e <- json_errors(case[[2]], schema)
    info <- paste(case[[1]], case[[2]])
    expect_identical(e$keyword, vapply(rows, `[`, "", 1), info = info)
    expect_identical(e$schema_pointer, vapply(rows, `[`, "", 2), info = info)
    expect_identical(e$document_pointer, vapply(rows, `[`, "", 3), info = info)
    # The first violation is still the keyword holding the failed branch.
    if (length(rows)) expect_false(validate_json(case[[2]], schema)$valid, info = info)
  }
})

test_that("errors inside branches count against max_errors and keep their details", {
  schema <- tarnwick_schema('{"allOf": [{"items": {"type": "string"}}]}')
  e <- json_errors("[1, 2, 3, 4]", schema, max_errors = 2)
  expect_identical(e$keyword, c("type", "type", NA))
  expect_identical(e$document_pointer, c("#/0", "#/1", "#/2"))
  expect_identical(e$detail, c("must be string, got integer", "must be string, got integer",
                               "more than 2 errors; reading stopped here"))
  first <- validate_json("[1, 2, 3, 4]", schema)
  expect_identical(first$keyword, "allOf")
  expect_identical(first$detail, "branch 0 fails: type at #/allOf/0/items: must be string")
  expect_identical(json_errors("[1, 2, 3, 4]", schema, threads = 2), json_errors("[1, 2, 3, 4]", schema, threads = 1))
})

test_that("each keyword has a detail with its limit and the value", {
  cases <- list(
    c('{"type": ["string", "null"]}', "1", "must be null or string, got integer"),
    c('{"type": "integer"}', "1.5", "must be integer, got number"),
    c('{"enum": [1]}', "2", "must be 1, got 2"),
    c('{"enum": [1, 2, 3, 4, 5, 6, 7]}', "8", "must be one of 1, 2, 3, 4, 5, ... (7 values), got 8"),
    c('{"$schema": "http://json-schema.org/draft-06/schema#", "const": {"a": [1, "x"]}}', "{}",
      'must be {"a": [1, "x"]}'),
    c('{"minimum": 1, "exclusiveMinimum": true}', "1", "must be > 1, got 1"),
    c('{"$schema": "http://json-schema.org/draft-07/schema#", "exclusiveMaximum": 2.5}', "3", "must be < 2.5, got 3"),
    c('{"multipleOf": 0.01}', "1.234", "must be a multiple of 0.01, got 1.234"),
    c('{"minLength": 3}', '"ab"', "must have at least 3 characters, got 2"),
    c('{"maxLength": 1}', '"\u00e9\u00e9"', "must have at most 1 character, got 2"),
    c('{"pattern": "^[a-z]+$"}', sprintf('"%s"', strrep("A", 60)),
      sprintf('must match the pattern "^[a-z]+$": "%s..."', strrep("A", 40))),
    c('{"required": ["id", "name"]}', '{"name": 1}', 'must have member "id"'),
    c('{"minProperties": 2}', '{"a": 1}', "must have at least 2 members, got 1"),
    c('{"maxItems": 1}', "[1, 2, 3]", "must have at most 1 element, got 3"),
    c('{"items": [{}], "additionalItems": false}', "[1, 2]", "must have at most 1 element (no additional items)"),
    c('{"uniqueItems": true}', "[1, 1]", "repeats an earlier element (uniqueItems)"),
    c('{"$schema": "http://json-schema.org/draft-07/schema#", "contains": {"type": "string"}}', "[1]",
      'must contain an element that matches "contains"'),
    c('{"$schema": "https://json-schema.org/draft/2020-12/schema", "contains": {"type": "string"}, "minContains": 2}',
      '["a", 1]', 'must contain at least 2 elements that match "contains", got 1'),
    c('{"$schema": "http://json-schema.org/draft-07/schema#", "propertyNames": {"maxLength": 2}}', '{"abc": 1}',
      'has member "abc", whose name propertyNames refuses'),
    c('{"patternProperties": {"^x-": {"type": "string"}}}', '{"x-a": 1}',
      "fails the schema at #/patternProperties/%5Ex-: type at #/patternProperties/%5Ex-: must be string",
      "must be string, got integer"),
    c('{"$schema": "https://json-schema.org/draft/2020-12/schema", "properties": {"a": {}},
        "unevaluatedProperties": false}', '{"a": 1, "b": 2}', 'has unevaluated member "b"'),
    c('{"$schema": "https://json-schema.org/draft/2020-12/schema", "prefixItems": [{}], "unevaluatedItems": false}',
      "[1, 2]", "has unevaluated element 1"),
    c('{"$schema": "https://json-schema.org/draft/2020-12/schema", "dependentRequired": {"a": ["b"]}}', '{"a": 1}',
      'has member "a", so must have member "b"'),
    c('{"$schema": "https://json-schema.org/draft/2020-12/schema", "$defs": {"p": {"minimum": 3}},
        "$ref": "#/$defs/p", "type": "integer"}', "1", 'fails its "$ref": minimum at #/%24defs/p: must be >= 3',
      "must be >= 3, got 1"),
    c('{"allOf": [{}, {"maxLength": 2}]}', '"abc"', "branch 1 fails: maxLength at #/allOf/1: must have at most 2 characters",
      "must have at most 2 characters, got 3"),
    c('{"dependencies": {"a": {"required": ["c"]}}}', '{"a": 1}',
      'has member "a", so must match its dependency: required at #/dependencies/a: must have member "c"',
      'must have member "c"'),
    c('{"$schema": "http://json-schema.org/draft-07/schema#", "properties": {"a": false}}', '{"a": 1}',
      "no value is allowed here (the schema is false)")
  )
  for (case in cases) {
    schema <- suppressWarnings(tarnwick_schema(case[[1]]))
    # The fourth, where given: the row of the error inside the branch.
    expect_identical(json_errors(case[[2]], schema)$detail, case[[length(case)]], info = case[[1]])
    expect_identical(validate_json(case[[2]], schema)$detail, case[[3]], info = case[[1]])
  }
})

test_that("validate_json keeps its columns and messages; detail holds the first error or the input hint", {
  schema <- tarnwick_schema(config_schema)
  docs <- c(a = config_doc, b = '{"id": 1, "name": "x", "port": 1}', c = '{"id": ', d = "d.json")
  result <- validate_json(docs, schema, threads = 2)
  expect_identical(unname(result$detail), c("must be >= 1, got 0", NA, "at offset 7: Invalid value.",
                                            "looks like a file path; use file = TRUE"))
  expect_identical(result["a", "message"],
                   "Invalid schema point: #/properties/idInvalid keyword: minimum Invalid document point: #/id")
  expect_identical(result["a", "keyword"], "minimum")
})

test_that("validate_ndjson(errors = \"all\") lists every error of every line", {
  path <- fixture_file(paste0(config_doc_line <- gsub("\n", "", config_doc), "\n",
                              '{"id": 1, "name": "x", "port": 1}\n\n{"id": 0, "name": "", "port": 1}\n[1,\n'),
                       fileext = ".ndjson")
  schema <- tarnwick_schema(config_schema)
  e <- validate_ndjson(path, schema, errors = "all", threads = 2)
  expect_s3_class(e, "tarnwick_errors")
  expect_identical(names(e), c("line", "schema_pointer", "keyword", "document_pointer", "detail", "offset", "code"))
  expect_identical(e$line, c(rep(1, 6), 4, 4, 5))
  expect_identical(e$keyword[7:9], c("minimum", "minLength", NA))
  expect_identical(e$code[9], 100L)
  expect_identical(validate_ndjson(path, schema, errors = "all", threads = 1), e)
  expect_identical(attr(e, "lines"), 4)
  first <- validate_ndjson(path, schema)
  # The first violation of "[1," comes before the fault that all errors reach.
  expect_identical(first$detail, c("must be >= 1, got 0", "must be >= 1, got 0", "must be object, got array"))
  expect_identical(nrow(validate_ndjson(path, schema, errors = "all", max_errors = 2)), 3L + 2L + 1L)
  expect_error(validate_ndjson(path, schema, errors = "some"), class = "tarnwick_argument_error")
})

test_that("json_errors agrees with python jsonschema's iter_errors on random schemas", {
  candidates <- unique(c(Sys.which("python3"), "/usr/bin/python3"))
  has_jsonschema <- vapply(candidates, function(p) {
    nzchar(p) && file.exists(p) &&
      system2(p, c("-c", shQuote("import jsonschema")), stdout = FALSE, stderr = FALSE) == 0
  }, TRUE)
  skip_if(!any(has_jsonschema), "python3 with jsonschema is not installed")
  python <- candidates[has_jsonschema][[1]]
  script <- test_path("..", "..", "differential", "errors.py")
  skip_if(!file.exists(script), "the differential script is not in this tree")
  lib <- dirname(system.file(package = "tarnwick"))
  out <- system2(python, c(script, "--count", "40", "--seed", "3", "--lib", shQuote(lib)), stdout = TRUE,
                 stderr = TRUE)
  expect_identical(utils::tail(out, 1), "320 documents of 40 schemas, 0 disagreements")
})
