# Schemas that rapidjson's schema code mishandles on its own: each case is a
# schema, a document and the exact outcome. Every schema here once crashed the
# process, leaked, hung or gave a wrong verdict.

expect_outcomes <- function(cases) {
  for (case in cases) {
    res <- validate_json_with_schema(case$json, case$schema)
    expect_identical(res$value, case$code, info = case$name)
    expect_identical(res$message, case$message, info = case$name)
  }
}

valid <- "JSON string is valid with respect to Schema"
case <- function(name, schema, json, code, message) {
  list(name = name, schema = schema, json = json, code = code, message = message)
}

test_that("a sub-schema position holding a value that is not an object places no constraint", {
  expect_outcomes(list(
    case("non-object not",
         '{"not": true}',
         '"x"', 0, valid),
    case("non-object allOf element",
         '{"allOf": [true]}',
         '5', 0, valid),
    case("non-object allOf element beside a sound one",
         '{"allOf": [true, {"type": "string"}]}',
         '5', 200, invalid_msg("#", "allOf", "#")),
    case("non-object anyOf element",
         '{"anyOf": [3, {"type": "string"}]}',
         '5', 0, valid),
    case("non-object oneOf elements",
         '{"oneOf": [true, 3]}',
         '5', 200, invalid_msg("#", "oneOf", "#")),
    case("non-object patternProperties value",
         '{"patternProperties": {"a": 3}}',
         '{"a": 1}', 0, valid),
    case("number in items array",
         '{"items": [1, {"type": "string"}]}',
         '[1, 2]', 200, invalid_msg("#/items/1", "type", "#/1")),
    case("number in items array, additionalItems false",
         '{"items": [1], "additionalItems": false}',
         '[1, 2]', 200, invalid_msg("#", "items", "#/1")),
    case("non-object allOf keeps additionalProperties false",
         '{"allOf": [3], "additionalProperties": false}',
         '{"a": 1}', 200, invalid_msg("#", "additionalProperties", "#/a")),
    case("dependency that is neither array nor object",
         '{"dependencies": {"a": 3}}',
         '{"a": 1}', 0, valid)
  ))
})

test_that("a local reference whose target is missing or is not an object counts as the empty schema", {
  expect_outcomes(list(
    case("missing ref in anyOf",
         '{"anyOf": [{"$ref": "#/nope"}]}',
         '5', 0, valid),
    case("missing ref in dependencies",
         '{"dependencies": {"a": {"$ref": "#/x"}}}',
         '{"a": 1}', 0, valid),
    case("ref to a non-object",
         '{"$ref": "#/definitions/a", "definitions": {"a": [1]}}',
         '5', 0, valid),
    case("not of a missing ref",
         '{"not": {"$ref": "#/nope"}}',
         '5', 200, invalid_msg("#", "not", "#")),
    case("not of a ref to a number",
         '{"not": {"$ref": "#/definitions/a"}, "definitions": {"a": 5}}',
         '"x"', 200, invalid_msg("#", "not", "#")),
    case("oneOf of a missing ref and a ref to a number",
         '{"oneOf": [{"$ref": "#/nope"}, {"$ref": "#/definitions/x"}], "definitions": {"x": 3}}',
         '1', 200, invalid_msg("#", "oneOf", "#")),
    case("missing ref in additionalItems",
         '{"items": [{}], "additionalItems": {"$ref": "#/nope"}}',
         '[1, 2]', 0, valid),
    case("missing ref in items array",
         '{"items": [{"$ref": "#/nope"}, {"type": "string"}]}',
         '[1, 2]', 200, invalid_msg("#/items/1", "type", "#/1"))
  ))
})

