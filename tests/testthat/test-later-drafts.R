# Drafts 2019-09 and 2020-12: chosen by the root "$schema" or by
# tarnwick_schema(draft =), their keywords, what they report and notice.

d2019 <- "https://json-schema.org/draft/2019-09/schema"
d2020 <- "https://json-schema.org/draft/2020-12/schema"

# A schema text: `body` (the members of the root object, as JSON text) under `uri`.
later <- function(uri, body = "") paste0('{"$schema": "', uri, '"', if (nzchar(body)) ", ", body, "}")

# The report of one document: "" when valid, else "schema pointer | keyword | document pointer".
report <- function(doc, schema) {
  got <- validate_json(doc, suppressWarnings(tarnwick_schema(schema)))
  if (got$valid) "" else paste(got$schema_pointer, got$keyword, got$document_pointer, sep = " | ")
}

test_that("each keyword of the later drafts reports its schema pointer, keyword and document pointer", {
  cases <- data.frame(stringsAsFactors = FALSE, rbind(
    # draft, schema body, document, expected report ("" = valid)
    # A "$ref" alone stands for its target; beside keywords that judge, it is one of them.
    c(2020, '"$defs": {"s": {"type": "string"}}, "properties": {"a": {"$ref": "#/$defs/s"}}', '{"a": 1}', "#/%24defs/s | type | #/a"),
    c(2020, '"$defs": {"s": {"type": "string"}}, "$ref": "#/$defs/s", "maxLength": 2', '"abc"', "# | maxLength | #"),
    c(2020, '"$defs": {"s": {"type": "string"}}, "$ref": "#/$defs/s", "maxLength": 2', "1", "# | $ref | #"),
    c(2020, '"$defs": {"s": {"type": "string"}}, "$ref": "#/$defs/s", "maxLength": 2', '"ab"', ""),
    c(2019, '"$defs": {"s": {"$anchor": "str", "type": "string"}}, "items": {"$ref": "#str"}', '["a", 1]', "#/%24defs/s | type | #/1"),
    c(2020, '"$id": "http://x.org/root.json", "$defs": {"s": {"$anchor": "n", "minimum": 3}}, "$ref": "root.json#n", "type": "integer"', "2", "# | $ref | #"),
    c(2020, '"dependentRequired": {"a": ["b"]}', '{"a": 1}', "# | dependentRequired | #"),
    c(2020, '"dependentRequired": {"a": ["b"]}', '{"a": 1, "b": 2}', ""),
    c(2019, '"dependentSchemas": {"a": {"required": ["b"]}}', '{"a": 1}', "# | dependentSchemas | #"),
    c(2019, '"dependentSchemas": {"a": {"required": ["b"]}}', '{"c": 1}', ""),
    c(2020, '"dependentRequired": {"a": ["b"]}, "dependentSchemas": {"a": {"maxProperties": 1}}', '{"a": 1, "b": 2}', "# | dependentSchemas | #"),
    c(2020, '"prefixItems": [{"type": "integer"}], "items": false', "[1, 2]", "#/items | false | #/1"),
    c(2020, '"prefixItems": [{"type": "integer"}], "items": false', '["x"]', "#/prefixItems/0 | type | #/0"),
    c(2020, '"prefixItems": [{"type": "integer"}], "items": {"type": "string"}', '[1, "a", 2]', "#/items | type | #/2"),
    c(2020, '"items": {"type": "string"}', '["a", 1]', "#/items | type | #/1"),
    c(2019, '"items": [{"type": "integer"}], "additionalItems": false', "[1, 2]", "# | items | #/1"),
    c(2019, '"items": {"type": "integer"}', "[1, 2.5]", "#/items | type | #/1"),
    c(2020, '"contains": {"const": 1}', "[2]", "# | contains | #"),
    c(2020, '"contains": {"const": 1}, "minContains": 2', "[1, 2]", "# | minContains | #"),
    c(2020, '"contains": {"const": 1}, "minContains": 2', "[1, 2, 1]", ""),
    c(2020, '"contains": {"const": 1}, "maxContains": 1', "[1, 2, 1]", "# | maxContains | #"),
    c(2019, '"contains": {"const": 1}, "minContains": 0', "[]", ""),
    c(2019, '"contains": true, "maxContains": 2', "[1, 2, 3]", "# | maxContains | #"),
    c(2020, '"minContains": 2', "[]", ""),
    c(2020, '"enum": []', "null", "# | enum | #"),
    c(2020, '"const": {"a": 1}', '{"a": 1.0}', ""),
    c(2020, '"exclusiveMinimum": 0', "0", "# | exclusiveMinimum | #"),
    c(2019, '"if": {"type": "string"}, "then": {"minLength": 2}', '"x"', "# | then | #"),
    c(2020, '"propertyNames": {"maxLength": 1}', '{"ab": 1}', "# | propertyNames | #/ab"),
    c(2020, '"properties": {"a": false}', '{"a": 1}', "#/properties/a | false | #/a"),
    # "format" is an annotation from 2019-09 on.
    c(2020, '"format": "email"', '"not an address"', "")
  ))
  names(cases) <- c("draft", "body", "doc", "expected")
  for (i in seq_len(nrow(cases))) {
    schema <- later(if (cases$draft[i] == "2019") d2019 else d2020, cases$body[i])
    expect_identical(report(cases$doc[i], schema), cases$expected[i], info = schema)
  }
})

