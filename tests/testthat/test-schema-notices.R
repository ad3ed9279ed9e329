# What the validator will ignore in a schema, as schema_notices() lists it:
# each case is a small schema and the (kind, pointer) rows it must give, in
# document order.

notices <- tarnwick:::schema_notices
draft07 <- function(members) paste0('{"$schema": "http://json-schema.org/draft-07/schema#", ', members, "}")
draft06 <- function(members) paste0('{"$schema": "http://json-schema.org/draft-06/schema#", ', members, "}")

kinds_and_pointers <- function(schema, annotations = TRUE) {
  found <- notices(schema)
  if (!annotations) found <- found[found$kind != "annotation", ]
  paste(found$kind, found$pointer, sep = " @ ")
}

expect_notices <- function(cases) {
  for (name in names(cases)) {
    case <- cases[[name]]
    expect_identical(kinds_and_pointers(case[[1]]), as.character(case[-1]), info = name)
  }
}

test_that("keywords the validator does not implement are listed at schema positions only", {
  expect_notices(list(
    "format in a property" = list('{"properties": {"a": {"type": "string", "format": "email"}}}',
                                  "unknown keyword @ #/properties/a/format"),
    "unknown member" = list('{"type": "object", "nullable": true}', "unknown keyword @ #/nullable"),
    "later drafts' keywords" = list(
      '{"const": 1, "contains": {}, "propertyNames": {}, "if": {}, "then": {}, "else": {},
        "dependentRequired": {}, "unevaluatedProperties": false, "prefixItems": [], "$anchor": "a",
        "$dynamicRef": "#a", "$defs": {}}',
      "unknown keyword @ #/const", "unknown keyword @ #/contains", "unknown keyword @ #/propertyNames",
      "unknown keyword @ #/if", "unknown keyword @ #/then", "unknown keyword @ #/else",
      "unknown keyword @ #/dependentRequired", "unknown keyword @ #/unevaluatedProperties",
      "unknown keyword @ #/prefixItems", "unknown keyword @ #/%24anchor", "unknown keyword @ #/%24dynamicRef",
      "unknown keyword @ #/%24defs"),
    "numeric exclusive bounds are draft 06's" = list('{"minimum": 1, "exclusiveMinimum": 1, "exclusiveMaximum": 9}',
                                                     "unknown keyword @ #/exclusiveMinimum",
                                                     "unknown keyword @ #/exclusiveMaximum"),
    "annotations are listed as such; what the resolver reads is not" = list(
      '{"title": "t", "description": "d", "default": 1, "examples": [1], "$comment": "c", "id": "x",
        "$schema": "http://json-schema.org/draft-04/schema#", "definitions": {}, "readOnly": true}',
      "annotation @ #/title", "annotation @ #/description", "annotation @ #/default", "annotation @ #/examples",
      "annotation @ #/%24comment", "annotation @ #/readOnly"),
    "data is never judged" = list(
      '{"enum": [{"format": "x", "type": 5}], "properties": {"format": {}, "const": {}},
        "definitions": {"if": {}}, "dependencies": {"const": ["format"]}, "nullable": {"format": 1}}',
      "unknown keyword @ #/nullable"),
    "inside every kind of sub-schema" = list(
      '{"allOf": [{"format": 1}], "not": {"format": 1}, "items": [{"format": 1}], "additionalItems": {"format": 1},
        "patternProperties": {"^a": {"format": 1}}, "additionalProperties": {"format": 1},
        "dependencies": {"a": {"format": 1}}, "definitions": {"d": {"format": 1}}}',
      "unknown keyword @ #/allOf/0/format", "unknown keyword @ #/not/format", "unknown keyword @ #/items/0/format",
      "unknown keyword @ #/additionalItems/format", "unknown keyword @ #/patternProperties/%5Ea/format",
      "unknown keyword @ #/additionalProperties/format", "unknown keyword @ #/dependencies/a/format",
      "unknown keyword @ #/definitions/d/format"),
    "a repeated name: the first one counts" = list('{"type": "string", "type": "number", "title": "a", "title": "b"}',
                                                   "unknown keyword @ #/type", "annotation @ #/title",
                                                   "annotation @ #/title"),
    "a repeated property name" = list('{"properties": {"a": {}, "a": {"format": 1}}}',
                                      "unknown keyword @ #/properties/a"),
    "keywords beside a local reference" = list(
      '{"definitions": {"s": {}}, "properties": {"a": {"$ref": "#/definitions/s", "type": "integer",
        "description": "kept", "format": "x"}}}',
      "unknown keyword @ #/properties/a/type", "annotation @ #/properties/a/description",
      "unknown keyword @ #/properties/a/format")
  ))
})

