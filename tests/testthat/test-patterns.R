# "pattern" and "patternProperties" names are ECMA-262 regular expressions,
# read with the u flag (code points), searched anywhere in the string unless
# anchored; the exceptions are those the README lists.

# A JSON string holding `s`, control characters escaped.
json_string <- function(s) {
  bytes <- as.integer(charToRaw(gsub('(["\\\\])', "\\\\\\1", s, useBytes = TRUE)))
  escaped <- lapply(bytes, function(b) if (b < 0x20) charToRaw(sprintf("\\u%04x", b)) else as.raw(b))
  paste0("\"", rawToChar(as.raw(unlist(escaped))), "\"")
}
pattern_schema <- function(p) paste0('{"pattern": ', json_string(p), "}")

valid_text <- "JSON string is valid with respect to Schema"
pattern_violation <- invalid_msg("#", "pattern", "#")

# Each row: pattern, string, whether the string matches; with `raw_string`
# the string is given as JSON text.
expect_verdicts <- function(rows, raw_string = FALSE) {
  for (row in rows) {
    doc <- if (raw_string) row[[2]] else json_string(row[[2]])
    res <- validate_json_with_schema(doc, pattern_schema(row[[1]]))
    info <- paste0("pattern ", row[[1]], " on ", encodeString(row[[2]]))
    expect_identical(res$value, if (row[[3]]) 0 else 200, info = info)
    expect_identical(res$message, if (row[[3]]) valid_text else pattern_violation, info = info)
  }
}

test_that("character class escapes mean ECMA-262's sets", {
  expect_verdicts(list(
    list("^\\d+$", "0123456789", TRUE),
    list("^\\d+$", "abc", FALSE),
    list("^\\d$", "\u0664", FALSE),            # Arabic-Indic digit: \d is ASCII only
    list("^\\D$", "\u0664", TRUE),
    list("^\\w+$", "a_Z9", TRUE),
    list("^\\w+$", "a b", FALSE),
    list("^\\w$", "\u00e9", FALSE),
    list("^\\W$", "\u00e9", TRUE),
    list("^\\s$", "\u00a0", TRUE),             # no-break space
    list("^\\s$", "\ufeff", TRUE),
    list("^\\s$", "\u2028", TRUE),
    list("^\\s$", "\u2003", TRUE),
    list("^\\s$", "\u2013", FALSE),            # en dash
    list("^\\S$", "\u00a0", FALSE),
    list("^[\\S]$", "x", TRUE),                # negated escape inside a class
    list("^[^\\s]$", "\u3000", FALSE),
    list("^[\\d\\s]+$", "1 2", TRUE),
    list("^[\\w-]+$", "a-b", TRUE),            # "-" after a class escape is literal
    list("#[A-F\\d]{6}", "#12AB3F", TRUE),
    list("#[A-F\\d]{6}", "#12AB3", FALSE),
    list("\\bfoo\\b", "a foo b", TRUE),
    list("\\bfoo\\b", "afoob", FALSE),
    list("\\Boo\\B", "foob", TRUE),
    list("\\B", "C\u4e2d_", FALSE)                # no non-boundary inside a character
  ))
})

test_that("anchors hold where they stand, and the search is not anchored", {
  expect_verdicts(list(
    list("b+c", "abbcd", TRUE),
    list("^a|b$", "xb", TRUE),                 # not "^(a|b)$"
    list("^a|b$", "bx", FALSE),
    list("^$|^[A-Z][a-z]*$", "", TRUE),
    list("^$|^[A-Z][a-z]*$", "Abc", TRUE),
    list("^$|^[A-Z][a-z]*$", "abc", FALSE),
    list("a^b", "a^b", FALSE),                 # "^" mid-pattern is an assertion
    list("^abc$", "abc\n", FALSE),             # "$" is the end of the string only
    list("^abc$", "abc", TRUE),
    list("x*", "", TRUE),                      # an empty match is a match
    list("(?:x|y)", "z", FALSE),
    list("(?:x|y)", "-y-", TRUE),
    list("^(?:ab|)c$", "c", TRUE),             # an empty alternative
    list("^[^@\\s]+@[^@\\s]+\\.[a-z]{2,}$", "a@b", FALSE),
    list("^[^@\\s]+@[^@\\s]+\\.[a-z]{2,}$", "a@b.org", TRUE)
  ))
})