test_that("unevaluatedProperties and unevaluatedItems see what the in-place schemas that held evaluated", {
  cases <- data.frame(stringsAsFactors = FALSE, rbind(
    # draft, schema body, document, expected report ("" = valid)
    c(2020, '"properties": {"a": {}}, "unevaluatedProperties": false', '{"a": 1, "b": 2}', "# | unevaluatedProperties | #"),
    c(2020, '"properties": {"a": {}}, "patternProperties": {"^x": {}}, "unevaluatedProperties": false', '{"a": 1, "x1": 2}', ""),
    c(2020, '"allOf": [{"properties": {"b": {}}}], "properties": {"a": {}}, "unevaluatedProperties": false', '{"a": 1, "b": 2}', ""),
    # A branch that failed evaluates nothing: "b" is evaluated by no branch that held.
    c(2020, '"anyOf": [{"properties": {"b": {"type": "string"}}}, {"required": ["a"]}], "unevaluatedProperties": false', '{"a": 1, "b": 2}', "# | unevaluatedProperties | #"),
    c(2020, '"anyOf": [{"properties": {"b": {"type": "string"}}}, {"required": ["a"]}], "unevaluatedProperties": false', '{"b": "s"}', ""),
    # "required" evaluates nothing.
    c(2020, '"anyOf": [{"properties": {"b": {"type": "string"}}}, {"required": ["a"]}], "unevaluatedProperties": false', '{"a": 1, "b": "s"}', "# | unevaluatedProperties | #"),
    # Through branches of branches, a "$ref" beside the keyword, and "not", which never evaluates.
    c(2020, '"allOf": [{"anyOf": [{"properties": {"x": {}}}, {"properties": {"y": {}}}]}], "unevaluatedProperties": false', '{"y": 1}', ""),
    c(2020, '"$defs": {"a": {"properties": {"p": {}}}}, "$ref": "#/$defs/a", "unevaluatedProperties": false', '{"p": 1}', ""),
    c(2020, '"$defs": {"a": {"properties": {"p": {}}}}, "$ref": "#/$defs/a", "unevaluatedProperties": false', '{"p": 1, "q": 1}', "# | unevaluatedProperties | #"),
    c(2020, '"not": {"not": {"properties": {"a": {}}}}, "unevaluatedProperties": false', '{"a": 1}', "# | unevaluatedProperties | #"),
    # "then" and "else" count as "if" chose them; a dependent schema when its property is there.
    c(2019, '"if": {"properties": {"t": {"const": 1}}}, "then": {"properties": {"x": {}}}, "else": {"properties": {"y": {}}}, "unevaluatedProperties": false', '{"t": 1, "x": 1}', ""),
    c(2019, '"if": {"properties": {"t": {"const": 1}}}, "then": {"properties": {"x": {}}}, "else": {"properties": {"y": {}}}, "unevaluatedProperties": false', '{"t": 1, "y": 1}', "# | unevaluatedProperties | #"),
    c(2020, '"properties": {"d": {}}, "dependentSchemas": {"d": {"properties": {"x": {}}}}, "unevaluatedProperties": false', '{"d": 1, "x": 1}', ""),
    c(2020, '"properties": {"d": {}}, "dependentSchemas": {"d": {"properties": {"x": {}}}}, "unevaluatedProperties": false', '{"x": 1}', "# | unevaluatedProperties | #"),
    # A schema judges the members nothing else evaluated.
    c(2020, '"properties": {"a": {}}, "unevaluatedProperties": {"type": "integer"}', '{"a": "s", "b": 2}', ""),
    c(2020, '"properties": {"a": {}}, "unevaluatedProperties": {"type": "integer"}', '{"a": "s", "b": "t"}', "# | unevaluatedProperties | #"),
    c(2020, '"additionalProperties": true, "unevaluatedProperties": false', '{"a": 1}', ""),
    # Nested, and in a nested evaluation.
    c(2020, '"properties": {"o": {"allOf": [{"properties": {"k": {}}}], "unevaluatedProperties": false}}', '{"o": {"k": 1, "z": 2}}', "#/properties/o | unevaluatedProperties | #/o"),
    c(2020, '"anyOf": [{"properties": {"a": {}}, "unevaluatedProperties": false}]', '{"a": 1, "b": 2}', "# | anyOf | #"),
    # The branches of a tagged union are asked too.
    c(2020, '"oneOf": [{"properties": {"kind": {"const": "a"}, "x": {}}}, {"properties": {"kind": {"const": "b"}, "y": {}}}], "unevaluatedProperties": false', '{"kind": "a", "x": 1}', ""),
    c(2020, '"oneOf": [{"properties": {"kind": {"const": "a"}, "x": {}}}, {"properties": {"kind": {"const": "b"}, "y": {}}}], "unevaluatedProperties": false', '{"kind": "a", "y": 1}', "# | unevaluatedProperties | #"),
    # Items, by index.
    c(2020, '"prefixItems": [{}], "unevaluatedItems": false', "[1, 2]", "# | unevaluatedItems | #"),
    c(2020, '"prefixItems": [{}], "unevaluatedItems": false', "[1]", ""),
    c(2020, '"allOf": [{"prefixItems": [{}, {}]}], "unevaluatedItems": false', "[1, 2]", ""),
    c(2020, '"allOf": [{"prefixItems": [{}, {}]}], "unevaluatedItems": false', "[1, 2, [3]]", "# | unevaluatedItems | #"),
    c(2019, '"allOf": [{"items": [{}]}, {"items": {"type": "integer"}}], "unevaluatedItems": false', "[1, 2]", ""),
    c(2020, '"unevaluatedItems": {"type": "integer"}', '[1, 2, "x"]', "# | unevaluatedItems | #"),
    c(2020, '"items": {"$ref": "#/$defs/l"}, "$defs": {"l": {"prefixItems": [{}], "unevaluatedItems": false}}', "[[1], [1, 2]]", "#/%24defs/l | unevaluatedItems | #/1"),
    c(2020, '"anyOf": [{"prefixItems": [{}], "unevaluatedItems": false}]', "[1, 2]", "# | anyOf | #"),
    # In 2020-12 the elements "contains" accepted are evaluated; in 2019-09 they are not.
    c(2020, '"contains": {"type": "string"}, "unevaluatedItems": {"type": "integer"}', '[1, "a", 2]', ""),
    c(2020, '"contains": {"type": "string"}, "unevaluatedItems": {"type": "integer"}', '[1, "a", null]', "# | unevaluatedItems | #"),
    c(2020, '"allOf": [{"contains": {"type": "string"}}], "unevaluatedItems": false', '["a", "b"]', ""),
    c(2019, '"contains": {"type": "string"}, "unevaluatedItems": false', '["a"]', "# | unevaluatedItems | #"),
    # Where both differential judges (ajv, python3-jsonschema) count "contains" in 2019-09 too.
    c(2019, '"items": [true], "contains": {"type": "string"}, "unevaluatedItems": false', '[null, "s", "s"]', "# | unevaluatedItems | #"),
    # A schema object of "additionalProperties" or "unevaluatedProperties" evaluates
    # the members it judges, not members named like its own keywords.
    c(2019, '"allOf": [{"additionalProperties": {"type": "string"}}], "unevaluatedProperties": false', '{"a": "x"}', ""),
    c(2019, '"allOf": [{"unevaluatedProperties": {"type": "string"}}], "unevaluatedProperties": false', '{"a": "x"}', ""),
    c(2019, '"unevaluatedProperties": {"type": "integer"}', '{"type": "s"}', "# | unevaluatedProperties | #")
  ))
  names(cases) <- c("draft", "body", "doc", "expected")
  for (i in seq_len(nrow(cases))) {
    schema <- later(if (cases$draft[i] == "2019") d2019 else d2020, cases$body[i])
    expect_identical(report(cases$doc[i], schema), cases$expected[i], info = paste(schema, cases$doc[i]))
    # The four operations agree with the batch interface.
    expect_identical(validate_json_with_schema(cases$doc[i], schema)$value == 0, cases$expected[i] == "", info = schema)
  }
})

