# "format" in the batch interface: asserted under drafts 04, 06 and 07 by
# default, an annotation under 2019-09 and 2020-12 (formats = TRUE asserts it
# everywhere, FALSE nowhere); never asserted by the four operations.

draft_uris <- c("04" = "http://json-schema.org/draft-04/schema#", "06" = "http://json-schema.org/draft-06/schema#",
                "07" = "http://json-schema.org/draft-07/schema#",
                "2019-09" = "https://json-schema.org/draft/2019-09/schema",
                "2020-12" = "https://json-schema.org/draft/2020-12/schema")
with_draft <- function(draft, body) paste0('{"$schema": "', draft_uris[[draft]], '", ', body, "}")

# Cases of the suite's optional/format files that do not pass, as "draft/file:
# group: test" (see README, "Formats").
format_suite_not_passing <- character()

test_that("the JSON-Schema-Test-Suite's optional/format cases pass with formats = TRUE (draft7, 2019-09, 2020-12)", {
  cases <- utils::read.delim(test_path("fixtures", "format-suite", "cases.tsv"), quote = "", encoding = "UTF-8",
                             stringsAsFactors = FALSE, colClasses = "character")
  expect_setequal(unique(cases$draft), c("draft7", "draft2019-09", "draft2020-12"))
  whole <- paste0(cases$draft, "/", cases$file, ": ", cases$description)
  expect_true(all(format_suite_not_passing %in% whole))
  groups <- split(seq_len(nrow(cases)), paste(cases$draft, cases$file, cases$group))
  passed <- logical(nrow(cases))
  for (rows in groups) {
    schema <- suppressWarnings(tarnwick_schema(cases$schema[rows[1]], formats = TRUE))
    got <- validate_json(cases$data[rows], schema, threads = 2)$code
    expected <- ifelse(cases$valid[rows] == "TRUE", 0L, 200L)
    passed[rows] <- got == expected
  }
  for (i in which(!passed & !whole %in% format_suite_not_passing)) fail(paste("does not pass:", whole[i]))
  for (i in which(passed & whole %in% format_suite_not_passing)) fail(paste("passes now:", whole[i]))
  for (draft in unique(cases$draft)) expect_gte(mean(passed[cases$draft == draft]), 0.95, label = draft)
})

test_that("formats = NULL asserts format by the draft, TRUE in every draft, FALSE in none; notices say which", {
  cases <- expand.grid(draft = names(draft_uris), formats = c("NULL", "TRUE", "FALSE"), stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    draft <- cases$draft[i]
    formats <- switch(cases$formats[i], "NULL" = NULL, "TRUE" = TRUE, "FALSE" = FALSE)
    later <- draft %in% c("2019-09", "2020-12")
    asserted <- isTRUE(formats) || (is.null(formats) && !later)
    info <- paste(draft, cases$formats[i])
    schema <- suppressWarnings(tarnwick_schema(with_draft(draft, '"properties": {"when": {"format": "date"}}'),
                                               formats = formats))
    result <- validate_json(c('{"when": "2024-02-30"}', '{"when": "2024-02-29"}', '{"when": 20240229}'), schema)
    expect_identical(result$code, c(if (asserted) 200L else 0L, 0L, 0L), info = info)
    kind <- if (asserted) character() else if (isFALSE(formats)) "format not asserted" else "annotation"
    expect_identical(schema$notices$kind, kind, info = info)
    expect_identical(schema$notices$pointer, rep("#/properties/when/format", length(kind)), info = info)
  }
})

test_that("a value that fails its format is reported at the schema holding it, with keyword format", {
  schema <- tarnwick_schema('{"properties": {"contact": {"type": "string", "format": "email"}}}')
  result <- validate_json(c('{"contact": "ada@example.org"}', '{"contact": "ada at example.org"}'), schema)
  expect_identical(result$valid, c(TRUE, FALSE))
  expect_identical(result$keyword, c(NA, "format"))
  expect_identical(result$schema_pointer, c(NA, "#/properties/contact"))
  expect_identical(result$document_pointer, c(NA, "#/contact"))
  expect_identical(result$message[[2]], invalid_msg("#/properties/contact", "format", "#/contact"))
  expect_identical(json_is_valid(c('{"contact": "x"}', '{"contact": "a@b.c"}'), schema), c(FALSE, TRUE))
})