test_that("a reference that closes a loop without going down into the document counts as the empty schema", {
  expect_outcomes(list(
    case("ref to the root",
         '{"$ref": "#"}',
         '5', 0, valid),
    case("definitions naming each other",
         '{"definitions": {"a": {"$ref": "#/definitions/b"}, "b": {"$ref": "#/definitions/a"}}, "$ref": "#/definitions/a"}',
         '5', 0, valid),
    case("allOf of the root, valid",
         '{"type": "string", "allOf": [{"$ref": "#"}]}',
         '"x"', 0, valid),
    case("allOf of the root, invalid",
         '{"type": "string", "allOf": [{"$ref": "#"}]}',
         '5', 200, invalid_msg("#", "type", "#")),
    case("dependency on the root",
         '{"dependencies": {"a": {"$ref": "#"}}}',
         '{"a": 1}', 0, valid),
    case("not of the root",
         '{"not": {"$ref": "#"}}',
         '5', 200, invalid_msg("#", "not", "#")),
    case("loop through two definitions, below minimum",
         '{"$ref": "#/definitions/a", "definitions": {"a": {"type": "integer", "allOf": [{"$ref": "#/definitions/b"}]}, "b": {"minimum": 5, "allOf": [{"$ref": "#/definitions/a"}]}}}',
         '3', 200, invalid_msg("#/definitions/a", "allOf", "#")),
    case("loop through two definitions, valid",
         '{"$ref": "#/definitions/a", "definitions": {"a": {"type": "integer", "allOf": [{"$ref": "#/definitions/b"}]}, "b": {"minimum": 5, "allOf": [{"$ref": "#/definitions/a"}]}}}',
         '7', 0, valid),
    case("loop entered below its top, closed by a nested allOf",
         '{"$ref": "#/definitions/P/allOf/0", "definitions": {"P": {"minimum": 5, "allOf": [{"maximum": 10, "allOf": [{"$ref": "#/definitions/P"}]}]}}}',
         '11', 200, invalid_msg("#/definitions/P/allOf/0", "maximum", "#")),
    case("loop through a chain of references",
         '{"definitions": {"a": {"$ref": "#/definitions/b"}, "b": {"allOf": [{"$ref": "#/definitions/a"}], "type": "integer"}}, "$ref": "#/definitions/a"}',
         '"x"', 200, invalid_msg("#/definitions/b", "type", "#")),
    case("loop below a property",
         '{"properties": {"a": {"allOf": [{"$ref": "#/properties/a"}], "type": "string"}}}',
         '{"a": 5}', 200, invalid_msg("#/properties/a", "type", "#/a")),
    case("tree of nodes, invalid leaf",
         '{"type": "object", "properties": {"value": {"type": "integer"}, "children": {"type": "array", "items": {"$ref": "#"}}}}',
         '{"value": 1, "children": [{"value": 2, "children": [{"value": "x"}]}]}', 200, invalid_msg("#/properties/value", "type", "#/children/0/children/0/value")),
    case("tree of nodes, valid",
         '{"type": "object", "properties": {"value": {"type": "integer"}, "children": {"type": "array", "items": {"$ref": "#"}}}}',
         '{"value": 1, "children": [{"value": 2, "children": [{"value": 3}]}]}', 0, valid)
  ))
})

test_that("dependencies ignore entries that name no property", {
  expect_outcomes(list(
    case("empty dependencies",
         '{"dependencies": {}}',
         '{"a": 1}', 0, valid),
    case("dependencies array holding a number",
         '{"dependencies": {"a": [5]}}',
         '{"a": 1}', 0, valid),
    case("dependencies array holding a number and a name",
         '{"dependencies": {"a": [5, "b"]}}',
         '{"a": 1}', 200, invalid_msg("#", "dependencies", "#"))
  ))
})

test_that("patterns that do not compile are ignored", {
  expect_outcomes(list(
    case("pattern that does not compile",
         '{"pattern": "("}',
         '"x"', 0, valid),
    case("pattern with an open class",
         '{"pattern": "[a"}',
         '"x"', 0, valid),
    case("patternProperties name that does not compile",
         '{"patternProperties": {"(": {"type": "string"}}}',
         '{"(": 1}', 0, valid),
    case("sound pattern still judged",
         '{"pattern": "^a"}',
         '"b"', 200, invalid_msg("#", "pattern", "#"))
  ))
})