test_that("references that are not followed are listed with what the engine does instead", {
  expect_notices(list(
    "remote" = list('{"$ref": "http://example.org/s.json#/a", "type": "string"}', "remote reference @ #/%24ref"),
    "relative file" = list('{"items": {"$ref": "item.json"}}', "remote reference @ #/items/%24ref"),
    "empty" = list('{"$ref": ""}', "remote reference @ #/%24ref"),
    "fragment that is no pointer" = list('{"$ref": "#foo"}', "remote reference @ #/%24ref"),
    "not a string" = list('{"$ref": 5}', "not a schema @ #/%24ref"),
    "missing target" = list('{"anyOf": [{"$ref": "#/definitions/nope"}]}', "remote reference @ #/anyOf/0/%24ref"),
    "target not an object" = list('{"definitions": {"n": 3}, "items": {"$ref": "#/definitions/n"}}',
                                  "not a schema @ #/definitions/n", "remote reference @ #/items/%24ref"),
    "a chain of references round a loop" = list(
      '{"definitions": {"a": {"$ref": "#/definitions/b"}, "b": {"$ref": "#/definitions/a"}}, "not": {"$ref": "#/definitions/a"}}',
      "remote reference @ #/definitions/a/%24ref", "remote reference @ #/definitions/b/%24ref",
      "remote reference @ #/not/%24ref"),
    "a loop through allOf that never goes into the document" = list('{"allOf": [{"$ref": "#"}]}',
                                                                    "remote reference @ #/allOf/0/%24ref"),
    "recursion into the document is sound" = list('{"items": {"$ref": "#"}, "properties": {"a": {"$ref": "#"}}}'),
    "sound local references" = list(
      '{"definitions": {"a": {"type": "string"}, "0": {"type": "integer"}},
        "properties": {"x": {"$ref": "#/definitions/a"}, "y": {"$ref": "#/definitions/0"}, "z": {"$ref": "#/properties/x"}}}'),
    "a target outside schema positions is walked" = list(
      '{"nullable": {"s": {"format": "x"}}, "items": {"$ref": "#/nullable/s"}}',
      "unknown keyword @ #/nullable", "unknown keyword @ #/nullable/s/format")
  ))
})

test_that("patterns the engine ignores are listed", {
  expect_notices(list(
    "pattern that does not compile" = list('{"pattern": "(a"}', "invalid pattern @ #/pattern"),
    "repetition count beyond the engine's bound" = list('{"pattern": "a{100000000}"}', "invalid pattern @ #/pattern"),
    "class range out of order" = list('{"properties": {"a": {"pattern": "[z-a]"}}}',
                                      "invalid pattern @ #/properties/a/pattern"),
    "pattern that is not a string" = list('{"pattern": 5}', "invalid pattern @ #/pattern"),
    "patternProperties name" = list('{"patternProperties": {"a**": {}, "^b": {}}}',
                                    "invalid pattern @ #/patternProperties/a%2A%2A"),
    "sound patterns" = list('{"pattern": "^\\\\d+$", "patternProperties": {"^x-": {}, "(a*)*": {}, "a()": {}, "(?<=a)b": {}}}')
  ))
})

