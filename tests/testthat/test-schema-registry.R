# Schemas that refer to other schema documents: tarnwick_schema(refs =,
# refs_file =), the meta-schemas built in, and check = TRUE.

d7 <- "http://json-schema.org/draft-07/schema#"
d2020 <- "https://json-schema.org/draft/2020-12/schema"

codes <- function(docs, schema) validate_json(docs, schema)$code

test_that("every mandatory case of the JSON-Schema-Test-Suite's draft4 passes, remote references included", {
  cases <- utils::read.delim(test_path("fixtures", "json-schema-test-suite", "cases-draft4.tsv"), quote = "",
                             encoding = "UTF-8", stringsAsFactors = FALSE, colClasses = "character")
  expect_true(all(c("draft4/refRemote.json", "draft4/ref.json", "draft4/definitions.json") %in% cases$file))
  remotes <- suite_remotes()
  for (i in seq_len(nrow(cases))) {
    schema <- suppressWarnings(tarnwick_schema(cases$schema[i], refs = remotes))
    expect_identical(validate_json(cases$data[i], schema)$code, if (cases$valid[i] == "TRUE") 0L else 200L,
                     info = paste(cases$file[i], cases$description[i], sep = ": "))
  }
})

test_that("references between the documents handed over resolve, loops included, each document by its own draft", {
  tree <- '{"$id": "http://example.com/tree.json", "type": "object",
            "properties": {"value": {"type": "number"},
                           "children": {"type": "array", "items": {"$ref": "node.json"}}}}'
  node <- '{"$id": "http://example.com/node.json", "$ref": "tree.json"}'
  cases <- list(
    # schema, refs, documents, codes
    list(schema = '{"$ref": "http://example.com/int.json"}',
         refs = c("http://example.com/int.json" = '{"type": "integer"}'),
         docs = c("1", '"1"'), codes = c(0L, 200L)),
    # A list, unnamed entries known by their "$id"; a loop through two documents.
    list(schema = '{"$ref": "http://example.com/tree.json"}', refs = list(tree, node),
         docs = c('{"value": 1, "children": [{"value": 2, "children": [{"value": 3}]}]}',
                  '{"value": 1, "children": [{"value": 2, "children": [{"value": "3"}]}]}'),
         codes = c(0L, 200L)),
    # A relative reference, against the root's "$id"; a fragment into the other document.
    list(schema = sprintf('{"$schema": "%s", "$id": "http://example.com/root.json",
                           "allOf": [{"$ref": "defs.json#/definitions/a"}]}', d7),
         refs = c("http://example.com/defs.json" = '{"definitions": {"a": {"maxLength": 2}}}'),
         docs = c('"ab"', '"abc"'), codes = c(0L, 200L)),
    # A 2020-12 schema refers to a draft-07 one, which reads "items" as a list
    # and "dependencies"; 2020-12 rules would ignore both.
    list(schema = sprintf('{"$schema": "%s", "$ref": "http://example.com/old.json"}', d2020),
         refs = c("http://example.com/old.json" = sprintf(
           '{"$schema": "%s", "items": [{"type": "string"}], "dependencies": {"a": ["b"]}}', d7)),
         docs = c('["x"]', "[1]", '{"a": 1}', '{"a": 1, "b": 2}'), codes = c(0L, 200L, 200L, 0L)),
    # A draft-04 schema refers to a draft-07 one, whose "const" holds there.
    list(schema = '{"properties": {"a": {"$ref": "http://example.com/c.json"}}}',
         refs = c("http://example.com/c.json" = sprintf('{"$schema": "%s", "const": 3}', d7)),
         docs = c('{"a": 3}', '{"a": 4}'), codes = c(0L, 200L)),
    # A document without "$schema" is read by the draft of the schema.
    list(schema = sprintf('{"$schema": "%s", "$ref": "http://example.com/c.json"}', d7),
         refs = c("http://example.com/c.json" = '{"const": 3}'),
         docs = c("3", "4"), codes = c(0L, 200L)),
    # A boolean document.
    list(schema = sprintf('{"$schema": "%s", "properties": {"a": {"$ref": "http://example.com/no.json"}}}', d7),
         refs = c("http://example.com/no.json" = "false"),
         docs = c('{"b": 1}', '{"a": 1}'), codes = c(0L, 200L)),
    # A document refers back into the schema, by the schema's "$id".
    list(schema = sprintf('{"$schema": "%s", "$id": "http://example.com/main.json", "definitions": {"n": {"type": "null"}},
                           "items": {"$ref": "http://example.com/back.json"}}', d7),
         refs = c("http://example.com/back.json" = '{"$ref": "main.json#/definitions/n"}'),
         docs = c("[null]", "[1]"), codes = c(0L, 200L))
  )
  for (case in cases) {
    schema <- expect_silent(tarnwick_schema(case$schema, refs = case$refs))
    expect_identical(codes(case$docs, schema), case$codes, info = case$schema)
  }
})

