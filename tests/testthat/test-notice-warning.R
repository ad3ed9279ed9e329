# What tarnwick_schema() says of the notices: one warning, summed up by kind
# and never longer than warning.length, for the kinds that change verdicts;
# annotations counted in the print and listed by notices(), never warned of.

notice_frame <- function(kind, pointer, detail = paste("detail of", pointer), draft = "draft-07") {
  frame <- data.frame(kind = kind, pointer = pointer, detail = detail, stringsAsFactors = FALSE)
  attr(frame, "draft") <- draft
  frame
}

warning_of <- function(expr) tryCatch({ expr; NULL }, warning = function(w) w)

editor_settings <- test_path("fixtures", "editor-settings.schema.json")

test_that("each kind warns, and is refused by strict = TRUE, by its class; annotations do neither", {
  kinds <- data.frame(stringsAsFactors = FALSE, rbind(
    c("unknown keyword", "verdict"), c("remote reference", "verdict"), c("invalid pattern", "verdict"),
    c("not a schema", "verdict"), c("other draft", "verdict"), c("unknown format", "verdict"),
    c("format not asserted", "verdict"), c("annotation", "annotation"),
    c("a kind of a later release", "verdict")))
  names(kinds) <- c("kind", "class")
  for (i in seq_len(nrow(kinds))) {
    one <- notice_frame(kinds$kind[[i]], "#/x")
    warned <- warning_of(tarnwick:::signal_notices(one, strict = FALSE))
    refused <- raised(tarnwick:::signal_notices(one, strict = TRUE))
    if (kinds$class[[i]] == "verdict") {
      expect_s3_class(warned, "tarnwick_schema_warning")
      expect_s3_class(refused, "tarnwick_schema_ignored")
      expect_identical(refused$notices, one, info = kinds$kind[[i]])
    } else {
      expect_null(warned)
      expect_null(refused)
    }
  }
  # Beside annotations, the warning counts only what changes verdicts and keeps the whole table.
  mixed <- notice_frame(c("annotation", "unknown keyword", "annotation"), c("#/title", "#/nullable", "#/x-a"))
  warned <- warning_of(tarnwick:::signal_notices(mixed, strict = FALSE))
  expect_identical(warned$notices, mixed)
  expect_match(conditionMessage(warned), "^The validator will ignore one part of this schema \\(rules: draft-07\\):\n")
  expect_false(grepl("annotation", conditionMessage(warned)))
})

test_that("the warning sums up by kind in order of first appearance: counts, three pointers, the first detail", {
  found <- notice_frame(c("remote reference", "unknown keyword", "unknown keyword", "remote reference",
                          "unknown keyword", "unknown keyword", "unknown keyword"),
                        c("#/a/%24ref", "#/k1", "#/k2", "#/b/%24ref", "#/k3", "#/k4", "#/k5"))
  expect_identical(tarnwick:::notices_message(found, "draft-04"), paste(
    "The validator will ignore 7 parts of this schema (rules: draft-04):",
    "  remote reference (2): #/a/%24ref, #/b/%24ref",
    "    detail of #/a/%24ref",
    "  unknown keyword (5): #/k1, #/k2, #/k3 and 2 more",
    "    detail of #/k1",
    "See notices(schema) for the full table.", sep = "\n"))
})

test_that("the warning is made shorter until it fits in warning.length", {
  long <- strrep("\u00e9", 150)  # two bytes each: the cuts fall between characters
  found <- notice_frame(rep(c("unknown keyword", "not a schema", "remote reference", "invalid pattern",
                              "other draft", "unknown format", "format not asserted"), each = 40),
                        paste0("#/", long, seq_len(280)), paste("the detail", long))
  for (limit in c(100, 300, 1000, 8170)) {
    message <- tarnwick:::notices_message(found, "draft-07", limit = limit - 10)
    expect_lte(nchar(message, type = "bytes"), limit - 10)
    expect_true(validUTF8(message))
    expect_match(message, "^The validator will ignore 280 parts of this schema")
    expect_match(message, "notices(schema)", fixed = TRUE)
  }
  # Roomy: every kind with pointers and a detail; tight: the kinds and their counts.
  expect_match(tarnwick:::notices_message(found, "draft-07", limit = 8160), "    the detail ", fixed = TRUE)
  tight <- tarnwick:::notices_message(found, "draft-07", limit = 290)
  expect_match(tight, "\n  unknown keyword (40)\n  not a schema (40)\n", fixed = TRUE)
})