test_that("positions that hold no schema and keyword values the compiler does not read are listed", {
  expect_notices(list(
    "root that is not an object" = list("[]", "not a schema @ #"),
    "boolean schemas are draft 06's" = list('{"items": true, "not": false, "allOf": [true]}',
                                            "not a schema @ #/items", "not a schema @ #/not",
                                            "not a schema @ #/allOf/0"),
    "non-object sub-schemas" = list(
      '{"anyOf": [3, {}], "items": [{}, "x"], "properties": {"a": 1}, "patternProperties": {"b": null},
        "additionalProperties": 2, "additionalItems": "no", "dependencies": {"c": 4}}',
      "not a schema @ #/anyOf/0", "not a schema @ #/items/1", "not a schema @ #/properties/a",
      "not a schema @ #/patternProperties/b", "not a schema @ #/additionalProperties",
      "not a schema @ #/additionalItems", "not a schema @ #/dependencies/c"),
    "lists that are not lists" = list('{"allOf": {}, "oneOf": [], "enum": 3, "items": 5}',
                                      "not a schema @ #/allOf", "not a schema @ #/oneOf", "not a schema @ #/enum",
                                      "not a schema @ #/items"),
    "counts" = list(
      '{"minLength": "3", "maxLength": 3.0, "minItems": -1, "maxItems": 4294967296, "minProperties": 4294967295}',
      "not a schema @ #/minLength", "not a schema @ #/maxLength", "not a schema @ #/minItems",
      "not a schema @ #/maxItems"),
    "required" = list('{"required": "a", "properties": {"p": {"required": true}, "q": {"required": ["a", 1]}}}',
                      "not a schema @ #/required", "not a schema @ #/properties/p/required",
                      "not a schema @ #/properties/q/required/1"),
    "numbers and booleans" = list(
      '{"minimum": "1", "maximum": 2, "multipleOf": 0, "uniqueItems": 1, "exclusiveMaximum": "yes"}',
      "not a schema @ #/minimum", "not a schema @ #/multipleOf", "not a schema @ #/uniqueItems",
      "not a schema @ #/exclusiveMaximum"),
    "maps that are not objects" = list('{"properties": [], "patternProperties": 1, "dependencies": "a", "definitions": 2}',
                                       "not a schema @ #/properties", "not a schema @ #/patternProperties",
                                       "not a schema @ #/dependencies", "not a schema @ #/definitions"),
    "dependency lists" = list('{"dependencies": {"a": ["b", 2], "c": []}}', "not a schema @ #/dependencies/a/1"),
    "types that match nothing" = list('{"properties": {"a": {"type": "int"}, "b": {"type": ["string", 3]}, "c": {"type": []},
                                       "d": {"type": {}}}}',
                                      "not a schema @ #/properties/a/type", "not a schema @ #/properties/b/type/1",
                                      "not a schema @ #/properties/c/type", "not a schema @ #/properties/d/type")
  ))
})

test_that("a root $schema of another draft is named", {
  draft_of <- function(uri) {
    found <- notices(paste0('{"$schema": ', uri, "}"))
    if (nrow(found) == 0) return(NA_character_)
    expect_identical(found$kind, "other draft", info = uri)
    expect_identical(found$pointer, "#/%24schema", info = uri)
    sub("^\"\\$schema\" (names )?(.*?)[;,].*$", "\\2", found$detail)
  }
  cases <- c(
    '"http://json-schema.org/draft-04/schema#"' = NA,
    '"https://json-schema.org/draft-04/schema"' = NA,
    '"http://json-schema.org/draft-04/hyper-schema#"' = NA,
    '"http://json-schema.org/draft-03/schema#"' = "draft 03",
    '"http://json-schema.org/draft-07/schema#"' = NA,
    '"https://json-schema.org/draft-06/schema"' = NA,
    '"http://json-schema.org/draft-07/hyper-schema#"' = '"http://json-schema.org/draft-07/hyper-schema#"',
    '"https://json-schema.org/draft/2019-09/schema"' = NA,
    '"https://json-schema.org/draft/2020-12/schema"' = NA,
    '"https://json-schema.org/draft/2021-05/schema"' = "draft 2021-05",
    '"http://json-schema.org/schema#"' = "the latest draft",
    '"urn:example:mine"' = '"urn:example:mine"',
    "7" = "is the number 7"
  )
  for (uri in names(cases)) expect_identical(draft_of(uri), cases[[uri]], info = uri)
  # Only the root's $schema says which draft the whole schema is written for.
  expect_identical(nrow(notices('{"items": {"$schema": "http://json-schema.org/draft-07/schema#"}}')), 0L)
})