test_that("a failure in another document names that document's URI in its schema pointer", {
  schema <- tarnwick_schema('{"properties": {"n": {"$ref": "http://example.com/int.json#/definitions/i"}}}',
                            refs = c("http://example.com/int.json" = '{"definitions": {"i": {"type": "integer"}}}'))
  result <- validate_json('{"n": "x"}', schema)
  expect_identical(result$schema_pointer, "http://example.com/int.json#/definitions/i")
  expect_identical(result$keyword, "type")
  expect_identical(result$document_pointer, "#/n")
})

test_that("refs_file = TRUE reads the documents from files, and a file that cannot be read is a file error", {
  int <- fixture_file('{"$id": "http://example.com/int.json", "type": "integer"}')
  schema <- tarnwick_schema('{"$ref": "http://example.com/int.json"}', refs = int, refs_file = TRUE)
  expect_identical(codes(c("1", "1.5"), schema), c(0L, 200L))
  schema <- tarnwick_schema('{"$ref": "http://example.com/i"}', refs = c("http://example.com/i" = int), refs_file = TRUE)
  expect_identical(codes("1.5", schema), 200L)
  expect_error(tarnwick_schema("{}", refs = "no/such/file.json", refs_file = TRUE), class = "tarnwick_file_error")
})

test_that("a reference that still leads nowhere keeps its notice, and strict = TRUE refuses it", {
  text <- '{"properties": {"a": {"$ref": "http://example.com/missing.json"}, "b": {"$ref": "http://example.com/int.json"}}}'
  refs <- c("http://example.com/int.json" = '{"type": "integer"}')
  w <- expect_warning(schema <- tarnwick_schema(text, refs = refs), class = "tarnwick_schema_warning")
  expect_identical(w$notices$kind, "remote reference")
  expect_identical(w$notices$pointer, "#/properties/a/%24ref")
  expect_identical(codes(c('{"a": "x", "b": 1}', '{"b": "x"}'), schema), c(0L, 200L))
  expect_error(tarnwick_schema(text, refs = refs, strict = TRUE), class = "tarnwick_schema_ignored")
})

test_that("the standard meta-schemas are built in, in their http and https forms, with and without the '#'", {
  uris <- c("http://json-schema.org/draft-04/schema#", "http://json-schema.org/draft-06/schema",
            "http://json-schema.org/draft-07/schema#", "https://json-schema.org/draft-07/schema",
            "https://json-schema.org/draft/2019-09/schema", "http://json-schema.org/draft/2019-09/schema#",
            "https://json-schema.org/draft/2020-12/schema", "http://json-schema.org/draft/2020-12/schema")
  for (uri in uris) {
    schema <- expect_silent(tarnwick_schema(sprintf('{"$ref": "%s"}', uri)))
    expect_identical(codes(c('{"type": "integer"}', '{"type": "integr"}', '{"minLength": -1}',
                             '{"properties": {"a": {"maxItems": "2"}}}'), schema),
                     c(0L, 200L, 200L, 200L), info = uri)
  }
  # A vocabulary meta-schema of its own.
  schema <- tarnwick_schema('{"$ref": "https://json-schema.org/draft/2020-12/meta/validation"}')
  expect_identical(codes(c('{"minimum": 1}', '{"minimum": "1"}'), schema), c(0L, 200L))
  # The four functions follow no reference into another document.
  expect_identical(validate_json_with_schema('{"type": "integr"}', '{"$ref": "http://json-schema.org/draft-07/schema#"}')$value, 0)
})

test_that("a document handed over takes the place of a meta-schema built in", {
  schema <- tarnwick_schema(sprintf('{"$ref": "%s"}', d7), refs = setNames('{"type": "string"}', d7))
  expect_identical(codes(c('"x"', "{}"), schema), c(0L, 200L))
})

test_that("a compiled schema saved and read again compiles itself again with its refs", {
  schema <- tarnwick_schema('{"$ref": "http://example.com/int.json"}', refs = c("http://example.com/int.json" = '{"type": "integer"}'))
  path <- tempfile(fileext = ".rds")
  on.exit(unlink(path))
  saveRDS(schema, path)
  expect_identical(codes(c("1", '"1"'), readRDS(path)), c(0L, 200L))
})