test_that("patternProperties and additionalProperties judge disjoint members", {
  expect_outcomes(list(
    case("pattern member with additionalProperties false",
         '{"properties": {"x": {"type": "string"}}, "patternProperties": {"^a": {"type": "integer"}}, "additionalProperties": false}',
         '{"x": "s", "ab": 5}', 0, valid),
    case("pattern member failing, additionalProperties false",
         '{"properties": {"x": {"type": "string"}}, "patternProperties": {"^a": {"type": "integer"}}, "additionalProperties": false}',
         '{"x": "s", "ab": "t"}', 200, invalid_msg("#", "patternProperties", "#/ab")),
    case("unmatched member, additionalProperties false",
         '{"properties": {"x": {"type": "string"}}, "patternProperties": {"^a": {"type": "integer"}}, "additionalProperties": false}',
         '{"ab": 5, "zz": 5}', 200, invalid_msg("#", "additionalProperties", "#/zz")),
    case("pattern member failing, additionalProperties schema",
         '{"patternProperties": {"^a": {"type": "integer"}}, "additionalProperties": {"type": "string"}}',
         '{"ab": "x"}', 200, invalid_msg("#", "patternProperties", "#/ab")),
    case("pattern member passing, additionalProperties schema",
         '{"patternProperties": {"^a": {"type": "integer"}}, "additionalProperties": {"type": "string"}}',
         '{"ab": 5, "zz": "y"}', 0, valid),
    case("unmatched member, additionalProperties schema",
         '{"patternProperties": {"^a": {"type": "integer"}}, "additionalProperties": {"type": "string"}}',
         '{"zz": 5}', 200, invalid_msg("#/additionalProperties", "type", "#/zz")),
    case("property and pattern member, additionalProperties schema",
         '{"properties": {"a": {"type": "integer"}}, "patternProperties": {"^a": {"minimum": 0}}, "additionalProperties": {"type": "string"}}',
         '{"a": 1, "ab": 2}', 0, valid),
    case("name only required, additionalProperties false",
         '{"required": ["a"], "additionalProperties": false}',
         '{"a": 1}', 200, invalid_msg("#", "additionalProperties", "#/a")),
    case("name only in dependencies, patternProperties",
         '{"dependencies": {"a": ["b"]}, "patternProperties": {"^b": {"type": "string"}}}',
         '{"b": 1}', 200, invalid_msg("#", "patternProperties", "#/b"))
  ))
})

test_that("the first of duplicate member names wins", {
  expect_outcomes(list(
    case("duplicate not",
         '{"not": true, "not": {"type": "string"}}',
         '"x"', 0, valid),
    case("duplicate dependencies, second unmet",
         '{"dependencies": {"a": ["b"], "a": ["c"]}}',
         '{"a": 1, "c": 1}', 200, invalid_msg("#", "dependencies", "#")),
    case("duplicate dependencies, first met",
         '{"dependencies": {"a": ["b"], "a": ["c"]}}',
         '{"a": 1, "b": 1}', 0, valid),
    case("duplicate type",
         '{"type": "string", "type": "integer"}',
         '5', 200, invalid_msg("#", "type", "#")),
    case("duplicate properties",
         '{"properties": {"a": {"type": "string"}, "a": {"type": "integer"}}}',
         '{"a": 1}', 200, invalid_msg("#/properties/a", "type", "#/a"))
  ))
})

test_that("keyword maps that are not objects are ignored", {
  expect_outcomes(list(
    case("patternProperties array",
         '{"patternProperties": ["a"]}',
         '{"a": 1}', 0, valid),
    case("patternProperties number",
         '{"patternProperties": 5}',
         '{"a": 1}', 0, valid)
  ))
})