test_that("the result is a data frame of three character columns with the rules in force", {
  found <- notices('{"properties": {"a b/~\u00e9": {"format": "date"}}}')
  expect_s3_class(found, "data.frame")
  expect_identical(names(found), c("kind", "pointer", "detail"))
  expect_identical(found$pointer, "#/properties/a%20b~1~0%C3%A9/format")
  expect_identical(found$detail, "\"format\" is not implemented and is ignored")
  expect_identical(attr(found, "draft"), "draft-04")

  none <- notices('{"type": "object"}')
  expect_identical(dim(none), c(0L, 3L))
  expect_identical(vapply(none, class, ""), c(kind = "character", pointer = "character", detail = "character"))
  expect_identical(attr(none, "draft"), "draft-04")
})

test_that("each detail names its keyword and what happens", {
  details <- notices(paste0(
    '{"$schema": "http://json-schema.org/draft-03/schema#", "minLength": "3", "$ref": "other.json",',
    ' "pattern": "(a", "anyOf": [1], "not": {"$ref": "#/nope"}}'))$detail
  expect_identical(details, c(
    "\"$schema\" names draft 03, which the validator does not implement; draft-04 rules apply, and no keyword of this schema is one that draft 04 lacks",
    "\"minLength\" is a string, not a whole number from 0 to 4294967295, and is ignored",
    "\"$ref\" \"other.json\" refers to another document, which is never fetched, and is ignored; the rest of this schema object applies",
    "\"pattern\" \"(a\" is not a regular expression the validator can compile and is ignored",
    "element 0 of \"anyOf\" is the number 1, not a schema object, and accepts every value",
    "\"$ref\" \"#/nope\" names nothing in this schema and counts as the empty schema {}"
  ))
})

test_that("what the notices call ignored is what the validator ignores", {
  # Each schema would refuse its document if the noticed part were honoured.
  cases <- list(
    list('{"format": "email"}', '"not an address"'),
    list('{"const": 1}', "2"),
    list('{"minLength": "3"}', '"a"'),
    list('{"maxItems": 1.0}', "[1, 2]"),
    list('{"required": "a"}', "{}"),
    list('{"pattern": "(a"}', '"b"'),
    list('{"anyOf": [1, {"type": "string"}]}', "5"),
    list('{"items": [{}, 3]}', '[1, "x"]'),
    list('{"additionalProperties": 2}', '{"x": 1}'),
    list('{"exclusiveMaximum": 3}', "4"),
    list('{"$ref": "#/definitions/s", "type": "string", "definitions": {"s": {}}}', "1"),
    list('{"allOf": [{"$ref": "#/nope"}]}', "1"),
    list('{"oneOf": [{"$ref": "#"}, {"type": "string"}]}', "1")
  )
  for (case in cases) {
    expect_gt(nrow(notices(case[[1]])), 0)
    expect_identical(validate_json_with_schema(case[[2]], case[[1]])$value, 0, info = case[[1]])
  }
})

test_that("a schema that is not well-formed raises the operations' schema-parse message", {
  expect_identical(conditionMessage(raised(notices("[1,}"))), schema_parse_msg("[1,}", 3, "Invalid value."))
  deep <- paste0(strrep("[", 1001), strrep("]", 1001))
  expect_identical(conditionMessage(raised(notices(deep))), validate_json_with_schema("1", deep)$message)
  expect_identical(conditionMessage(raised(notices(""))), "JSON Schema is empty")
  expect_identical(conditionMessage(raised(notices(3))), "expecting a string")
  expect_identical(conditionMessage(raised(notices(c("{}", "{}")))), "expecting a single value")
})

