# Regular expressions in "pattern" and in "patternProperties" names: the ones
# that crashed, hung or exhausted memory in rapidjson's engine now have a
# definite outcome, and ordinary ones judge as before.

json_string <- function(s) paste0('"', gsub('(["\\\\])', "\\\\\\1", s), '"')
pattern_schema <- function(p) paste0('{"pattern": ', json_string(p), "}")

valid_text <- "JSON string is valid with respect to Schema"
pattern_violation <- invalid_msg("#", "pattern", "#")

test_that("patterns the engine cannot compile safely are ignored", {
  # Each pattern against a string it could not match if it were compiled:
  # an ignored pattern never fails validation.
  cases <- list(
    list("counted repetition nested", "((a{1000}){1000}){1000}", "b"),
    list("counted repetition huge", "a{100000000}", "b"),
    list("count that wraps around in the parser", "a{5000000001}", "b"),
    list("one state over the cap", "a{10000}", "b"),
    list("empty group after an atom", "a()", "b"),
    list("empty group before an atom", "()a", "b"),
    list("empty group alone", "()", "b"),
    list("empty first alternative in a group", "x(|a)", "y"),
    list("empty last alternative in a group", "b(a|)", "c"),
    list("quantifier alone in a group", "a(*)", "b"),
    list("counted repetition of nothing", "{2}", "b"),
    list("quantifier right after |", "a|+b", "c"),
    list("group left open", "(a", "b"),
    list("unmatched closing parenthesis", "a)", "b"),
    list("nesting beyond the group limit", paste0(strrep("(", 300), "a", strrep(")", 300)), "b"),
    list("escape the dialect lacks", "\\d", "x"),
    list("truncated multi-byte character at the end", rawToChar(as.raw(c(0x61, 0x62, 0xe0))), "z")
  )
  for (case in cases) {
    res <- validate_json_with_schema(json_string(case[[3]]), pattern_schema(case[[2]]))
    expect_identical(res$value, 0, info = case[[1]])
    expect_identical(res$message, valid_text, info = case[[1]])
  }
})

test_that("patterns that recursed or blew up while matching now judge by their meaning", {
  long_ab <- strrep("ab", 15)
  cases <- list(
    list("loop around a starred group, empty subject", "(a*)*", "", 0),
    list("loop around a starred group, anchored", "^(a*)*$", "aaa", 0),
    list("loop around a starred group, anchored, no match", "^(a*)*$", "ab", 200),
    list("optional group repeated", "x(a?)+", "x", 0),
    list("optional group repeated, no match", "x(a?)+", "y", 200),
    list("alternative that may be empty, repeated", "^(a|b?)+$", "abba", 0),
    list("alternative that may be empty, repeated, no match", "^(a|b?)+$", "abc", 200),
    list("at least two of a starred group", "^(a*){2,}b$", "aab", 0),
    list("fan of optional alternatives", "^(a?|b?){30}c$", paste0(long_ab, "c"), 0),
    list("fan of optional alternatives, no match", "^(a?|b?){30}c$", paste0(long_ab, "ad"), 200),
    list("just under the cap", "a{9999}", "b", 200),
    list("just under the cap, match", "^a{9999}$", strrep("a", 9999), 0)
  )
  for (case in cases) {
    res <- validate_json_with_schema(json_string(case[[3]]), pattern_schema(case[[2]]))
    expect_identical(res$value, case[[4]], info = case[[1]])
    expect_identical(res$message, if (case[[4]] == 0) valid_text else pattern_violation, info = case[[1]])
  }
})

test_that("ordinary patterns judge as the dialect says", {
  email <- "^[A-Za-z0-9._%+-]{1,64}@[A-Za-z0-9.-]{1,255}\\.[A-Za-z]{2,63}$"
  cases <- list(
    list("class with anchors", "^[a-z]+$", "abc", 0),
    list("class with anchors, no match", "^[a-z]+$", "abC", 200),
    list("unanchored search", "b+c", "abbcd", 0),
    list("unanchored search, no match", "b+c", "acb", 200),
    list("counted range", "^a{2,3}$", "aaa", 0),
    list("counted range, too many", "^a{2,3}$", "aaaa", 200),
    list("repeated alternation", "^(ab|cd){2}$", "cdab", 0),
    list("repeated alternation, no match", "^(ab|cd){2}$", "abc", 200),
    list("negated class", "^[^0-9]*$", "abc", 0),
    list("negated class, no match", "^[^0-9]*$", "ab1", 200),
    list("multi-byte character repeated", "^\u00e9+$", "\u00e9\u00e9", 0),
    list("multi-byte character repeated, no match", "^\u00e9+$", "e", 200),
    list("escaped metacharacters", "^\\(\\*\\)$", "(*)", 0),
    list("long address pattern", email, "someone@example.org", 0),
    list("long address pattern, no match", email, "someone@example", 200)
  )
  for (case in cases) {
    res <- validate_json_with_schema(json_string(case[[3]]), pattern_schema(case[[2]]))
    expect_identical(res$value, case[[4]], info = case[[1]])
    expect_identical(res$message, if (case[[4]] == 0) valid_text else pattern_violation, info = case[[1]])
  }
})

test_that("patternProperties names are screened and matched the same way", {
  pp <- function(name) sprintf('{"patternProperties": {%s: {"type": "integer"}}}', json_string(name))
  cases <- list(
    list("ignored name: empty group", pp("a()"), '{"a": "x"}', 0, valid_text),
    list("ignored name: counted repetition", pp("a{100000000}"), '{"a": "x"}', 0, valid_text),
    list("ignored name: group left open", pp("(a"), '{"a": "x"}', 0, valid_text),
    list("loop around a starred group", pp("^(a*)*b$"), '{"aab": "x"}', 200,
         invalid_msg("#", "patternProperties", "#/aab")),
    list("loop around a starred group, no match", pp("^(a*)*b$"), '{"aac": "x"}', 0, valid_text),
    list("ordinary name", pp("^x-"), '{"x-a": 1, "x-b": "s"}', 200,
         invalid_msg("#", "patternProperties", "#/x-b"))
  )
  for (case in cases) {
    res <- validate_json_with_schema(case[[3]], case[[2]])
    expect_identical(res$value, case[[4]], info = case[[1]])
    expect_identical(res$message, case[[5]], info = case[[1]])
  }
})

test_that("an ignored name leaves its members to additionalProperties", {
  schema <- '{"patternProperties": {"a()": {"type": "integer"}}, "additionalProperties": false}'
  res <- validate_json_with_schema('{"a": 1}', schema)
  expect_identical(res$value, 200)
  expect_identical(res$message, invalid_msg("#", "additionalProperties", "#/a"))
})