test_that("a schema with hundreds of unknown keywords warns once, within warning.length, as R prints it", {
  names <- sprintf('"keyword_the_validator_does_not_know_%03d": %d', 1:600, 1:600)
  schema <- paste0('{"type": "object", ', paste(names, collapse = ", "), ', "items": {"$ref": "other.json"}}')
  for (length in c(100, 1000)) {
    old <- options(warning.length = length)
    warnings <- list()
    compiled <- withCallingHandlers(tarnwick_schema(schema), warning = function(w) {
      warnings[[length(warnings) + 1]] <<- w
      invokeRestart("muffleWarning")
    })
    options(old)
    expect_length(warnings, 1)
    w <- warnings[[1]]
    expect_s3_class(w, "tarnwick_schema_warning")
    expect_lt(nchar(conditionMessage(w), type = "bytes"), length)
    expect_identical(nrow(w$notices), 601L)
    expect_identical(w$notices, notices(compiled))
  }
  expect_match(conditionMessage(w), "unknown keyword (600): #/keyword_the_validator_does_not_know_001,", fixed = TRUE)
  expect_match(conditionMessage(w), "remote reference (1): #/items/%24ref", fixed = TRUE)
  # R's own printing does not cut it either.
  saved <- tempfile(fileext = ".rds")
  saveRDS(conditionMessage(w), saved)
  code <- sprintf("options(warn = 1); warning(structure(class = c('warning', 'condition'), list(message = readRDS('%s'), call = NULL)))", saved)
  printed <- system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(code)), stdout = TRUE, stderr = TRUE)
  expect_identical(printed, c(paste("Warning:", strsplit(conditionMessage(w), "\n")[[1]][[1]]),
                              strsplit(conditionMessage(w), "\n")[[1]][-1]))
  refused <- raised(tarnwick_schema(schema, strict = TRUE))
  expect_lt(nchar(conditionMessage(refused), type = "bytes"), getOption("warning.length"))
  expect_identical(nrow(refused$notices), 601L)
})

test_that("schemas written for editors, with vendor keywords and hints, warn nothing and are counted", {
  expect_silent(compiled <- tarnwick_schema(file = editor_settings))
  expect_silent(tarnwick_schema(file = editor_settings, strict = TRUE))
  found <- notices(compiled)
  expect_true(all(found$kind == "annotation"))
  hints <- c("allowComments", "allowTrailingCommas", "x-taplo", "markdownDescription", "errorMessage",
             "x-intellij-html-description", "enumDescriptions", "markdownEnumDescriptions", "suggestSortText",
             "deprecationMessage", "doNotSuggest", "defaultSnippets", "x-order", "title", "description", "default",
             "deprecated", "examples", "%24comment", "readOnly")
  expect_setequal(unique(sub(".*/", "", found$pointer)), hints)
  expect_true("#/definitions/size/x-intellij-html-description" %in% found$pointer)
  expect_identical(capture.output(print(compiled))[[4]], paste0("  ignored: nothing (", nrow(found), " annotations)"))
  expect_identical(found$detail[found$pointer == "#/x-taplo"],
                   "\"x-taplo\" is a vendor extension, an annotation that changes no verdict")
  expect_identical(found$detail[found$pointer == "#/allowComments"],
                   "\"allowComments\" is an editor hint, an annotation that changes no verdict")
  expect_identical(found$detail[found$pointer == "#/title"], "\"title\" is an annotation and changes no verdict")
  # Hints change no verdict: the schema judges as it would without them.
  docs <- c('{"indent": 4, "theme": "dark", "rulers": [80, 120]}', '{"indent": 0}', '{"theme": "blue"}',
            '{"rulers": [80, 80]}', '{"tabs": 1}')
  expect_identical(json_is_valid(docs, compiled, threads = 1), c(TRUE, FALSE, FALSE, FALSE, FALSE))
})