test_that("real-world schemas give what is expected", {
  person <- readChar(system.file("extdata", "person.schema.json", package = "tarnwick"), 1e6)
  expect_identical(nrow(notices(person)), 0L)

  # A draft-07 schema: its keywords are known, its remote and missing references are not.
  catalog <- readChar(test_path("fixtures", "catalog.schema.json"), 1e6)
  expect_identical(kinds_and_pointers(catalog, annotations = FALSE), c(
    "unknown keyword @ #/definitions/money/properties/currency/format",
    "unknown keyword @ #/definitions/product/properties/sku/format",
    "unknown keyword @ #/definitions/product/properties/price/minimum",
    "remote reference @ #/definitions/product/properties/vendor/%24ref",
    "not a schema @ #/definitions/product/properties/dimensions/patternProperties/%5E%28width%7Cheight%7Cdepth%29%24/exclusiveMinimum",
    "unknown keyword @ #/definitions/order/properties/placed/format",
    "remote reference @ #/definitions/order/properties/coupon/%24ref"
  ))
  expect_identical(attr(notices(catalog), "draft"), "draft-07")

  # The same schema declared as draft 03 falls back to draft 04, which lacks much of it.
  as_03 <- sub("http://json-schema.org/draft-07/schema#", "http://json-schema.org/draft-03/schema#", catalog,
               fixed = TRUE)
  found <- notices(as_03)
  expect_identical(attr(found, "draft"), "draft-04")
  expect_identical(kinds_and_pointers(as_03, annotations = FALSE), c(
    "other draft @ #/%24schema",
    "unknown keyword @ #/%24id",
    "unknown keyword @ #/definitions/money/properties/currency/format",
    "unknown keyword @ #/definitions/address/properties/country/const",
    "unknown keyword @ #/definitions/product/properties/sku/format",
    "unknown keyword @ #/definitions/product/properties/price/minimum",
    "unknown keyword @ #/definitions/product/properties/tags/contains",
    "remote reference @ #/definitions/product/properties/vendor/%24ref",
    "unknown keyword @ #/definitions/order/properties/placed/format",
    "unknown keyword @ #/definitions/order/properties/lines/items/properties/quantity/exclusiveMinimum",
    "remote reference @ #/definitions/order/properties/coupon/%24ref",
    "unknown keyword @ #/definitions/order/if",
    "unknown keyword @ #/definitions/order/then",
    "not a schema @ #/properties/products/items"
  ))
  expect_identical(found$detail[[1]], paste(
    "\"$schema\" names draft 03, which the validator does not implement; draft-04 rules apply, so these keywords",
    "of the schema are ignored: \"$id\", \"const\", \"contains\", \"exclusiveMinimum\", \"if\", \"then\""))
})

test_that("deep and long schemas are walked without recursion, in one pass", {
  # Nested to the engine's limit, with the notice at the bottom.
  depth <- 499
  deep <- paste0(strrep('{"not": ', depth), '{"format": "x"}', strrep("}", depth))
  found <- notices(deep)
  expect_identical(found$pointer, paste0("#", strrep("/not", depth), "/format"))

  # A chain of 20000 references through "definitions" that ends nowhere.
  n <- 20000
  links <- sprintf('"d%d": {"$ref": "#/definitions/d%d"}', 0:(n - 1), 1:n)
  chain <- paste0('{"$ref": "#/definitions/d0", "definitions": {', paste(links, collapse = ", "), "}}")
  expect_identical(kinds_and_pointers(chain), sprintf("remote reference @ #/definitions/d%d/%%24ref", n - 1))

  # Under draft 07, a chain of 20000 schemas, each a document of its own by "$id", that ends nowhere.
  links <- sprintf('"d%d": {"$id": "d%d.json", "items": {"$ref": "d%d.json"}}', 0:(n - 1), 0:(n - 1), 1:n)
  chain <- draft07(paste0('"$id": "http://x.org/r.json", "items": {"$ref": "d0.json"}, "$defs": {',
                          paste(links, collapse = ", "), "}"))
  expect_identical(kinds_and_pointers(chain), sprintf("remote reference @ #/%%24defs/d%d/items/%%24ref", n - 1))
})

test_that("the root's $schema alone chooses the draft in force", {
  cases <- c(
    '{"$schema": "http://json-schema.org/draft-07/schema#"}' = "draft-07",
    '{"$schema": "https://json-schema.org/draft-07/schema"}' = "draft-07",
    '{"$schema": "http://json-schema.org/draft-06/schema"}' = "draft-06",
    '{"$schema": "https://json-schema.org/draft-06/schema#"}' = "draft-06",
    '{"$schema": "http://json-schema.org/draft-07/schema##"}' = "draft-04",
    '{"$schema": "http://json-schema.org/draft-07/hyper-schema#"}' = "draft-04",
    '{"$schema": "https://json-schema.org/draft/2020-12/schema"}' = "draft-2020-12",
    '{"$schema": "https://json-schema.org/draft/2019-09/schema#"}' = "draft-2019-09",
    '{"$schema": "https://json-schema.org/draft/2021-05/schema"}' = "draft-04",
    '{"$schema": 7}' = "draft-04",
    '{"items": {"$schema": "http://json-schema.org/draft-07/schema#"}}' = "draft-04",
    "true" = "draft-04"
  )
  for (schema in names(cases)) expect_identical(attr(notices(schema), "draft"), cases[[schema]], info = schema)
})