test_that("objects that are data are never a hazard", {
  expect_outcomes(list(
    case("enum member that is a broken schema, other value",
         '{"enum": [{"patternProperties": 1}]}',
         '5', 200, invalid_msg("#", "enum", "#")),
    case("enum member that is a broken schema, same value",
         '{"enum": [{"patternProperties": 1}]}',
         '{"patternProperties": 1}', 0, valid),
    case("unknown keyword holding a bad pattern",
         '{"x-note": {"pattern": "a()"}}',
         '5', 0, valid),
    case("enum member that is a self reference",
         '{"enum": [{"$ref": "#"}]}',
         '{"$ref": "#"}', 0, valid),
    case("unknown keyword referring to itself",
         '{"x-note": {"$ref": "#/x-note"}}',
         '5', 0, valid)
  ))
})

test_that("enum and uniqueItems compare values exactly", {
  expect_outcomes(list(
    case("enum object against object with equal name and value",
         '{"enum": [{}]}',
         '{"a": "a"}', 200, invalid_msg("#", "enum", "#")),
    case("enum object against swapped name and value",
         '{"enum": [{"a": "b"}]}',
         '{"b": "a"}', 200, invalid_msg("#", "enum", "#")),
    case("enum object with members in another order",
         '{"enum": [{"a": 1, "b": [2, "c"]}]}',
         '{"b": [2, "c"], "a": 1}', 0, valid),
    case("enum array in another order",
         '{"enum": [[1, 2]]}',
         '[2, 1]', 200, invalid_msg("#", "enum", "#")),
    case("enum integer against equal double",
         '{"enum": [1]}',
         '1.0', 0, valid),
    case("uniqueItems swapped name and value",
         '{"uniqueItems": true}',
         '[{"a": "b"}, {"b": "a"}]', 0, valid),
    case("uniqueItems equal objects",
         '{"uniqueItems": true}',
         '[{"a": "b"}, {"a": "b"}]', 200, invalid_msg("#", "uniqueItems", "#/1")),
    case("uniqueItems nested objects in another order",
         '{"uniqueItems": true}',
         '[[{"x": 1, "y": 2}], [{"y": 2, "x": 1}]]', 200, invalid_msg("#", "uniqueItems", "#/1")),
    case("uniqueItems integer and equal double",
         '{"uniqueItems": true}',
         '[1, 1.0]', 200, invalid_msg("#", "uniqueItems", "#/1")),
    case("enum double beyond the 64-bit range",
         '{"enum": [1e300]}',
         '1e300', 0, valid),
    case("uniqueItems doubles beyond the 64-bit range",
         '{"uniqueItems": true}',
         '[-1e300, 1e300, -1e300]', 200, invalid_msg("#", "uniqueItems", "#/2")),
    case("ref to a member named by digits",
         '{"definitions": {"0": {"type": "string"}}, "$ref": "#/definitions/0"}',
         '5', 200, invalid_msg("#/definitions/0", "type", "#"))
  ))
})

budget_errors <- c("tarnwick::validation_too_wide", "tarnwick::validation_too_costly")

test_that("a schema that fans out without bound ends in an R error, not in exhausted memory", {
  nested <- paste0(strrep("[", 25), strrep("]", 25))
  for (combinator in c("allOf", "anyOf", "oneOf")) {
    schema <- sprintf('{"%s": [{"items": {"$ref": "#"}}, {"items": {"$ref": "#"}}]}', combinator)
    err <- raised(validate_json_with_schema(nested, schema))
    expect_true(inherits(err, budget_errors), info = combinator)
  }
  nested <- paste0(strrep('{"ab": ', 25), "1", strrep("}", 25))
  schema <- '{"patternProperties": {"a": {"$ref": "#"}, "b": {"$ref": "#"}}}'
  expect_true(inherits(raised(validate_json_with_schema(nested, schema)), budget_errors))
  # Fan-out that stays under the work budget meets the budget of live checks.
  nested <- paste0(strrep("[", 16), strrep("]", 16))
  schema <- '{"anyOf": [{"items": {"$ref": "#"}}, {"items": {"$ref": "#"}}]}'
  err <- raised(validate_json_with_schema(nested, schema))
  if (inherits(err, "tarnwick::validation_too_wide"))
    expect_match(conditionMessage(err), "fan out into more than 100000 sub-schema checks", fixed = TRUE)
  expect_true(inherits(err, budget_errors))
  # The same schema on shallow data is judged as usual.
  schema <- '{"anyOf": [{"items": {"$ref": "#"}}, {"items": {"type": "integer"}}]}'
  expect_identical(validate_json_with_schema("[[1]]", schema)$value, 0)
})