test_that("a string is a sequence of code points", {
  expect_verdicts(list(
    list("^.$", "\U0001F600", TRUE),
    list("^..$", "\U0001F600", FALSE),
    list("^[\U0001F600]$", "\U0001F600", TRUE),
    list("^\U0001F432*$", "\U0001F432\U0001F432", TRUE),
    list("^\U0001F432*$", "\U0001F409", FALSE),
    list("^\\ud83d\\udc32$", "\U0001F432", TRUE),  # a surrogate pair written as escapes
    list("^\\u{1F432}$", "\U0001F432", TRUE),
    list("^\u00e9{2}$", "\u00e9\u00e9", TRUE),
    list("^\\p{L}+$", "\u00e9t\u00e9", TRUE),
    list("^\\p{Lu}", "\u00c9a", TRUE),
    list("^\\p{Letter}cole", "\u00e9cole", TRUE),
    list("^\\P{L}$", "1", TRUE),
    list("^\\p{digit}+$", "\u09ea\u09e8", TRUE),
    list("^\\p{Script=Greek}+$", "\u03b1\u03b2", TRUE),
    list("^\\p{Script=Greek}+$", "ab", FALSE),
    list("^[\\p{L}\\d]+$", "\u00e9\u00e91", TRUE)
  ))
})

test_that("dot, empty classes and the escapes that the libraries spell otherwise", {
  expect_verdicts(list(
    list("^.$", "\n", FALSE),
    list("^.$", "\r", FALSE),
    list("^.$", "\u2028", FALSE),
    list("^.$", "\t", TRUE),
    list("^[^]$", "\n", TRUE),                 # [^] is any code point
    list("[]", "a", FALSE),                    # [] matches nothing
    list("^\\u0041$", "A", TRUE),
    list("^\\x41$", "A", TRUE),
    list("^\\cC$", "\u0003", TRUE),
    list("^\\cc$", "\u0003", TRUE),
    list("^\\t$", "\t", TRUE),
    list("^\\t$", "\\t", FALSE),
    list("^\\v\\f$", "\u000b\u000c", TRUE),
    list("^[\\b]$", "\b", TRUE),               # \b in a class is backspace
    list("^a\\/b$", "a/b", TRUE),
    list("^\\$\\.\\*$", "$.*", TRUE)
  ))
  # NULs in the pattern and in the string count as characters (JSON escapes).
  expect_verdicts(list(
    list("^a\\0b$", '"a\\u0000b"', TRUE),
    list("^a\\u0000b$", '"a\\u0000b"', TRUE),
    list("^a$", '"a\\u0000"', FALSE)
  ), raw_string = TRUE)
})

test_that("quantifiers, and braces that are not one", {
  expect_verdicts(list(
    list("^a{2,3}$", "aaa", TRUE),
    list("^a{2,3}$", "aaaa", FALSE),
    list("^a{2,}$", "aaaaa", TRUE),
    list("^(ab|cd){2}$", "cdab", TRUE),
    list("^a+?b$", "aab", TRUE),               # lazy quantifiers
    list("^(a*)*$", "aaa", TRUE),              # loops around empty matches
    list("^(a|b?)+$", "abc", FALSE),
    list("^.{0,2048}$", strrep("a", 2048), TRUE),   # counts beyond RE2's 1000
    list("^.{0,2048}$", strrep("a", 2049), FALSE),
    list("^a{1500}$", strrep("a", 1500), TRUE),
    list("^a{1500}$", strrep("a", 1499), FALSE),
    list("^(ab){1001}$", strrep("ab", 1001), TRUE),   # a group beyond 1000, repeated in chunks
    list("^(ab){1001}$", strrep("ab", 1000), FALSE),
    list("^a{1000,1002}?b$", paste0(strrep("a", 1001), "b"), TRUE),  # lazy, each chunk lazy
    list("^a{1000,1002}?b$", paste0(strrep("a", 1003), "b"), FALSE),
    list("^(?:a|bc){2,3}$", "bcabc", TRUE),
    list("^(?:a|bc){2,3}$", "a", FALSE),
    list("^[a-c]{2}?$", "ab", TRUE),
    list("^[a-c]{2}?$", "abc", FALSE),
    list("^x(?=a){2}a$", "xa", TRUE),          # the web grammar: a quantified lookahead
    list("^x(?=a){2}a$", "xb", FALSE),
    list("^a{$", "a{", TRUE),                  # the web grammar: literal braces
    list("^x{,5}$", "x{,5}", TRUE),
    list("^a{1,2$", "a{1,2", TRUE),
    list("^\\{\\}$", "{}", TRUE),
    list("^}$", "}", TRUE),
    list("^]$", "]", TRUE),
    list("^\\-\\_$", "-_", TRUE),              # identity escapes of the web grammar
    list("^[\\-a]+$", "-a", TRUE)
  ))
})