test_that("the draft comes from the root \"$schema\", or from draft =, which overrides it", {
  # 2020-12 reads "prefixItems"; 2019-09 and earlier do not. Draft 04 has no "const".
  prefix <- '"prefixItems": [{"type": "string"}]'
  expect_identical(report("[1]", later(d2020, prefix)), "#/prefixItems/0 | type | #/0")
  expect_identical(report("[1]", later(d2019, prefix)), "")
  cases <- list(
    # $schema, draft =, rules in force, verdict of 2 against {"const": 1}
    list(d2020, NULL, "draft-2020-12", FALSE),
    list(d2019, NULL, "draft-2019-09", FALSE),
    list(d2020, "draft-04", "draft-04", TRUE),
    list(NULL, "2020-12", "draft-2020-12", FALSE),
    list(NULL, "draft-2019-09", "draft-2019-09", FALSE),
    list(NULL, 7, "draft-07", FALSE),
    list(NULL, "06", "draft-06", FALSE),
    list(NULL, NULL, "draft-04", TRUE)
  )
  for (case in cases) {
    text <- if (is.null(case[[1]])) '{"const": 1}' else later(case[[1]], '"const": 1')
    schema <- suppressWarnings(tarnwick_schema(text, draft = case[[2]]))
    info <- paste(text, deparse(case[[2]]))
    expect_identical(schema$draft, case[[3]], info = info)
    expect_identical(json_is_valid("2", schema), case[[4]], info = info)
  }
  # A draft asked for is no "other draft" of the "$schema" beside it, and is kept when the schema compiles again.
  asked <- tarnwick_schema(later("http://json-schema.org/draft-03/schema#", '"const": 1'), draft = "draft-2020-12")
  expect_identical(nrow(asked$notices), 0L)
  expect_output(print(asked), "rules: draft-2020-12", fixed = TRUE)
  path <- tempfile(fileext = ".rds")
  saveRDS(asked, path)
  expect_false(json_is_valid("2", readRDS(path)))
  expect_false(json_is_valid("2", suppressWarnings(json_schema('{"const": 1}', draft = "2020-12"))))
  for (bad in list("draft-05", "2021-01", 2019, c("07", "06"), NA, TRUE)) {
    e <- tryCatch(tarnwick_schema("{}", draft = bad), error = function(e) e)
    expect_s3_class(e, "tarnwick_argument_error")
    expect_identical(e$argument, "draft")
  }
})