test_that("malformed refs are argument errors that name the entry", {
  cases <- list(
    list(refs = c("http://example.com/a.json" = "{"),
         message = "'refs' entry 1 (\"http://example.com/a.json\") is not well-formed JSON: Missing a name for object member. (offset 1)"),
    list(refs = c("http://example.com/a.json" = "{}", "[1, 2"),
         message = "'refs' entry 2 is not well-formed JSON: Missing a comma or ']' after an array element. (offset 5)"),
    list(refs = c('{"type": "string"}'),
         message = "'refs' entry 1 has no name and its root has no \"$id\": name it by the absolute URI that references use"),
    list(refs = c("a.json" = "{}"),
         message = "'refs' entry 1 is known by \"a.json\", which is not an absolute URI (such as \"https://example.com/schemas/address.json\")"),
    list(refs = list('{"$id": "#frag"}'),
         message = "'refs' entry 1 is known by \"#frag\", which is not an absolute URI (such as \"https://example.com/schemas/address.json\")"),
    list(refs = c("http://example.com/a.json#/definitions" = "{}"),
         message = "'refs' entry 1 is known by \"http://example.com/a.json#/definitions\", which is not an absolute URI (such as \"https://example.com/schemas/address.json\")"),
    list(refs = c("http://example.com/a.json" = "{}", "http://example.com/a.json#" = "{}"),
         message = "'refs' entries 1 and 2 are both \"http://example.com/a.json\""),
    list(refs = c("http://example.com/a.json" = "{}", '{"$id": "http://example.com/a.json"}'),
         message = "'refs' entries 1 and 2 are both \"http://example.com/a.json\""),
    list(refs = 1:2,
         message = "'refs' must be a named character vector or list of schema texts, named by the URIs that references use"),
    list(refs = list("http://example.com/a.json" = c("{}", "{}")),
         message = "'refs' entry 1 (\"http://example.com/a.json\") must be one string, a schema as JSON text")
  )
  for (case in cases) {
    e <- expect_error(tarnwick_schema("{}", refs = case$refs), class = "tarnwick_argument_error")
    expect_identical(conditionMessage(e), case$message)
    expect_identical(e$argument, "refs")
  }
  e <- expect_error(tarnwick_schema("{}", refs_file = NA), class = "tarnwick_argument_error")
  expect_identical(e$argument, "refs_file")
  e <- expect_error(tarnwick_schema("{}", check = "yes"), class = "tarnwick_argument_error")
  expect_identical(e$argument, "check")
})

test_that("check = TRUE refuses a schema that does not match its meta-schema, naming each fault where it stands", {
  body <- '"properties": {"a": {"type": "integr"}, "b": {"minLength": -1}}, "required": "a"'
  cases <- list(
    # The meta-schema's "allOf" (positiveIntegerDefault0) is named by its branch that fails.
    list(uri = "http://json-schema.org/draft-04/schema#", meta_keyword = c("anyOf", "minimum", "type"),
         meta_pointer = paste0("http://json-schema.org/draft-04/schema#",
                               c("/properties/type", "/definitions/positiveInteger", "/definitions/stringArray"))),
    list(uri = d7, meta_keyword = c("anyOf", "minimum", "type"),
         meta_pointer = paste0("http://json-schema.org/draft-07/schema#",
                               c("/properties/type", "/definitions/nonNegativeInteger", "/definitions/stringArray"))),
    list(uri = "https://json-schema.org/draft/2019-09/schema", meta_keyword = c("anyOf", "minimum", "type"),
         meta_pointer = paste0("https://json-schema.org/draft/2019-09/meta/validation#",
                               c("/properties/type", "/%24defs/nonNegativeInteger", "/%24defs/stringArray"))),
    list(uri = d2020, meta_keyword = c("anyOf", "minimum", "type"),
         meta_pointer = paste0("https://json-schema.org/draft/2020-12/meta/validation#",
                               c("/properties/type", "/%24defs/nonNegativeInteger", "/%24defs/stringArray")))
  )
  for (case in cases) {
    text <- sprintf('{"$schema": "%s", %s}', case$uri, body)
    e <- expect_error(tarnwick_schema(text, check = TRUE), class = "tarnwick_schema_invalid")
    expect_s3_class(e, "tarnwick_schema_error")
    expect_identical(e$faults$pointer, c("#/properties/a/type", "#/properties/b/minLength", "#/required"), info = case$uri)
    expect_identical(e$faults$keyword, c("type", "minLength", "required"), info = case$uri)
    expect_identical(e$faults$meta_keyword, case$meta_keyword, info = case$uri)
    expect_identical(e$faults$meta_pointer, case$meta_pointer, info = case$uri)
    expect_true(all(is.na(e$faults$document)))
    # Without check the same schema compiles.
    expect_s3_class(suppressWarnings(tarnwick_schema(text)), "tarnwick_schema")
  }
  e <- expect_error(tarnwick_schema('{"minLength": -1}', check = TRUE), class = "tarnwick_schema_error")
  expect_identical(conditionMessage(e), paste0(
    "The schema does not match its meta-schema:\n",
    "  #/minLength (\"minLength\"): fails \"minimum\" of http://json-schema.org/draft-04/schema#/definitions/positiveInteger"))
  # Deep down, a schema that fails is named where the walk stops.
  deep <- paste0(strrep('{"not": ', 300), '{"minLength": -1}', strrep("}", 300))
  e <- expect_error(tarnwick_schema(deep, check = TRUE), class = "tarnwick_schema_invalid")
  expect_identical(nrow(e$faults), 1L)
  expect_match(e$faults$pointer, "^#(/not)+/minLength$")
  # A schema position holding no schema is the fault itself.
  e <- expect_error(tarnwick_schema(sprintf('{"$schema": "%s", "properties": {"a": 5}}', d7), check = TRUE),
                    class = "tarnwick_schema_invalid")
  expect_identical(e$faults$pointer, "#/properties/a")
  expect_identical(e$faults$meta_keyword, "type")
})