test_that("lookahead, lookbehind and back-references are honoured", {
  password <- "^(?=.*[a-z])(?=.*[A-Z])(?=.*\\d).{8,}$"
  expect_verdicts(list(
    list("^(?!foo)\\w+$", "barfoo", TRUE),
    list("^(?!foo)\\w+$", "foobar", FALSE),
    list(password, "abcDEF12", TRUE),
    list(password, "abcdef12", FALSE),
    list("(?<=\\$)\\d+", "cost $42", TRUE),
    list("(?<=\\$)\\d+", "cost 42", FALSE),
    list("(?<!-)\\b\\d+$", "x 42", TRUE),
    list("^(\\w)\\w*\\1$", "abca", TRUE),
    list("^(\\w)\\w*\\1$", "abcd", FALSE),
    list("^(?<q>['\"]).*\\k<q>$", "'x'", TRUE),
    list("^(?<q>['\"]).*\\k<q>$", "'x\"", FALSE),
    list("^(a)?b\\1$", "b", TRUE)              # a group that did not match: empty
  ))
})

test_that("strings that are not well-formed UTF-8 never crash and match nothing byte-wise", {
  bad <- function(...) paste0('"', rawToChar(as.raw(c(...))), '"')
  expect_verdicts(list(
    list("^.*$", bad(0x61, 0xff, 0x62), FALSE),     # the stray byte is no character
    list("^[^x]*$", bad(0x61, 0xff, 0x62), FALSE),
    list("b", bad(0x61, 0xff, 0x62), TRUE),         # but a search passes over it
    list("^a", bad(0x61, 0xe2, 0x82), TRUE),        # cut-off sequence at the end
    list("^(?=a).\\W", bad(0x61, 0xc3), FALSE)      # the backtracking engine agrees
  ), raw_string = TRUE)
})

test_that("patterns that are not ECMA-262 are ignored, others are not", {
  # Each pattern against a string it could not match if it were compiled.
  ignored <- list(
    list("group left open", "(a"),
    list("unmatched closing parenthesis", "a)"),
    list("class left open", "[a"),
    list("nothing to repeat", "*a"),
    list("nothing to repeat after |", "a|+b"),
    list("quantifier on a quantifier", "a**"),
    list("counted quantifier with nothing before it", "{2}"),
    list("count out of order", "a{2,1}"),
    list("class range out of order", "[z-a]"),
    list("quantified lookbehind", "(?<=a)*b"),
    list("quantified anchor", "^*a"),
    list("unknown group kind", "(?i)a"),
    list("duplicate group name", "(?<n>a)(?<n>b)"),
    list("escape at the end", "a\\"),
    list("not well-formed UTF-8", rawToChar(as.raw(c(0x61, 0xe0)))),
    list("count beyond the engines", "a{200000}"),
    list("lookbehind of unbounded length", "(?<=a+)b")
  )
  for (case in ignored) {
    res <- validate_json_with_schema(json_string("zzz"), pattern_schema(case[[2]]))
    expect_identical(res$value, 0, info = case[[1]])
    expect_identical(res$message, valid_text, info = case[[1]])
  }
  # Valid patterns that the old engine dropped, now enforced.
  for (p in c("a()", "()a", "x(|a)", "b(a|)", "\\d", "a{10000}", "(?:a)")) {
    expect_identical(validate_json_with_schema(json_string("zzz"), pattern_schema(p))$value, 200, info = p)
  }
})