test_that("under drafts 06 and 07 their keywords are known and their sub-schemas are walked", {
  expect_notices(list(
    "keywords and annotations of draft 07" = list(draft07(
      '"const": {"format": 1}, "contains": {}, "propertyNames": {"maxLength": 3}, "if": {}, "then": {}, "else": {},
       "$defs": {}, "exclusiveMinimum": 0, "exclusiveMaximum": 2.5, "examples": [1], "$comment": "c",
       "contentMediaType": "text/plain", "contentEncoding": "base64", "readOnly": true, "$id": "http://x.org/s"'),
      "annotation @ #/examples", "annotation @ #/%24comment", "annotation @ #/contentMediaType",
      "annotation @ #/contentEncoding", "annotation @ #/readOnly"),
    "boolean schemas in every position" = list(draft07(
      '"items": true, "not": false, "allOf": [true], "properties": {"a": false}, "contains": false,
       "propertyNames": true, "if": true, "then": false, "else": true, "dependencies": {"b": false},
       "definitions": {"t": true}, "$defs": {"f": false}, "additionalItems": false')),
    "new sub-schema positions" = list(draft07(
      '"contains": {"format": 1}, "propertyNames": {"format": 1}, "if": {"format": 1}, "then": {"format": 1},
       "else": {"format": 1}, "$defs": {"d": {"format": 1}}'),
      "unknown keyword @ #/contains/format", "unknown keyword @ #/propertyNames/format",
      "unknown keyword @ #/if/format", "unknown keyword @ #/then/format", "unknown keyword @ #/else/format",
      "unknown keyword @ #/%24defs/d/format"),
    "positions that hold neither a schema nor a boolean" = list(draft07('"contains": 1, "if": "x", "not": null, "items": [3]'),
      "not a schema @ #/contains", "not a schema @ #/if", "not a schema @ #/not", "not a schema @ #/items/0"),
    "a boolean exclusive bound is draft 04's" = list(draft07('"minimum": 1, "exclusiveMinimum": true, "exclusiveMaximum": "9"'),
      "not a schema @ #/exclusiveMinimum", "not a schema @ #/exclusiveMaximum"),
    "then and else without if" = list(draft07('"then": {}, "else": {"format": 1}'),
      "unknown keyword @ #/then", "unknown keyword @ #/else", "unknown keyword @ #/else/format"),
    "if, then and else are draft 07's" = list(draft06('"const": 1, "contains": {}, "if": {}, "then": {}, "$defs": {}'),
      "unknown keyword @ #/if", "unknown keyword @ #/then"),
    "keywords of later drafts" = list(draft07('"$anchor": "a", "unevaluatedProperties": false'),
      "unknown keyword @ #/%24anchor", "unknown keyword @ #/unevaluatedProperties"),
    "an $id that is not a string" = list(draft07('"$id": 3'), "not a schema @ #/%24id"),
    "keywords beside a local reference" = list(draft07('"$defs": {"a": {}}, "properties": {"p": {"$ref": "#/$defs/a", "const": 1}}'),
      "unknown keyword @ #/properties/p/const")
  ))
  details <- notices(draft07('"exclusiveMinimum": true, "then": {}, "$defs": {"a": {}}, "propertyNames": {"$ref": "#/$defs/a", "const": 1}'))$detail
  expect_identical(details, c(
    "\"exclusiveMinimum\" is true, its form in draft 04; draft 07 reads only a number, so it is ignored",
    "\"then\" without \"if\" in this schema object is ignored",
    "\"const\" beside a local \"$ref\" is ignored: in draft 07 a reference replaces its whole schema object"
  ))
})

test_that("references resolve by $id base, by name and by pointer; only those the engine cannot follow are noticed", {
  ids <- '"$id": "http://x.org/root.json", "definitions": {"a": {"$id": "#item", "type": "string"},
          "b": {"$id": "sub/b.json", "definitions": {"c": {"type": "integer"}, "d": {"$id": "#deep"}}}},'
  expect_notices(list(
    "local by name, by pointer, by base and through a sub-schema's $id" = list(draft07(paste(ids,
      '"properties": {"p": {"$ref": "#item"}, "q": {"$ref": "sub/b.json#/definitions/c"},
       "r": {"$ref": "http://x.org/root.json#/definitions/a"}, "s": {"$ref": "sub/b.json#deep"},
       "t": {"$ref": "root.json"}, "u": {"$ref": "sub/b.json"}, "v": {"$ref": ""}}'))),
    "a reference resolves against the base of the schema that holds it" = list(draft07(paste(ids,
      '"properties": {"p": {"$id": "sub/", "items": {"$ref": "b.json#/definitions/c"}}}'))),
    "other documents are remote" = list(draft07(paste(ids,
      '"properties": {"p": {"$ref": "other.json"}, "q": {"$ref": "http://y.org/root.json#item"}}')),
      "remote reference @ #/properties/p/%24ref", "remote reference @ #/properties/q/%24ref"),
    "a name or pointer that names nothing" = list(draft07(paste(ids,
      '"properties": {"p": {"$ref": "#nothing"}, "q": {"$ref": "sub/b.json#item"}, "r": {"$ref": "#/definitions/z"}}')),
      "remote reference @ #/properties/p/%24ref", "remote reference @ #/properties/q/%24ref",
      "remote reference @ #/properties/r/%24ref"),
    "an $id in data or beside a $ref names nothing" = list(draft07(
      '"enum": [{"$id": "#e"}], "const": {"$id": "#c"}, "definitions": {"r": {"$ref": "#/definitions/s", "$id": "#r"}, "s": {}},
       "properties": {"p": {"$ref": "#e"}, "q": {"$ref": "#c"}, "s": {"$ref": "#r"}}'),
      "unknown keyword @ #/definitions/r/%24id", "remote reference @ #/properties/p/%24ref", "remote reference @ #/properties/q/%24ref",
      "remote reference @ #/properties/s/%24ref"),
    "a boolean target is a schema" = list(draft07('"definitions": {"no": false}, "items": {"$ref": "#/definitions/no"}')),
    "without $id, relative references are remote" = list(draft07('"items": {"$ref": "item.json"}'),
      "remote reference @ #/items/%24ref")
  ))
  expect_identical(notices(draft07('"items": {"$ref": "item.json"}'))$detail,
    paste("\"$ref\" \"item.json\" refers to \"item.json\", which is neither this document nor a schema with that",
          "\"$id\" in it and is never fetched, and is ignored; the rest of this schema object applies"))
})

test_that("in every draft a fragment may hold the characters a URI fragment allows, and %XX escapes", {
  for (wrap in list(function(members) paste0("{", members, "}"), draft07)) {
    members <- '"definitions": {"a$b": {}, "x!&()*+,;=:@": {}, "sp ace": {}, "p/q": {}}, "$defs": {"d": {}}'
    refs <- c("#/definitions/a$b", "#/definitions/x!&()*+,;=:@", "#/definitions/sp%20ace", "#/definitions/p~1q",
              "#/$defs/d", "#/definitions/a%24b")
    for (ref in refs) {
      schema <- wrap(paste0(members, ', "not": {"$ref": "', ref, '"}'))
      found <- notices(schema)
      expect_false(any(found$kind == "remote reference"), info = paste(schema, ref))
    }
    for (ref in c("#/definitions/sp ace", "#/definitions/a%2", "#/definitions/a\\\"b", "#/definitions/~2")) {
      schema <- wrap(paste0(members, ', "not": {"$ref": "', ref, '"}'))
      expect_identical(kinds_and_pointers(schema)[[length(kinds_and_pointers(schema))]],
                       "remote reference @ #/not/%24ref", info = paste(schema, ref))
    }
  }
})

test_that("loops through if, then and else are cut as the compiler cuts them", {
  expect_notices(list(
    "if that leads back" = list(draft07('"if": {"$ref": "#"}, "then": {}'), "remote reference @ #/if/%24ref"),
    "into the document is sound" = list(draft07('"contains": {"$ref": "#"}, "propertyNames": {"$ref": "#"}'))
  ))
})

test_that("a compiled schema prints and keeps the draft in force", {
  for (case in list(c(draft07('"const": 1'), "draft-07"), c('{"type": "string"}', "draft-04"),
                    c(draft06('"contains": {}'), "draft-06"))) {
    compiled <- tarnwick_schema(case[[1]])
    expect_output(print(compiled), paste0("\n  rules: ", case[[2]], "\n"), fixed = TRUE)
  }
  # "$defs" holds definitions from draft 06 on; under draft 04 it is an unknown keyword.
  defs <- '"definitions": {"a": {}}, "$defs": {"b": {}, "c": {}}'
  expect_output(print(tarnwick_schema(draft07(defs))), "3 definitions", fixed = TRUE)
  expect_output(print(suppressWarnings(tarnwick_schema(paste0("{", defs, "}")))), "1 definitions", fixed = TRUE)
  warned <- tryCatch(tarnwick_schema(draft07('"then": {}')), warning = function(w) w)
  expect_identical(conditionMessage(warned), paste0(
    "The validator will ignore one part of this schema (rules: draft-07):\n",
    "  unknown keyword (1): #/then\n",
    "    \"then\" without \"if\" in this schema object is ignored\n",
    "See notices(schema) for the full table."))
  expect_identical(attr(warned$notices, "draft"), "draft-07")
  expect_warning(tarnwick_schema('{"$schema": "http://json-schema.org/draft-03/schema#", "const": 1}'),
                 "names draft 03, which the validator does not implement", class = "tarnwick_schema_warning")
})

test_that("under draft 07 the notices list exactly what the validator ignores", {
  # The verdicts are checked once the engine in this build implements draft 07.
  engine_has_draft07 <- validate_json_with_schema("2", draft07('"const": 1'))$value == 200
  # Each schema refuses its document when the part is honoured, accepts it when it is ignored.
  cases <- list(
    honoured = list(
      list(draft07('"const": 1'), "2"),
      list(draft07('"contains": {"type": "string"}'), "[1]"),
      list(draft07('"propertyNames": {"maxLength": 1}'), '{"ab": 1}'),
      list(draft07('"if": {"type": "integer"}, "then": {"minimum": 5}'), "2"),
      list(draft07('"exclusiveMinimum": 0'), "0"),
      list(draft07('"properties": {"a": false}'), '{"a": 1}'),
      list(draft07('"$defs": {"s": {"type": "string"}}, "items": {"$ref": "#/$defs/s"}'), "[1]"),
      list(draft07('"$id": "http://x.org/r.json", "definitions": {"s": {"$id": "#s", "type": "string"}},
                    "items": {"$ref": "#s"}'), "[1]"),
      list(draft07('"$id": "http://x.org/r.json", "definitions": {"s": {"$id": "s.json", "type": "string"}},
                    "items": {"$ref": "s.json"}'), "[1]"),
      list('{"definitions": {"a$b": {"type": "string"}}, "items": {"$ref": "#/definitions/a$b"}}', "[1]"),
      list('{"$schema": "https://json-schema.org/draft/2020-12/schema", "const": 1}', "2")
    ),
    ignored = list(
      list(draft07('"exclusiveMinimum": true, "minimum": 0'), "0"),
      list(draft07('"else": {"type": "string"}'), "1"),
      list(draft07('"items": {"$ref": "other.json"}'), "[1]"),
      list(draft07('"items": {"$ref": "#nothing"}'), "[1]"),
      list(draft07('"$defs": {"s": {}}, "items": {"$ref": "#/$defs/s", "const": 1}'), "[2]"),
      list(draft07('"dependentRequired": {"a": ["b"]}'), '{"a": 1}'),
      list('{"$schema": "http://json-schema.org/draft-03/schema#", "const": 1}', "2")
    )
  )
  for (case in cases$honoured) {
    expect_identical(nrow(notices(case[[1]])), 0L, info = case[[1]])
    if (engine_has_draft07) expect_identical(validate_json_with_schema(case[[2]], case[[1]])$value, 200, info = case[[1]])
  }
  for (case in cases$ignored) {
    expect_gt(nrow(notices(case[[1]])), 0)
    if (engine_has_draft07) expect_identical(validate_json_with_schema(case[[2]], case[[1]])$value, 0, info = case[[1]])
  }
})