test_that("check = TRUE judges the documents of refs by their own meta-schemas, and passes good schemas", {
  refs <- c("http://example.com/a.json" = sprintf('{"$schema": "%s", "minimum": "1"}', d7))
  e <- expect_error(tarnwick_schema('{"$ref": "http://example.com/a.json"}', refs = refs, check = TRUE),
                    class = "tarnwick_schema_invalid")
  expect_identical(e$faults$document, "http://example.com/a.json")
  expect_identical(e$faults$pointer, "#/minimum")
  expect_match(conditionMessage(e), "  http://example.com/a.json #/minimum (\"minimum\"): fails \"type\"", fixed = TRUE)
  good <- c(sprintf('{"$schema": "%s", "type": "object", "properties": {"a": {"type": ["integer", "null"]}},
                      "required": ["a"], "if": {"minProperties": 2}, "then": false}', d7),
            sprintf('{"$schema": "%s", "$defs": {"p": {"prefixItems": [true]}}, "$ref": "#/$defs/p",
                      "unevaluatedItems": false}', d2020),
            system.file("extdata", "person.schema.json", package = "tarnwick"))
  expect_silent(tarnwick_schema(good[1], check = TRUE))
  expect_silent(tarnwick_schema(good[2], check = TRUE))
  expect_silent(tarnwick_schema(file = good[3], check = TRUE))
  # A schema whose "$schema" names a document of refs is checked against it.
  meta <- c("http://example.com/meta.json" = sprintf('{"$schema": "%s", "properties": {"title": {"maxLength": 3}}}', d7))
  e <- expect_error(tarnwick_schema('{"$schema": "http://example.com/meta.json", "title": "long"}', refs = meta,
                                    check = TRUE), class = "tarnwick_schema_invalid")
  expect_identical(e$faults$pointer, "#/title")
  expect_identical(e$faults$meta_pointer, "http://example.com/meta.json#/properties/title")
})

test_that("a meta-schema of one's own chooses the draft and, by its \"$vocabulary\", the keywords that apply", {
  meta <- c("http://example.com/meta/no-validation" = sprintf('{"$schema": "%s", "$id": "http://example.com/meta/no-validation",
    "$vocabulary": {"https://json-schema.org/draft/2020-12/vocab/core": true,
                    "https://json-schema.org/draft/2020-12/vocab/applicator": true}}', d2020))
  text <- '{"$schema": "http://example.com/meta/no-validation",
            "properties": {"bad": false, "n": {"minimum": 10}}, "prefixItems": [{"type": "string"}]}'
  w <- expect_warning(schema <- tarnwick_schema(text, refs = meta), class = "tarnwick_schema_warning")
  expect_identical(w$notices$kind, "other draft")
  expect_identical(w$notices$pointer, "#/%24schema")
  expect_identical(w$notices$detail, paste0("\"$schema\" names a meta-schema whose \"$vocabulary\" leaves out ",
                                            "validation, unevaluated: the keywords of those vocabularies are ignored"))
  expect_identical(schema$draft, "draft-2020-12")
  # The applicator keywords apply (prefixItems is 2020-12's), the validation ones do not.
  expect_identical(codes(c('{"bad": 1}', '{"n": 1}', "[1]"), schema), c(200L, 0L, 0L))
  # Without "$vocabulary" every vocabulary of the meta-schema's draft applies.
  meta <- c("http://example.com/meta/all" = sprintf('{"$schema": "%s"}', d2020))
  schema <- expect_silent(tarnwick_schema('{"$schema": "http://example.com/meta/all", "minimum": 10}', refs = meta))
  expect_identical(codes(c("10", "9"), schema), c(0L, 200L))
})