test_that("a chain of checks deeper than the stack allows ends in an R error, not in a crash", {
  chain <- function(n, link) {
    links <- sprintf(paste0('"d%d": ', link), seq_len(n) - 1, seq_len(n))
    sprintf('{"definitions": {%s, "d%d": {"type": "string"}}, "$ref": "#/definitions/d0"}',
            paste(links, collapse = ", "), n)
  }
  links <- c(not = '{"not": {"$ref": "#/definitions/d%d"}}',
             allOf = '{"allOf": [{"$ref": "#/definitions/d%d"}]}',
             dependencies = '{"dependencies": {"a": {"$ref": "#/definitions/d%d"}}}')
  for (name in names(links)) {
    err <- raised(validate_json_with_schema('{"a": 1}', chain(100000, links[[name]])))
    expect_s3_class(err, "tarnwick::validation_too_deep")
    expect_identical(conditionMessage(err), paste(
      "The schema chains sub-schema checks too deeply (references through allOf, anyOf, oneOf, not",
      "or dependencies); validation was stopped"), info = name)
  }
  # A short chain of the same kind is judged as usual: 1000 "not"s cancel out.
  expect_identical(validate_json_with_schema("1", chain(1000, links[["not"]]))$message,
                   invalid_msg("#/definitions/d0", "not", "#"))
})

test_that("checks that grow faster than the document end in an R error, not in minutes of work", {
  nested <- function(n) paste0(strrep("[", n), strrep("]", n))
  recursive <- '{"items": {"allOf": [{"$ref": "#"}]}}'
  err <- raised(validate_json_with_schema(nested(999), recursive))
  expect_s3_class(err, "tarnwick::validation_too_costly")
  expect_identical(conditionMessage(err), paste(
    "The schema makes the sub-schema checks of this document grow faster than the document itself;",
    "validation was stopped"))
  # The same schema on a tree of ordinary depth, and combinators on every
  # record of a long array, are judged as usual.
  expect_identical(validate_json_with_schema(nested(200), recursive)$value, 0)
  records <- paste0("[", paste(rep('{"a": [1, {"b": "x"}]}', 20000), collapse = ","), "]")
  schema <- '{"items": {"anyOf": [{"type": "string"}, {"allOf": [{"properties": {"a": {"items": {"anyOf": [{"type": "integer"}, {"type": "object"}]}}}}]}]}}'
  expect_identical(validate_json_with_schema(records, schema)$value, 0)
})

test_that("fuzzer inputs that fanned out for seconds end in a budget error", {
  for (name in c("fanout-slow-unit.bin", "fanout-timeout.bin")) {
    path <- test_path("fixtures", name)
    bytes <- readBin(path, "raw", file.size(path))
    cut <- which(bytes == 0)[[1]]
    schema <- rawToChar(bytes[seq_len(cut - 1)])
    document <- bytes[-seq_len(cut)]
    err <- raised(validate_json_with_schema(rawToChar(document[document != 0]), schema))
    expect_true(inherits(err, budget_errors), info = name)
  }
})