test_that("format joins the checks of a string where they stand: after pattern, in propertyNames, beside a $ref", {
  d7 <- function(body) with_draft("07", body)
  d2020 <- function(body) with_draft("2020-12", body)
  cases <- list(
    list("pattern first", d7('"pattern": "^a", "format": "date"'), NULL, '"b"', "pattern"),
    list("format after pattern", d7('"pattern": "^2", "format": "date"'), NULL, '"2024-13-01"', "format"),
    list("member names", d7('"propertyNames": {"format": "ipv4"}'), NULL, '{"10.0.0.1": 1, "host": 2}',
         "propertyNames"),
    list("inside anyOf", d7('"anyOf": [{"format": "ipv4"}, {"format": "ipv6"}]'), NULL, '"::1"', NA_character_),
    list("anyOf, neither", d7('"anyOf": [{"format": "ipv4"}, {"format": "ipv6"}]'), NULL, '"1.2.3"', "anyOf"),
    list("draft 07: a reference replaces its object", d7('"definitions": {"s": {}}, "$ref": "#/definitions/s",
         "format": "date"'), NULL, '"x"', NA_character_),
    list("2020-12, asserted: beside a reference", d2020('"$defs": {"s": {"type": "string"}},
         "$ref": "#/$defs/s", "format": "date"'), TRUE, '"x"', "format"),
    list("2020-12, annotation: the reference alone", d2020('"$defs": {"s": {"type": "string"}},
         "$ref": "#/$defs/s", "format": "date"'), NULL, '"x"', NA_character_)
  )
  for (case in cases) {
    schema <- suppressWarnings(tarnwick_schema(case[[2]], formats = case[[3]]))
    expect_identical(validate_json(case[[4]], schema)$keyword, case[[5]], info = case[[1]])
  }
  beside <- tarnwick_schema(d7('"definitions": {"s": {}}, "$ref": "#/definitions/s", "format": "date"'),
                            strict = FALSE) |> suppressWarnings()
  expect_identical(beside$notices$kind[beside$notices$pointer == "#/format"], "unknown keyword")
})

test_that("the four operations never assert format, whatever the draft says", {
  for (draft in names(draft_uris)) {
    schema <- with_draft(draft, '"format": "date-time"')
    expect_identical(validate_json_with_schema('"March 1st, 2020"', schema)$value, 0, info = draft)
  }
  file <- fixture_file(with_draft("07", '"format": "email"'))
  expect_identical(validate_json_with_schemafile('"nobody"', file)$value, 0)
  expect_identical(validate_json('"nobody"', tarnwick_schema(file = file))$code, 200L)
})

test_that("names the validator does not know and values that are no name are noticed, and refused when strict", {
  text <- '{"properties": {"n": {"type": "integer", "format": "int32"}, "s": {"format": 5}}}'
  warned <- tryCatch(tarnwick_schema(text), warning = function(w) w)
  expect_s3_class(warned, "tarnwick_schema_warning")
  expect_identical(warned$notices$kind, c("unknown format", "not a schema"))
  expect_identical(warned$notices$detail, c(
    "\"format\" names \"int32\", a format the validator does not know, and is ignored",
    "\"format\" is the number 5, not the name of a format, and is ignored"))
  expect_error(tarnwick_schema(text, strict = TRUE), class = "tarnwick_schema_ignored")
  expect_identical(validate_json('{"n": 3000000000, "s": "x"}', suppressWarnings(tarnwick_schema(text)))$code, 0L)
  expect_identical(tarnwick_schema(with_draft("2020-12", '"format": "int32"'), formats = TRUE)$notices$kind,
                   "unknown format") |> suppressWarnings()
  # An annotation is listed but does not warn, strict or not.
  expect_silent(tarnwick_schema(with_draft("2020-12", '"format": "uuid"'), strict = TRUE))
  expect_error(tarnwick_schema('{"format": "date"}', formats = FALSE, strict = TRUE), class = "tarnwick_schema_ignored")
})

test_that("under 2019-09 and 2020-12 a meta-schema of its own that turns on format assertion asserts it", {
  meta <- function(vocabulary) paste0('{"$schema": "https://example.org/meta", "$id": "https://example.org/meta",
    "$vocabulary": {"https://json-schema.org/draft/2020-12/vocab/core": true', vocabulary, '},
    "format": "uuid"}')
  on <- tarnwick_schema(meta(', "https://json-schema.org/draft/2020-12/vocab/format-assertion": false'), draft = "2020-12")
  off <- tarnwick_schema(meta(""), draft = "2020-12")
  expect_identical(validate_json('"not-a-uuid"', on)$code, 200L)
  expect_identical(validate_json('"not-a-uuid"', off)$code, 0L)
  old <- tarnwick_schema(meta(', "https://json-schema.org/draft/2019-09/vocab/format": true'), draft = "2019-09")
  expect_identical(validate_json('"not-a-uuid"', old)$code, 200L)
  unasserted <- suppressWarnings(tarnwick_schema(meta(""), draft = "2019-09", formats = FALSE))
  expect_identical(validate_json('"not-a-uuid"', unasserted)$code, 0L)
})

test_that("formats = is checked, passed on by json_schema(), and kept by a schema saved and read again", {
  for (bad in list("yes", NA, c(TRUE, FALSE), 1)) {
    e <- raised(tarnwick_schema('{"format": "date"}', formats = bad))
    expect_s3_class(e, "tarnwick_argument_error")
    expect_identical(e$argument, "formats")
  }
  old <- suppressWarnings(json_schema(with_draft("2020-12", '"format": "date"'), formats = TRUE))
  expect_identical(validate_json('"x"', old)$code, 200L)
  again <- unserialize(serialize(tarnwick_schema(with_draft("2020-12", '"format": "date"'), formats = TRUE), NULL))
  expect_identical(validate_json(c('"x"', '"2020-01-01"'), again, threads = 2)$code, c(200L, 0L))
})

test_that("the checkers decide the edges the suite's files leave out", {
  cases <- list(
    list("date", "2000-02-29", TRUE),
    list("date", "1900-02-29", FALSE),
    list("date", "2023-04-31", FALSE),
    list("date-time", "1999-12-31t23:59:60z", TRUE),
    list("date-time", "2020-01-01T00:00:00+23:59", TRUE),
    list("date-time", "2020-01-01T00:00:00.Z", FALSE),
    list("time", "00:29:60-23:30", TRUE),
    list("duration", "P1Y2M3DT4H5M6S", TRUE),
    list("duration", "P1YT", FALSE),
    list("duration", "P1W2D", FALSE),
    list("email", "a@[IPv6:2001:db8::1]", TRUE),
    list("email", "a@[x-tag:some]", TRUE),
    list("email", "a@[x-tag:]", FALSE),
    list("email", "\"a\\\"b\"@example.org", TRUE),
    list("email", "ab@example..org", FALSE),
    list("idn-email", "\u00fcn\u00efcode@\u4f8b\u3048.\u30c6\u30b9\u30c8", TRUE),
    list("email", "\u00fcn\u00efcode@example.org", FALSE),
    list("hostname", "xn--bcher-kva.example", TRUE),
    list("hostname", "xn--bcher-kvA.example", TRUE),
    list("hostname", "EXAMPLE.org", TRUE),
    list("idn-hostname", "B\u00fccher.example", FALSE),
    list("idn-hostname", "b\u00fccher.example", TRUE),
    list("ipv6", "1::2:3:4:5:6:7", TRUE),
    list("ipv6", "1:2:3:4:5:6:7:8::", FALSE),
    list("ipv6", "::ffff:192.0.2.1", TRUE),
    list("ipv6", "::192.0.2.1:1", FALSE),
    list("ipv6", "12345::", FALSE),
    list("ipv4", "0.0.0.0", TRUE),
    list("ipv4", "1.2.3.04", FALSE),
    list("uri", "http://[v7.fe80::a+en1]/", TRUE),
    list("uri", "http://[v7.]/", FALSE),
    list("uri", "foo:", TRUE),
    list("uri-reference", "a:b/c", TRUE),
    list("uri-reference", "./a:b", TRUE),
    list("uri-reference", "%zz", FALSE),
    list("iri", "http://example.org/?\U000F0001", TRUE),
    list("iri", "http://example.org/\U000F0001", FALSE),
    list("iri-reference", "r\u00e9sum\u00e9#\u00e9", TRUE),
    list("uri-template", "{var:9999}", TRUE),
    list("uri-template", "{var:10000}", FALSE),
    list("uri-template", "{var:0}", FALSE),
    list("uri-template", "{a.b,c*}", TRUE),
    list("uri-template", "{a..b}", FALSE),
    list("uri-template", "{}", FALSE),
    list("uuid", "00000000-0000-0000-0000-000000000000", TRUE),
    list("uuid", "2EB8AA08-AA98-11EA-B4AA-73B441D16380", TRUE),
    list("json-pointer", "/a~01/~1", TRUE),
    list("json-pointer", "a/b", FALSE),
    list("relative-json-pointer", "0", TRUE),
    list("relative-json-pointer", "3#", TRUE),
    list("regex", "(?<year>[0-9]{4})-\\k<year>", TRUE),
    list("regex", "\\a", FALSE),
    list("regex", "[z-a]", FALSE)
  )
  for (case in cases) {
    schema <- tarnwick_schema(paste0('{"format": "', case[[1]], '"}'), formats = TRUE)
    doc <- paste0('"', gsub('(["\\\\])', "\\\\\\1", case[[2]]), '"')
    expect_identical(json_is_valid(doc, schema), case[[3]], info = paste(case[[1]], case[[2]]))
  }
})