test_that("no pattern and no string makes a search hang", {
  # node's own engine backtracks for over a minute on this pattern and string.
  redos <- "^((?:.?[0-9]+){3,}(?:[-a-z]+)?)$"
  expect_verdicts(list(
    list(redos, paste0(strrep("1", 24), "!"), FALSE),
    list(redos, strrep("1", 24), TRUE),
    list("^(a+)+$", paste0(strrep("a", 5000), "b"), FALSE),
    list("^(a|a)*$", paste0(strrep("a", 5000), "b"), FALSE)
  ))
  # The budget of backtracking patterns grows with the string: ordinary ones
  # judge long strings.
  long <- strrep("b", 200000)
  expect_verdicts(list(
    list("^(?!.*\\.\\.)[a-z.]+$", long, TRUE),
    list("^(?=.*a).*$", long, FALSE),
    list("(\\w)\\1", long, TRUE)
  ))
  # A pattern that needs backtracking and exceeds its budget ends the call
  # with the too-costly error, never with a verdict.
  err <- raised(validate_json_with_schema(json_string(paste0(strrep("a", 40), "!")),
                                          pattern_schema("^(?=(a+)+$)")))
  expect_s3_class(err, "tarnwick::validation_too_costly")
  expect_identical(conditionMessage(err), paste(
    "The schema makes the sub-schema checks of this document grow faster than the document itself;",
    "validation was stopped"))
})

test_that("patternProperties names are ECMA-262 patterns too", {
  pp <- function(name) sprintf('{"patternProperties": {%s: {"type": "integer"}}, "additionalProperties": false}',
                               json_string(name))
  cases <- list(
    list("\\d in a name", pp("^\\d+$"), '{"42": 1}', 0, valid_text),
    list("\\d in a name, not matching", pp("^\\d+$"), '{"4a": 1}', 200, invalid_msg("#", "additionalProperties", "#/4a")),
    list("matched member judged by its schema", pp("^x-"), '{"x-a": 1, "x-b": "s"}', 200,
         invalid_msg("#", "patternProperties", "#/x-b")),
    list("unicode name", pp("^\\p{L}cole$"), '{"\u00e9cole": 1}', 0, valid_text),
    list("lookahead in a name", pp("^(?!_)\\w+$"), '{"_a": 1}', 200, invalid_msg("#", "additionalProperties", "#/_a")),
    list("NUL in a member name", pp("^a\\u0000b$"), '{"a\\u0000b": 1}', 0, valid_text)
  )
  for (case in cases) {
    res <- validate_json_with_schema(case[[3]], case[[2]])
    expect_identical(res$value, case[[4]], info = case[[1]])
    expect_identical(res$message, case[[5]], info = case[[1]])
  }
})

test_that("an ignored name leaves its members to additionalProperties", {
  schema <- '{"patternProperties": {"(a": {"type": "integer"}}, "additionalProperties": false}'
  res <- validate_json_with_schema('{"a": 1}', schema)
  expect_identical(res$value, 200)
  expect_identical(res$message, invalid_msg("#", "additionalProperties", "#/a"))
})

test_that("patterns judge the same through the file operations", {
  doc <- fixture_file('{"id": "abc"}')
  schema <- fixture_file('{"properties": {"id": {"pattern": "^\\\\d+$"}}}')
  res <- validate_jsonfile_with_schemafile(doc, schema)
  expect_identical(res$value, 200)
  expect_identical(res$message, invalid_msg("#/properties/id", "pattern", "#/id"))
})

test_that("the JSON-Schema-Test-Suite's draft-04 pattern cases pass", {
  # fixtures/json-schema-test-suite/cases.tsv is written by cases.py there
  # from the suite's pattern, patternProperties and optional regex files.
  cases <- utils::read.delim(test_path("fixtures", "json-schema-test-suite", "cases.tsv"), quote = "",
                             encoding = "UTF-8", stringsAsFactors = FALSE, colClasses = "character")
  cases <- cases[cases$draft == "draft4", ]
  for (i in seq_len(nrow(cases))) {
    res <- validate_json_with_schema(cases$data[i], cases$schema[i])
    expect_identical(res$value, if (cases$valid[i] == "TRUE") 0 else 200,
                     info = paste(cases$file[i], cases$description[i]))
  }
})