test_that("length limits hold for strings that are not well-formed UTF-8", {
  expect_outcomes(list(
    case("lone lead byte over maxLength", '{"maxLength": 1}', '"aaaa\xe9"', 200,
         invalid_msg("#", "maxLength", "#")),
    case("lone lead byte under minLength", '{"minLength": 2}', '"\xe9"', 200,
         invalid_msg("#", "minLength", "#")),
    case("well-formed multi-byte characters", '{"minLength": 2, "maxLength": 2}', '"\xc3\xa9\xe2\x82\xac"', 0,
         valid)
  ))
})

test_that("a long chain of references resolves to its end", {
  n <- 3000
  links <- sprintf('"d%d": {"$ref": "#/definitions/d%d"}', seq_len(n) - 1, seq_len(n))
  schema <- sprintf('{"definitions": {%s, "d%d": {"type": "string"}}, "$ref": "#/definitions/d0"}',
                    paste(links, collapse = ", "), n)
  expect_identical(validate_json_with_schema('"x"', schema)$value, 0)
  expect_identical(validate_json_with_schema("1", schema)$message,
                   invalid_msg(sprintf("#/definitions/d%d", n), "type", "#"))
})

test_that("multipleOf judges the smallest 64-bit integer", {
  expect_outcomes(list(
    case("divisor 2", '{"multipleOf": 2}', "-9223372036854775808", 0, valid),
    case("divisor 3", '{"multipleOf": 3}', "-9223372036854775808", 200, invalid_msg("#", "multipleOf", "#"))
  ))
})

test_that("schemas with many property names find every name", {
  names <- c(sprintf("p%d", 0:29), "")
  types <- c(rep("integer", 30), "string")
  schema <- sprintf('{"properties": {%s}, "additionalProperties": false, "required": ["p3"]}',
                    paste(sprintf('"%s": {"type": "%s"}', names, types), collapse = ", "))
  expect_outcomes(list(
    case("listed name, wrong type", schema, '{"p3": 1, "p17": "x"}', 200, invalid_msg("#/properties/p17", "type", "#/p17")),
    case("empty name, wrong type", schema, '{"p3": 1, "": 1}', 200, invalid_msg("#/properties/", "type", "#/")),
    case("unlisted name", schema, '{"p3": 1, "zz": 1}', 200, invalid_msg("#", "additionalProperties", "#/zz")),
    case("all listed", schema, '{"p3": 1, "p29": 2, "": "s"}', 0, valid),
    case("required missing", schema, '{"p17": 1}', 200, invalid_msg("#", "required", "#"))
  ))
})

test_that("numeric limits compare integers and doubles exactly", {
  expect_outcomes(list(
    case("integer above a double maximum of 2^53", '{"maximum": 9007199254740992.0}', "9007199254740993", 200,
         invalid_msg("#", "maximum", "#")),
    case("double 2^64 above an integer maximum of 2^64 - 1", '{"maximum": 18446744073709551615}',
         "1.8446744073709552e+19", 200, invalid_msg("#", "maximum", "#")),
    case("double 2^64 above an exclusive integer minimum of 2^64 - 1",
         '{"minimum": 18446744073709551615, "exclusiveMinimum": true}', "1.8446744073709552e+19", 0, valid),
    case("double 2^53 below an exclusive integer maximum of 2^53 + 1",
         '{"maximum": 9007199254740993, "exclusiveMaximum": true}', "9007199254740992.0", 0, valid),
    case("integer against a fractional minimum", '{"minimum": 1.5}', "1", 200, invalid_msg("#", "minimum", "#")),
    case("double 2^64 is not a multiple of 3", '{"multipleOf": 3}', "1.8446744073709552e+19", 200,
         invalid_msg("#", "multipleOf", "#")),
    case("double 2^64 is a multiple of 2", '{"multipleOf": 2}', "1.8446744073709552e+19", 0, valid),
    case("fractional divisor keeps its arithmetic", '{"multipleOf": 0.1}', "0.5", 0, valid)
  ))
})
