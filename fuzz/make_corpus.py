#!/usr/bin/python3
"""Writes the seed corpus of the fuzz target into fuzz/corpus/.

Each seed is a schema text, one NUL byte, and a document text. Run it again
after adding a case here; the files it writes are committed.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

SEEDS = {
    # types and the basic keywords
    "type-string": ('{"type": "string"}', '"x"'),
    "type-list": ('{"type": ["integer", "null"]}', 'null'),
    "type-all": ('{"items": [{"type": "null"}, {"type": "boolean"}, {"type": "object"}, {"type": "array"},'
                 ' {"type": "number"}, {"type": "string"}, {"type": "integer"}]}',
                 '[null, true, {}, [], 1.5, "s", -3]'),
    "enum": ('{"enum": [1, "a", null, [1, {"b": 2}], {"a": "b"}, -0.0, 1.0]}', '{"a": "b"}'),
    "enum-objects": ('{"enum": [{}, {"a": [1, 2]}, {"a": "b", "c": null}]}', '{"c": null, "a": "b"}'),
    "numbers": ('{"minimum": -1.5, "maximum": 100, "exclusiveMinimum": true, "exclusiveMaximum": false,'
                ' "multipleOf": 0.5}', '99.5'),
    "numbers-int": ('{"type": "integer", "minimum": -9223372036854775808, "maximum": 18446744073709551615,'
                    ' "multipleOf": 3}', '18446744073709551613'),
    # exclusive limits met exactly, integer and double limits
    "numbers-bound-min": ('{"items": {"minimum": 1.5, "exclusiveMinimum": true}}', '[2, 1.5000000000000002, 1.5]'),
    "numbers-bound-max": ('{"items": {"maximum": 3, "exclusiveMaximum": true}}', '[2, 2.9999999999999996, 3]'),
    "numbers-big": ('{"maximum": 1e308, "multipleOf": 1e-5}', '[123456789012345678901234567890, 1e-400, -0]'),
    "strings": ('{"minLength": 2, "maxLength": 4, "pattern": "^[a-z]+$"}', '"ab\\u00e9"'),
    "string-escapes": ('{"pattern": "\\\\d{2,3}|\\\\s\\\\S\\\\w\\\\W\\\\.\\\\-\\\\/"}', '"\\"\\\\\\/\\b\\f\\n\\r\\t\\ud83d\\ude00 12"'),
    "arrays": ('{"minItems": 1, "maxItems": 3, "uniqueItems": true, "items": {"type": "number"}}', '[1, 2, 2.5]'),
    "arrays-unique-objects": ('{"uniqueItems": true}', '[{"a": "b"}, {"b": "a"}, [1], [1, 2], "x"]'),
    "tuple": ('{"items": [{"type": "string"}, {"type": "integer"}], "additionalItems": false}', '["a", 1]'),
    "tuple-additional": ('{"items": [{}], "additionalItems": {"type": "boolean"}}', '[1, true, false]'),
    # the new engine's mends (fuzz/mend_rules.h)
    "mend-empty-items": ('{"items": {"items": [], "additionalItems": false},'
                         ' "anyOf": [{"items": [], "additionalItems": {"type": "array"}}]}', '[[], [1]]'),
    "mend-pattern-holder": ('{"properties": {"a": {"patternProperties": {"^x": {"type": "null"}}}}}',
                            '{"a": {"y": 1, "xy": 1}}'),
    "objects": ('{"minProperties": 1, "maxProperties": 3, "required": ["a", "b"],'
                ' "properties": {"a": {"type": "integer"}, "b": {}}}', '{"a": 1, "b": null}'),
    "additional-false": ('{"properties": {"a": {}}, "additionalProperties": false}', '{"a": 1, "b": 2}'),
    "additional-schema": ('{"properties": {"a": {}}, "additionalProperties": {"type": "string"}}', '{"a": 1, "b": "x"}'),
    "pattern-properties": ('{"patternProperties": {"^x-": {"type": "string"}, "[0-9]+": {"minimum": 0}}}',
                           '{"x-a": "s", "n1": 5, "other": true}'),
    "pattern-and-additional": ('{"properties": {"x": {"type": "string"}}, "patternProperties": {"^a": {"type": "integer"}},'
                               ' "additionalProperties": false}', '{"x": "s", "ab": 5}'),
    "dependencies": ('{"dependencies": {"a": ["b", "c"], "d": {"required": ["e"]}}}', '{"a": 1, "b": 2, "c": 3, "d": 4, "e": 5}'),
    "combinators": ('{"allOf": [{"type": "object"}, {"minProperties": 1}], "anyOf": [{"required": ["a"]}, {"required": ["b"]}],'
                    ' "oneOf": [{"properties": {"a": {"type": "string"}}}, {"properties": {"a": {"type": "integer"}}}],'
                    ' "not": {"required": ["z"]}}', '{"a": 1}'),
    # drafts 06 and 07, chosen by the root "$schema"
    "d7-const": ('{"$schema": "http://json-schema.org/draft-07/schema#", "properties": {"kind": {"const": "order"},'
                 ' "obj": {"const": {"a": [1, 2.0]}}}}', '{"kind": "order", "obj": {"a": [1, 2]}}'),
    "d7-contains": ('{"$schema": "https://json-schema.org/draft-07/schema", "contains": {"type": "string"},'
                    ' "items": {"contains": {"minimum": 5}}}', '[[1, 7], ["x"], [6]]'),
    "d7-property-names": ('{"$schema": "http://json-schema.org/draft-07/schema", "propertyNames": {"pattern": "^[a-z]+$",'
                          ' "maxLength": 3}}', '{"ab": 1, "xyz": {"Q": 2}}'),
    "d7-if-then-else": ('{"$schema": "http://json-schema.org/draft-07/schema#", "if": {"type": "integer"},'
                        ' "then": {"exclusiveMinimum": 0}, "else": {"type": "string", "const": "x"}}', '-0.0'),
    "d7-booleans": ('{"$schema": "http://json-schema.org/draft-07/schema#", "properties": {"a": false, "b": true},'
                    ' "items": [true, false], "not": false, "dependencies": {"c": false},'
                    ' "definitions": {"f": false}, "additionalProperties": {"$ref": "#/definitions/f"}}',
                    '{"b": [1], "z": null}'),
    "d7-ids": ('{"$schema": "http://json-schema.org/draft-07/schema#", "$id": "http://example.com/root.json",'
               ' "properties": {"a": {"$ref": "#num"}, "b": {"$ref": "item.json"}, "c": {"$ref": "#/$defs/s"}},'
               ' "$defs": {"s": {"type": "string"}}, "definitions": {"n": {"$id": "#num", "type": "number"},'
               ' "i": {"$id": "item.json", "type": "integer", "exclusiveMaximum": 10}}}', '{"a": 1, "b": 2.0, "c": "s"}'),
    "d6-bounds": ('{"$schema": "http://json-schema.org/draft-06/schema#", "type": "integer", "exclusiveMinimum": -1,'
                  ' "exclusiveMaximum": 9007199254740993, "minItems": 2.0, "if": {"const": 3}, "then": false}', '3'),
    "d4-defs-ref": ('{"$ref": "#/$defs/a:b", "$defs": {"a:b": {"type": "string"}}}', '"x"'),
    "d7-loops": ('{"$schema": "http://json-schema.org/draft-07/schema#", "if": {"$ref": "#"}, "then": {"$ref": "#"},'
                 ' "contains": {"$ref": "#"}, "propertyNames": {"$ref": "#"}}', '[[{"a": [1]}]]'),
    "ref-definitions": ('{"definitions": {"pos": {"type": "integer", "minimum": 1}, "name": {"type": "string"}},'
                        ' "properties": {"n": {"$ref": "#/definitions/pos"}, "s": {"$ref": "#/definitions/name"}}}',
                        '{"n": 3, "s": "x"}'),
    "ref-tree": ('{"type": "object", "properties": {"value": {"type": "integer"},'
                 ' "children": {"type": "array", "items": {"$ref": "#"}}}}',
                 '{"value": 1, "children": [{"value": 2, "children": []}, {"value": 3, "children": [{"value": 4}]}]}'),
    "ref-list": ('{"definitions": {"node": {"properties": {"next": {"$ref": "#/definitions/node"}}}},'
                 ' "$ref": "#/definitions/node"}', '{"next": {"next": {"next": null}}}'),
    "ref-escaped": ('{"definitions": {"a/b": {"type": "string"}, "m~n": {"type": "integer"}, "sp ace": {}},'
                    ' "items": [{"$ref": "#/definitions/a~1b"}, {"$ref": "#/definitions/m~0n"}, {"$ref": "#/definitions/sp%20ace"}]}',
                    '["x", 1, null]'),
    "ref-into-items": ('{"items": [{"type": "string"}, {"$ref": "#/items/0"}]}', '["a", "b"]'),
    "ref-with-id": ('{"id": "http://example.com/root.json", "definitions": {"a": {"id": "#foo", "type": "null"}},'
                    ' "$ref": "#/definitions/a"}', 'null'),
    "nesting-schema": ('{"items": ' * 40 + '{"type": "integer"}' + '}' * 40, '[' * 40 + '1' + ']' * 40),
    "nesting-document": ('{}', '[' * 900 + ']' * 900),
    "nesting-objects": ('{"properties": {"a": {"properties": {"a": {"properties": {"a": {"type": "null"}}}}}}}',
                        '{"a": {"a": {"a": null}}}'),
    "regex-dialect": ('{"patternProperties": {"^(ab|cd)*e?$": {}, "[^\\\\x00-\\\\x1f]": {}, "a{1,3}b{2}c{0,}": {}},'
                      ' "pattern": "(x|y)+[0-9a-fA-F]"}', '{"abcde": 1, "aabb": 2}'),
    "member-names": ('{"properties": {"a/b": {"type": "string"}, "m~n": {}, "\\u00e9": {}, "": {}}}',
                     '{"a/b": 1, "": 2}'),
    "document-errors": ('{"type": "array"}', '[1, 2,'),
    "schema-error": ('{"type": "string",}', '"x"'),
    "empty-schema": ('{}', '{"anything": [1, "two", {"three": null}]}'),
    "self-validating": ('{"type": "object", "properties": {"type": {"enum": ["object"]}}}',
                        '{"type": "object", "properties": {"type": {"enum": ["object"]}}}'),
    # drafts 2019-09 and 2020-12 (not compared with the frozen engine, which
    # judged them by draft-04 rules; the sanitizers and the target's own
    # checks still hold)
    "d2020-prefix-items": ('{"$schema": "https://json-schema.org/draft/2020-12/schema",'
                           ' "prefixItems": [{"type": "integer"}, {"const": "y"}], "items": false}', '[1, "y", 3]'),
    "d2020-unevaluated-props": ('{"$schema": "https://json-schema.org/draft/2020-12/schema",'
                                ' "allOf": [{"properties": {"a": true}}], "anyOf": [{"properties": {"b": {}}}, {"required": ["c"]}],'
                                ' "unevaluatedProperties": false}', '{"a": 1, "b": 2, "d": 3}'),
    "d2020-unevaluated-items": ('{"$schema": "https://json-schema.org/draft/2020-12/schema",'
                                ' "prefixItems": [true], "contains": {"type": "string"}, "unevaluatedItems": {"type": "null"}}',
                                '[1, "s", null, 2]'),
    "d2020-dynamic-ref": ('{"$schema": "https://json-schema.org/draft/2020-12/schema", "$id": "https://x/root",'
                          ' "$dynamicAnchor": "node", "type": ["object", "integer"],'
                          ' "properties": {"kids": {"items": {"$dynamicRef": "#node"}}}}', '{"kids": [1, {"kids": ["x"]}]}'),
    "d2020-dependent": ('{"$schema": "https://json-schema.org/draft/2020-12/schema",'
                        ' "dependentRequired": {"a": ["b"]}, "dependentSchemas": {"b": {"maxProperties": 1}}}', '{"a": 1, "b": 2}'),
    "d2020-contains-counts": ('{"$schema": "https://json-schema.org/draft/2020-12/schema",'
                              ' "contains": {"const": 1}, "minContains": 2, "maxContains": 3}', '[1, 2, 1, 1, 1]'),
    "d2020-ref-beside": ('{"$schema": "https://json-schema.org/draft/2020-12/schema", "$defs": {"s": {"type": "string"}},'
                         ' "$ref": "#/$defs/s", "maxLength": 2, "$anchor": "top"}', '"abc"'),
    "d2019-recursive-ref": ('{"$schema": "https://json-schema.org/draft/2019-09/schema", "$recursiveAnchor": true,'
                            ' "type": ["array", "number"], "items": {"$recursiveRef": "#"}, "additionalItems": false}', '[1, [2, ["x"]]]'),
    "d2019-items-list": ('{"$schema": "https://json-schema.org/draft/2019-09/schema", "items": [{"type": "string"}],'
                         ' "additionalItems": {"type": "number"}, "unevaluatedItems": false}', '["a", 1, "b"]'),

}

# Inputs that once crashed, leaked, hung or misjudged (fuzz/FINDINGS.md); the
# fuzzer runs every seed first, so a fault that comes back stops it at once.
REGRESSIONS = {
    "regress-not-string": (b'{"not":""}', b'1'),
    "regress-not-duplicate": (b'{"not":true,"not":{"type":"string"}}', b'1'),
    "regress-map-not-object": (b'{"patternProperties":9,"dependencies":["a"]}', b'{"a":1}'),
    "regress-enum-data": (b'{"enum":[{"patternProperties":1}],"x-note":{"pattern":"a()"}}', b'1'),
    "regress-dependencies-empty": (b'{"dependencies":{}}', b'{"a":1}'),
    "regress-dependencies-not-string": (b'{"dependencies":{"a":[5]}}', b'{"a":1}'),
    "regress-ref-missing": (b'{"items":[{"$ref":"#/definitions/a~0b"}],"dependencies":{"a":{"$ref":"#/x"}}}', b'[{"a":1}]'),
    "regress-ref-root": (b'{"$ref":"#"}', b'1'),
    "regress-pointer-cut-utf8": (b'{"additionalProperties":{"type":"string"}}', b'{"a\xe9":1}'),
    "regress-length-cut-utf8": (b'{"maxLength":1}', b'"aaaa\xe9"'),
    "regress-hash-double": (b'{"enum":[1e20],"uniqueItems":true}', b'[1e300,-1e300]'),
    "regress-regex-empty-group": (b'{"patternProperties":{"a()":{}}}', b'{"a":1}'),
    "regress-regex-empty-loop": (b'{"pattern":"(a*)*"}', b'""'),
    "regress-regex-count": (b'{"pattern":"e{050522580"}', b'"e"'),
    "regress-fan-out": (b'{"anyOf":[{"items":{"$ref":"#"}},{"items":{"$ref":"#"}}]}', b'[' * 25 + b']' * 25),
    # A certain violation before broken JSON or a budget: early stopping.
    "early-allof-broken": (b'{"allOf":[{"items":{"type":"string"}}]}', b'["a",1,"b",}'),
    "early-anyof-broken": (b'{"anyOf":[{"items":{"type":"string"}},{"items":{"type":"boolean"}}]}', b'[true,"x",1'),
    "early-oneof-nested": (b'{"items":{"oneOf":[{"required":["a"]},{"properties":{"a":{"type":"null"}}}]}}', b'[{"a":1,"b":[1,2]}]'),
    "early-dependency-later": (b'{"dependencies":{"a":{"properties":{"b":{"type":"string"}}}}}', b'{"b":2,"c":[1],"a":1,]'),
    "early-pattern-broken": (b'{"patternProperties":{"^x":{"items":{"type":"string"}}}}', b'{"xa":["a",1,{'),
    "early-fan-out": (b'{"allOf":[{"items":{"type":"string"}}],"anyOf":[{"items":{"$ref":"#"}},{"items":{"$ref":"#"}}]}', b'[1,' + b'[' * 25 + b']' * 25 + b']'),
    "early-beside-items": (b'{"allOf":[{"items":{"type":"string"}}],"items":{"maximum":5},"minItems":3}', b'[1,9,'),
}


def main():
    out = os.path.join(HERE, "corpus")
    os.makedirs(out, exist_ok=True)
    for name, (schema, document) in sorted(SEEDS.items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(schema.encode("utf-8") + b"\0" + document.encode("utf-8"))
    for name, (schema, document) in sorted(REGRESSIONS.items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(schema + b"\0" + document)


if __name__ == "__main__":
    main()