test_that("$dynamicRef and $recursiveRef follow the dynamic scope", {
  # A list whose items refer to the dynamic anchor "items": the root that
  # refers to the list binds it first, so its "type" decides.
  list_of <- function(items) later(d2020, paste0(
    '"$id": "http://x.org/root", "$ref": "list", "$defs": {"foo": {"$dynamicAnchor": "items", ', items, '},',
    ' "list": {"$id": "list", "type": "array", "items": {"$dynamicRef": "#items"},',
    ' "$defs": {"items": {"$dynamicAnchor": "items"}}}}'))
  expect_identical(report('["a", 1]', list_of('"type": "string"')), "#/%24defs/list/items | $dynamicRef | #/1")
  expect_identical(report('["a", "b"]', list_of('"type": "string"')), "")
  expect_identical(report('["a", 1]', list_of('"minimum": 0')), "")
  # Entered directly, the list binds the anchor itself, which accepts anything.
  direct <- later(d2020, '"$defs": {"list": {"$id": "http://x.org/list", "items": {"$dynamicRef": "#items"}, "$defs": {"i": {"$dynamicAnchor": "items"}}}}, "$ref": "http://x.org/list"')
  expect_identical(report('[1, "a"]', direct), "")
  # Without a matching "$dynamicAnchor" at its first target it is a "$ref".
  plain <- later(d2020, '"$defs": {"s": {"$anchor": "s", "type": "string"}}, "items": {"$dynamicRef": "#s"}')
  expect_identical(report("[1]", plain), "#/items | $dynamicRef | #/0")
  # 2019-09: the outermost of the run of resources with "$recursiveAnchor": true.
  tree <- function(outer_anchor) later(d2019, paste0(
    '"$id": "http://x.org/tree", ', if (outer_anchor) '"$recursiveAnchor": true, ' else '',
    '"$ref": "node", "properties": {"extra": {}}, "unevaluatedProperties": false,',
    ' "$defs": {"node": {"$id": "node", "$recursiveAnchor": true, "type": "object",',
    ' "properties": {"value": {"type": "number"}, "kids": {"type": "array", "items": {"$recursiveRef": "#"}}}}}'))
  # A kid is judged by the root, which allows no member but those it or
  # "node" names, when the root has the anchor too; by "node" alone when not.
  nested <- '{"value": 1, "extra": 0, "kids": [{"value": 2, "zzz": 3}]}'
  # (reported by the root's "$ref", beside its other keywords, which failed)
  expect_identical(report(nested, tree(TRUE)), "# | $ref | #")
  expect_identical(report(nested, tree(FALSE)), "")
  expect_identical(report('{"value": 1, "kids": [{"value": "x"}]}', tree(FALSE)), "# | $ref | #")
  expect_identical(report('{"kids": [{"value": "x"}]}', later(d2019, '"$recursiveAnchor": true, "type": "object",
    "properties": {"value": {"type": "number"}, "kids": {"items": {"$recursiveRef": "#"}}}')),
    "#/properties/kids/items | $recursiveRef | #/kids/0")
  expect_identical(nrow(suppressWarnings(tarnwick_schema(tree(TRUE)))$notices), 0L)
})

test_that("what the later drafts do not read is noticed, refused by strict = TRUE, and their annotations are not", {
  notices_of <- function(text) suppressWarnings(tarnwick_schema(text))$notices
  remote <- later(d2020, '"items": {"$dynamicRef": "other.json#n"}')
  found <- notices_of(remote)
  expect_identical(found$kind, "remote reference")
  expect_identical(found$pointer, "#/items/%24dynamicRef")
  expect_error(tarnwick_schema(remote, strict = TRUE), class = "tarnwick_schema_ignored")
  expect_true(json_is_valid("[1]", suppressWarnings(tarnwick_schema(remote))))
  expect_identical(notices_of(later(d2020, '"items": {"$dynamicRef": "#/$defs/none"}'))$detail,
                   "\"$dynamicRef\" \"#/$defs/none\" names nothing in this schema and is ignored; the rest of this schema object applies")
  # Keywords of other drafts, each in words.
  expect_identical(notices_of(later(d2020, '"additionalItems": false, "dependencies": {"a": ["b"]}, "$recursiveRef": "#"'))$detail, c(
    "\"additionalItems\" is a keyword of drafts 04 to 2019-09, not of draft 2020-12, and is ignored",
    "\"dependencies\" is a keyword of drafts 04 to 07, not of draft 2020-12, and is ignored",
    "\"$recursiveRef\" is a keyword of draft 2019-09, not of draft 2020-12, and is ignored"))
  expect_identical(notices_of(later(d2020, '"items": [{"type": "string"}]'))$detail,
                   "\"items\" is an array, its form before draft 2020-12, where \"prefixItems\" holds such a list; draft 2020-12 reads only a schema, so it is ignored")
  # Annotations ("format" one of them in these drafts) are listed as
  # annotations, and what the resolver reads not at all.
  quiet <- later(d2020, paste('"$id": "http://x.org/s", "$anchor": "top", "$comment": "c", "title": "t", "description": "d",',
                              '"default": 1, "examples": [1], "deprecated": true, "readOnly": true, "writeOnly": false,',
                              '"format": "uri", "contentMediaType": "text/plain", "contentEncoding": "base64",',
                              '"contentSchema": {"type": "string"}, "$vocabulary": {}, "$defs": {"a": {}},',
                              '"$dynamicAnchor": "d", "definitions": {"b": {}}'))
  found <- notices_of(quiet)
  expect_true(all(found$kind == "annotation"))
  expect_true(all(paste0("#/", c("%24comment", "title", "description", "default", "examples", "deprecated", "readOnly",
                                 "writeOnly", "format", "contentMediaType", "contentEncoding", "contentSchema")) %in% found$pointer))
  expect_silent(tarnwick_schema(quiet, strict = TRUE))
  expect_identical(nrow(notices_of(later(d2019, '"$recursiveAnchor": true, "type": "object"'))), 0L)
})

test_that("a reference beside other keywords that leads back to its schema is cut and noticed", {
  loop <- later(d2020, '"$ref": "#", "type": "object"')
  found <- suppressWarnings(tarnwick_schema(loop))
  expect_identical(found$notices$kind, "remote reference")
  expect_identical(found$notices$pointer, "#/%24ref")
  expect_true(json_is_valid("{}", found))
  expect_false(json_is_valid("1", found))
  # Through a definition that refers back, with keywords on both sides.
  mutual <- later(d2019, '"$ref": "#/$defs/b", "minimum": 1, "$defs": {"b": {"$ref": "#", "maximum": 9}}')
  found <- suppressWarnings(tarnwick_schema(mutual))
  expect_identical(nrow(found$notices), 1L)
  expect_identical(vapply(c("0", "5", "10"), function(d) json_is_valid(d, found), TRUE), c(`0` = FALSE, `5` = TRUE, `10` = FALSE))
})

test_that("a schema with more dynamic scopes than the compiler keeps apart is noticed and still judged", {
  # Each level may be entered through a resource that binds its anchor or
  # through one that does not: 2^8 scopes of the anchors "a1" ... "a8".
  level <- function(i) {
    down <- if (i < 8) sprintf(', "allOf": [{"$ref": "r%d"}, {"$ref": "s%d"}]', i + 1, i + 1) else ""
    sprintf('"r%d": {"$id": "r%d", "$dynamicAnchor": "a%d", "items": {"$dynamicRef": "#a%d"}%s}, "s%d": {"$id": "s%d"%s}',
            i, i, i, i, down, i, i, down)
  }
  text <- later(d2020, paste0('"$id": "http://x.org/root", "allOf": [{"$ref": "r1"}, {"$ref": "s1"}], "$defs": {',
                              paste(vapply(1:8, level, ""), collapse = ", "), "}"))
  schema <- suppressWarnings(tarnwick_schema(text))
  expect_identical(schema$notices$pointer, "#")
  expect_match(schema$notices$detail, "more than 64 dynamic scopes", fixed = TRUE)
  expect_true(json_is_valid("[[1], 2]", schema))
  expect_false(json_is_valid("{}", tarnwick_schema(later(d2020, '"$defs": {"n": {"$dynamicAnchor": "n", "type": "array"}}, "$ref": "#/$defs/n"'))))
})