test_that("annotations are never taken for unknown keywords, wherever they stand", {
  kinds_at <- function(schema) {
    found <- notices(schema)
    stats::setNames(found$kind, found$pointer)
  }
  # Beside a local reference under draft 07 a keyword is ignored, an annotation is only an annotation.
  beside <- kinds_at('{"$schema": "http://json-schema.org/draft-07/schema#", "definitions": {"a": {}},
                       "items": {"$ref": "#/definitions/a", "x-note": 1, "description": "d", "minimum": 1}}')
  expect_identical(beside, c("#/items/x-note" = "annotation", "#/items/description" = "annotation",
                             "#/items/minimum" = "unknown keyword"))
  # An annotation of a later draft is one under draft 04 too; it still counts among the keywords draft 04 lacks.
  later <- notices('{"$schema": "http://json-schema.org/draft-03/schema#", "contentSchema": {}, "x-": 1}')
  expect_identical(later$kind, c("other draft", "annotation", "annotation"))
  expect_match(later$detail[[1]], "so these keywords of the schema are ignored: \"contentSchema\"$")
  expect_identical(later$detail[[2]], "\"contentSchema\" is an annotation of draft 2019-09 and later and changes no verdict")
  # OpenAPI's documentation members are annotations; what decides a document there is not.
  expect_identical(kinds_at('{"example": 1, "externalDocs": {}, "xml": {}, "nullable": true, "discriminator": {}}'),
                   c("#/example" = "annotation", "#/externalDocs" = "annotation", "#/xml" = "annotation",
                     "#/nullable" = "unknown keyword", "#/discriminator" = "unknown keyword"))
  # A name that only starts like a vendor keyword, or a hint's name as a property, is no annotation.
  expect_identical(kinds_at('{"xfoo": 1, "X-foo": 2, "properties": {"x-id": {}, "markdownDescription": {}}}'),
                   c("#/xfoo" = "unknown keyword", "#/X-foo" = "unknown keyword"))
})

test_that("notices() gives the full table of a compiled schema, a schema text or a schema file", {
  text <- '{"title": "t", "nullable": true, "items": {"$ref": "other.json"}}'
  compiled <- suppressWarnings(tarnwick_schema(text))
  table <- notices(compiled)
  expect_identical(names(table), c("kind", "pointer", "detail"))
  expect_identical(table$kind, c("annotation", "unknown keyword", "remote reference"))
  expect_identical(attr(table, "draft"), "draft-04")
  # From a text or file, compiled for the purpose, without the warning.
  expect_silent(from_text <- notices(text))
  expect_identical(from_text, table)
  expect_identical(notices(file = fixture_file(text)), table)
  expect_identical(attr(notices(text, draft = 7), "draft"), "draft-07")
  expect_identical(notices(readRDS(local({ path <- tempfile(); saveRDS(compiled, path); path }))), table)
  expect_identical(dim(notices('{"type": "object"}')), c(0L, 3L))
  # What it cannot take.
  expect_error(notices(compiled, draft = 7), class = "tarnwick_argument_error")
  expect_error(notices(3), class = "tarnwick_argument_error")
  expect_error(notices("{"), class = "tarnwick_schema_parse_error")
  expect_error(notices(text, strict = TRUE), class = "tarnwick_schema_ignored")
})

test_that("the print counts annotations and lists what changes verdicts, ten at most", {
  quiet <- tarnwick_schema('{"type": "string"}')
  expect_identical(capture.output(print(quiet))[[4]], "  ignored: nothing")
  one <- tarnwick_schema('{"type": "string", "title": "t"}')
  expect_identical(capture.output(print(one))[[4]], "  ignored: nothing (1 annotation)")
  many <- suppressWarnings(tarnwick_schema(paste0('{"title": "t", "x-a": 1, ',
                                                  paste(sprintf('"k%02d": 1', 1:12), collapse = ", "), "}")))
  printed <- capture.output(print(many))
  expect_identical(printed[[4]], "  ignored (12, besides 2 annotations):")
  expect_identical(printed[[5]], "    #/k01: \"k01\" is not a keyword of draft 04 and is ignored (unknown keyword)")
  expect_identical(printed[[length(printed)]], "    ... and 2 more (notices() lists them all)")
  expect_length(printed, 4 + 10 + 1)
})
