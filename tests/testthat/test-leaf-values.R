# Members found by name (a few names read in order, more through a hash
# table: empty, short, word-long and long names, names alike but for one
# byte), strings looked up in an "enum" beside values of other types, and
# scalars their schema judges without a frame of their own: elements under
# "uniqueItems", "const", the members read by if/then/else and by anyOf
# branches, numbers against bounds compared as doubles. Each document's
# first violation and its rows in json_errors() are those the engine gave
# before these shortcuts.

# name, schema, documents (text, keyword, document pointer, detail; NA:
# valid), and the rows of json_errors() over all the documents.
leaf_cases <- list(
  list(name = 'names',
       schema = '{"additionalProperties": false, "properties": {"": {"type": "null"}, "a": {"type": "integer"}, "ab": {}, "abc": {}, "abcd": {}, "abcdefg": {}, "abcdefgh": {"type": "string"}, "abcdefghi": {}, "abcdefghijklmnop": {}, "abcdefghijklmnopq": {"type": "boolean"}, "member_name_with_a_long_common_prefix_a_and_suffix": {"type": "integer"}, "member_name_with_a_long_common_prefix_b_and_suffix": {"type": "string"}}}',
       documents = list(
      list('{"": null, "a": 1, "abcdefgh": "x"}', NA, NA, NA),
      list('{"abcdefghijklmnopq": 1}', 'type', '#/abcdefghijklmnopq', 'must be boolean, got integer'),
      list('{"member_name_with_a_long_common_prefix_a_and_suffix": 1, "member_name_with_a_long_common_prefix_b_and_suffix": 2}', 'type', '#/member_name_with_a_long_common_prefix_b_and_suffix', 'must be string, got integer'),
      list('{"abcdefgi": 1}', 'additionalProperties', '#/abcdefgi', 'has unexpected member "abcdefgi"'),
      list('{"ba": 1}', 'additionalProperties', '#/ba', 'has unexpected member "ba"'),
      list('{"abcdefghijklmnoq": true}', 'additionalProperties', '#/abcdefghijklmnoq', 'has unexpected member "abcdefghijklmnoq"'),
      list('{"member_name_with_c_long_common_prefix_a_and_suffix": 1}', 'additionalProperties', '#/member_name_with_c_long_common_prefix_a_and_suffix', 'has unexpected member "member_name_with_c_long_common_prefix_a_..."'),
      list('{"a": 1, "": 0}', 'type', '#/', 'must be null, got integer')),
       errors = list(ids = c(2, 3, 4, 5, 6, 7, 8), keywords = c('type', 'type', 'additionalProperties', 'additionalProperties', 'additionalProperties', 'additionalProperties', 'type'), pointers = c('#/abcdefghijklmnopq', '#/member_name_with_a_long_common_prefix_b_and_suffix', '#/abcdefgi', '#/ba', '#/abcdefghijklmnoq', '#/member_name_with_c_long_common_prefix_a_and_suffix', '#/'))),
  list(name = 'few names',
       schema = '{"additionalProperties": false, "required": ["b"], "properties": {"a": {"type": "integer"}, "b": {}, "cd": {"maximum": 1}}}',
       documents = list(
      list('{"b": 1, "a": 2}', NA, NA, NA),
      list('{"b": 1, "c": 2}', 'additionalProperties', '#/c', 'has unexpected member "c"'),
      list('{"b": 1, "cd": 2}', 'maximum', '#/cd', 'must be <= 1, got 2'),
      list('{"a": 1}', 'required', '#', 'must have member "b"'),
      list('{"b": 1, "dc": 1}', 'additionalProperties', '#/dc', 'has unexpected member "dc"')),
       errors = list(ids = c(2, 3, 4, 5), keywords = c('additionalProperties', 'maximum', 'required', 'additionalProperties'), pointers = c('#/c', '#/cd', '#', '#/dc'))),
  list(name = 'enum strings',
       schema = '{"items": {"enum": ["1", 1, "", "a\\u0000b", "\\u00e9", null]}}',
       documents = list(
      list('["1", 1, "", "a\\u0000b", "\\u00e9", null, 1.0]', NA, NA, NA),
      list('["2"]', 'enum', '#/0', 'must be one of "1", 1, "", "a\\u0000b", "\u00e9", ... (6 values), got "2"'),
      list('[true]', 'enum', '#/0', 'must be one of "1", 1, "", "a\\u0000b", "\u00e9", ... (6 values), got true'),
      list('["a"]', 'enum', '#/0', 'must be one of "1", 1, "", "a\\u0000b", "\u00e9", ... (6 values), got "a"'),
      list('["a\\u0000c"]', 'enum', '#/0', 'must be one of "1", 1, "", "a\\u0000b", "\u00e9", ... (6 values), got "a\\u0000c"'),
      list('[2]', 'enum', '#/0', 'must be one of "1", 1, "", "a\\u0000b", "\u00e9", ... (6 values), got 2'),
      list('["\\u00e8"]', 'enum', '#/0', 'must be one of "1", 1, "", "a\\u0000b", "\u00e9", ... (6 values), got "\u00e8"')),
       errors = list(ids = c(2, 3, 4, 5, 6, 7), keywords = c('enum', 'enum', 'enum', 'enum', 'enum', 'enum'), pointers = c('#/0', '#/0', '#/0', '#/0', '#/0', '#/0'))),
  list(name = 'uniqueItems of scalars',
       schema = '{"properties": {"t": {"uniqueItems": true, "items": {"enum": ["a", "b", 1, 1.5]}}}}',
       documents = list(
      list('{"t": ["a", "b", 1, 1.5]}', NA, NA, NA),
      list('{"t": ["a", "b", "a"]}', 'uniqueItems', '#/t/2', 'repeats an earlier element (uniqueItems)'),
      list('{"t": [1, "b", 1.0]}', 'uniqueItems', '#/t/2', 'repeats an earlier element (uniqueItems)'),
      list('{"t": ["a", "c"]}', 'enum', '#/t/1', 'must be one of "a", "b", 1, 1.5, got "c"'),
      list('{"t": [1.5, 1.5]}', 'uniqueItems', '#/t/1', 'repeats an earlier element (uniqueItems)')),
       errors = list(ids = c(2, 3, 4, 5), keywords = c('uniqueItems', 'uniqueItems', 'enum', 'uniqueItems'), pointers = c('#/t/2', '#/t/2', '#/t/1', '#/t/1'))),
  list(name = 'uniqueItems of typed strings',
       schema = '{"uniqueItems": true, "items": {"type": "string", "maxLength": 2}}',
       documents = list(
      list('["ab", "ba", "a"]', NA, NA, NA),
      list('["ab", "ab"]', 'uniqueItems', '#/1', 'repeats an earlier element (uniqueItems)'),
      list('["ab", "abc", "ab"]', 'maxLength', '#/1', 'must have at most 2 characters, got 3'),
      list('["ab", 1]', 'type', '#/1', 'must be string, got integer')),
       errors = list(ids = c(2, 3, 3, 4), keywords = c('uniqueItems', 'maxLength', 'uniqueItems', 'type'), pointers = c('#/1', '#/1', '#/2', '#/1'))),
  list(name = 'const of a member',
       schema = '{"$schema": "http://json-schema.org/draft-07/schema#", "properties": {"v": {"const": 2}, "s": {"const": "x"}}}',
       documents = list(
      list('{"v": 2, "s": "x"}', NA, NA, NA),
      list('{"v": 2.0}', NA, NA, NA),
      list('{"v": "2"}', 'const', '#/v', 'must be 2, got "2"'),
      list('{"s": "y"}', 'const', '#/s', 'must be "x", got "y"'),
      list('{"v": 3, "s": "y"}', 'const', '#/v', 'must be 2, got 3'),
      list('{"v": [2]}', 'const', '#/v', 'must be 2')),
       errors = list(ids = c(3, 4, 5, 5, 6), keywords = c('const', 'const', 'const', 'const', 'const'), pointers = c('#/v', '#/s', '#/v', '#/s', '#/v'))),
  list(name = 'if then else on member scalars',
       schema = '{"$schema": "http://json-schema.org/draft-07/schema#", "if": {"properties": {"k": {"const": "w"}}}, "then": {"properties": {"n": {"type": "integer", "minimum": 5}}}, "else": {"properties": {"n": {"enum": [1, 2]}}}}',
       documents = list(
      list('{"k": "w", "n": 7}', NA, NA, NA),
      list('{"k": "w", "n": 3}', 'then', '#', 'matches "if" but not "then": minimum at #/then/properties/n: must be >= 5'),
      list('{"k": "r", "n": 2}', NA, NA, NA),
      list('{"k": "r", "n": 3}', 'else', '#', 'matches neither "if" nor "else": enum at #/else/properties/n: must be one of 1, 2'),
      list('{"n": 1, "k": "w"}', 'then', '#', 'matches "if" but not "then": minimum at #/then/properties/n: must be >= 5'),
      list('{"k": "w", "n": "7"}', 'then', '#', 'matches "if" but not "then": type at #/then/properties/n: must be integer')),
       errors = list(ids = c(2, 4, 5, 6), keywords = c('then', 'else', 'then', 'then'), pointers = c('#', '#', '#', '#'))),
  list(name = 'anyOf of member scalars',
       schema = '{"anyOf": [{"properties": {"a": {"type": "string", "pattern": "^x"}}}, {"properties": {"a": {"enum": [1, 2]}, "b": {"maximum": 3}}}]}',
       documents = list(
      list('{"a": "xy"}', NA, NA, NA),
      list('{"a": 2, "b": 1}', NA, NA, NA),
      list('{"a": "yy"}', 'anyOf', '#', 'all 2 branches fail; closest, branch 0: pattern at #/anyOf/0/properties/a: must match the pattern "^x"'),
      list('{"a": 3}', 'anyOf', '#', 'all 2 branches fail; closest, branch 1: enum at #/anyOf/1/properties/a: must be one of 1, 2'),
      list('{"a": 2, "b": 4}', 'anyOf', '#', 'all 2 branches fail; closest, branch 1: maximum at #/anyOf/1/properties/b: must be <= 3'),
      list('{"b": 1, "a": true}', 'anyOf', '#', 'all 2 branches fail; closest, branch 1: enum at #/anyOf/1/properties/a: must be one of 1, 2')),
       errors = list(ids = c(3, 4, 5, 6), keywords = c('anyOf', 'anyOf', 'anyOf', 'anyOf'), pointers = c('#', '#', '#', '#'))),
  list(name = 'required in order',
       schema = '{"required": ["c", "a"], "properties": {"a": {}, "b": {}, "c": {}}}',
       documents = list(
      list('{"a": 1, "c": 1}', NA, NA, NA),
      list('{"b": 1}', 'required', '#', 'must have member "a"'),
      list('{"a": 1}', 'required', '#', 'must have member "c"'),
      list('{"c": 1}', 'required', '#', 'must have member "a"')),
       errors = list(ids = c(2, 2, 3, 4), keywords = c('required', 'required', 'required', 'required'), pointers = c('#', '#', '#', '#'))),
  # Numbers the bounds judge as doubles, and those they leave to the exact checks.
  list(name = 'numbers against bounds',
       schema = '{"items": {"type": "number", "minimum": -1.5, "maximum": 100, "exclusiveMaximum": true}}',
       documents = list(
      list('[-1.5, 0, 99, 99.99999, -0.0, 1e2]', 'maximum', '#/5', 'must be < 100, got 1e+02'),
      list('[100]', 'maximum', '#/0', 'must be < 100, got 100'),
      list('[-2]', 'minimum', '#/0', 'must be >= -1.5, got -2'),
      list('[-1.5000001]', 'minimum', '#/0', 'must be >= -1.5, got -1.5000001'),
      list('[100.0]', 'maximum', '#/0', 'must be < 100, got 1e+02'),
      list('[9007199254740993]', 'maximum', '#/0', 'must be < 100, got 9007199254740993'),
      list('[-9223372036854775808]', 'minimum', '#/0', 'must be >= -1.5, got -9223372036854775808')),
       errors = list(ids = c(1, 2, 3, 4, 5, 6, 7), keywords = c('maximum', 'maximum', 'minimum', 'minimum', 'maximum', 'maximum', 'minimum'), pointers = c('#/5', '#/0', '#/0', '#/0', '#/0', '#/0', '#/0'))),
  list(name = 'integers against bounds',
       schema = '{"items": {"type": "integer", "minimum": 0, "maximum": 9007199254740993}}',
       documents = list(
      list('[0, 9007199254740992, 9007199254740993]', NA, NA, NA),
      list('[9007199254740994]', 'maximum', '#/0', 'must be <= 9007199254740993, got 9007199254740994'),
      list('[-1]', 'minimum', '#/0', 'must be >= 0, got -1'),
      list('[1.0]', 'type', '#/0', 'must be integer, got number'),
      list('[1.5]', 'type', '#/0', 'must be integer, got number'),
      list('[18446744073709551615]', 'maximum', '#/0', 'must be <= 9007199254740993, got 18446744073709551615')),
       errors = list(ids = c(2, 3, 4, 5, 6), keywords = c('maximum', 'minimum', 'type', 'type', 'maximum'), pointers = c('#/0', '#/0', '#/0', '#/0', '#/0'))),
  list(name = 'exclusive bounds',
       schema = '{"$schema": "http://json-schema.org/draft-06/schema#", "items": {"type": "integer", "exclusiveMinimum": 0, "exclusiveMaximum": 10.5}}',
       documents = list(
      list('[1, 10, 2.0]', NA, NA, NA),
      list('[0]', 'exclusiveMinimum', '#/0', 'must be > 0, got 0'),
      list('[11]', 'exclusiveMaximum', '#/0', 'must be < 10.5, got 11'),
      list('[10.5]', 'type', '#/0', 'must be integer, got number'),
      list('[-0.0]', 'exclusiveMinimum', '#/0', 'must be > 0, got -0'),
      list('[4294967296]', 'exclusiveMaximum', '#/0', 'must be < 10.5, got 4294967296')),
       errors = list(ids = c(2, 3, 4, 4, 5, 6), keywords = c('exclusiveMinimum', 'exclusiveMaximum', 'type', 'exclusiveMaximum', 'exclusiveMinimum', 'exclusiveMaximum'), pointers = c('#/0', '#/0', '#/0', '#/0', '#/0', '#/0'))),
  list(name = 'bounds beside multipleOf',
       schema = '{"items": {"minimum": 1, "multipleOf": 0.5}}',
       documents = list(
      list('[1, 1.5, 2]', NA, NA, NA),
      list('[1.25]', 'multipleOf', '#/0', 'must be a multiple of 0.5, got 1.25'),
      list('[0.5]', 'minimum', '#/0', 'must be >= 1, got 0.5')),
       errors = list(ids = c(2, 3), keywords = c('multipleOf', 'minimum'), pointers = c('#/0', '#/0'))),
  list(name = 'numbers of a nested evaluation',
       schema = '{"not": {"items": {"type": "number", "maximum": 3}}}',
       documents = list(
      list('[1, 2, 4]', NA, NA, NA),
      list('[1, 2, 3]', 'not', '#', 'must not match the schema of "not"'),
      list('[3.5, "a"]', NA, NA, NA)),
       errors = list(ids = c(2), keywords = c('not'), pointers = c('#'))),
  list(name = 'numbers under uniqueItems in a nested evaluation',
       schema = '{"allOf": [{"uniqueItems": true, "items": {"maximum": 1e300}}]}',
       documents = list(
      list('[1e300, -1e300, 1]', NA, NA, NA),
      list('[1, 1.0]', 'allOf', '#', 'branch 0 fails: uniqueItems at #/allOf/0: repeats an earlier element (uniqueItems)'),
      list('[1e301]', 'allOf', '#', 'branch 0 fails: maximum at #/allOf/0/items: must be <= 1e+300')),
       errors = list(ids = c(2, 3), keywords = c('uniqueItems', 'maximum'), pointers = c('#/1', '#/0')))
)

test_that("each document's first violation is the one it always was", {
  for (case in leaf_cases) {
    texts <- vapply(case$documents, function(d) d[[1]], "")
    res <- validate_json(texts, case$schema, threads = 1)
    for (i in seq_along(texts)) {
      want <- case$documents[[i]]
      info <- paste(case$name, texts[i])
      expect_identical(res$code[i], if (is.na(want[[2]])) 0L else 200L, info = info)
      expect_identical(res$keyword[i], as.character(want[[2]]), info = info)
      expect_identical(res$document_pointer[i], as.character(want[[3]]), info = info)
      expect_identical(res$detail[i], as.character(want[[4]]), info = info)
    }
  }
})

test_that("every error of the documents is listed, in order", {
  for (case in leaf_cases) {
    texts <- vapply(case$documents, function(d) d[[1]], "")
    e <- json_errors(texts, case$schema, threads = 1)
    expect_identical(as.integer(e$id), as.integer(case$errors$ids), info = case$name)
    expect_identical(e$keyword, case$errors$keywords, info = case$name)
    expect_identical(e$document_pointer, case$errors$pointers, info = case$name)
  }
})
