#!/usr/bin/env python3
"""Every error of a document: tarnwick's json_errors() against python3-jsonschema's
iter_errors(), on random draft-07 schemas with allOf, schema and list
dependencies, patternProperties, "$ref" to "definitions" and if/then/else,
without anyOf, oneOf, not and propertyNames (whose failures tarnwick reports
as one row of the keyword itself, where Python reports the errors inside).

For each document both sides give a multiset of (document pointer, keyword)
pairs, which must be equal: the errors inside allOf, a dependency's schema,
a pattern schema or a "$ref" are rows of their own on both sides, each once
(a member two patterns match gets both patterns' errors). Python reports
"additionalProperties", "additionalItems" and "uniqueItems" once, at the
object or array; tarnwick reports each member or element they refuse, at its
own pointer (an element past an "items" list as keyword "items"): those rows
are compared, once each, at the pointer of their object or array.

if/then/else: Python reports the errors inside the "then" or "else" branch,
tarnwick one row of keyword "then" or "else" (as for anyOf and oneOf). Those
rows are left out on both sides: tarnwick's rows of keyword "then" and
"else", and Python's errors whose schema path passes through "then" or
"else"; every other row of such a document is still compared.

    python3 differential/errors.py [--count N] [--seed S] [--lib .lib]
"""
import argparse
import collections
import json
import os
import random
import subprocess
import sys
import tempfile

import jsonschema
import jsonschema._utils
import jsonschema._validators

# jsonschema 4.x sorts the extra items of an additionalItems error for its
# message, which fails on items of mixed types; the message is not compared.
_extras_msg = jsonschema._utils.extras_msg


def _unsorted_extras_msg(extras):
    try:
        return _extras_msg(extras)
    except TypeError:
        return ", ".join(repr(e) for e in extras), "was" if len(extras) == 1 else "were"


jsonschema._utils.extras_msg = _unsorted_extras_msg
if hasattr(jsonschema._validators, "extras_msg"):
    jsonschema._validators.extras_msg = _unsorted_extras_msg

NAMES = ["a", "b", "c", "id", "x-y", "é"]
STRINGS = ["", "a", "abc", "hello world", "x@y", "ABC", "é"]
PATTERNS = ["^[a-z]+$", "@", "^a", "b$", "[0-9]"]


def rand_scalar(r):
    k = r.randrange(6)
    if k == 0:
        return None
    if k == 1:
        return r.choice([True, False])
    if k == 2:
        return r.randrange(-5, 20)
    if k == 3:
        return r.choice([0.5, 2.5, -1.5, 3.0])
    return r.choice(STRINGS)


def rand_schema(r, depth, refs=0):
    if refs and r.random() < 0.08:
        return {"$ref": "#/definitions/d%d" % r.randrange(refs)}
    s = {}
    kinds = r.sample(["type", "enum", "const", "number", "string", "object", "array"], r.randrange(1, 4))
    for k in kinds:
        if k == "type":
            t = r.sample(["null", "boolean", "integer", "number", "string", "object", "array"], r.randrange(1, 3))
            s["type"] = t[0] if len(t) == 1 else t
        elif k == "enum":
            s["enum"] = [r.choice([None, True, 1, 2, 3, "a", "abc", "red"]) for _ in range(r.randrange(1, 4))]
        elif k == "const" and r.random() < 0.3:
            s["const"] = r.choice([1, "a", None, True])
        elif k == "number":
            for key in r.sample(["minimum", "maximum", "exclusiveMinimum", "exclusiveMaximum", "multipleOf"],
                                r.randrange(1, 3)):
                s[key] = r.randrange(1, 4) if key == "multipleOf" else r.randrange(-2, 12)
        elif k == "string":
            for key in r.sample(["minLength", "maxLength", "pattern"], r.randrange(1, 3)):
                s[key] = r.choice(PATTERNS) if key == "pattern" else r.randrange(0, 5)
        elif k == "object":
            if depth > 0:
                s["properties"] = {n: rand_schema(r, depth - 1, refs) for n in r.sample(NAMES, r.randrange(0, 3))}
            if r.random() < 0.5:
                s["required"] = r.sample(NAMES, r.randrange(1, 3))
            if r.random() < 0.4:
                s["additionalProperties"] = False if r.random() < 0.6 or depth == 0 else rand_schema(r, depth - 1, refs)
            if r.random() < 0.3:
                s["minProperties" if r.random() < 0.5 else "maxProperties"] = r.randrange(0, 3)
            if r.random() < 0.2:
                a, b = r.sample(NAMES, 2)
                s["dependencies"] = {a: [b]}
            if depth > 0 and r.random() < 0.3:
                deps = s.setdefault("dependencies", {})
                for n in r.sample(NAMES, r.randrange(1, 3)):
                    deps.setdefault(n, rand_schema(r, depth - 1, refs))
            if depth > 0 and r.random() < 0.35:
                s["patternProperties"] = {p: rand_schema(r, depth - 1, refs)
                                          for p in r.sample(PATTERNS, r.randrange(1, 3))}
        elif k == "array":
            if depth > 0 and r.random() < 0.7:
                if r.random() < 0.6:
                    s["items"] = rand_schema(r, depth - 1, refs)
                else:
                    s["items"] = [rand_schema(r, depth - 1, refs) for _ in range(r.randrange(1, 3))]
                    if r.random() < 0.6:
                        s["additionalItems"] = False
            if r.random() < 0.3:
                s["uniqueItems"] = True
            if r.random() < 0.3:
                s["minItems" if r.random() < 0.5 else "maxItems"] = r.randrange(0, 3)
            if depth > 0 and r.random() < 0.2:
                s["contains"] = rand_schema(r, depth - 1)
    if depth > 0 and r.random() < 0.3:
        s["allOf"] = [rand_schema(r, depth - 1, refs) for _ in range(r.randrange(1, 4))]
    if depth > 0 and r.random() < 0.15:
        s["if"] = rand_schema(r, depth - 1, refs)
        if r.random() < 0.8:
            s["then"] = rand_schema(r, depth - 1, refs)
        if r.random() < 0.6:
            s["else"] = rand_schema(r, depth - 1, refs)
    return s


def rand_doc(r, depth):
    k = r.randrange(8)
    if depth <= 0 or k < 4:
        return rand_scalar(r)
    if k < 6:
        return {n: rand_doc(r, depth - 1) for n in r.sample(NAMES, r.randrange(0, 4))}
    return [rand_doc(r, depth - 1) for _ in range(r.randrange(0, 4))]


def escape(token):
    return str(token).replace("~", "~0").replace("/", "~1")


def pointer(path):
    # URI fragment form, as tarnwick writes it (percent-encoding of non-ASCII
    # and reserved characters undone on both sides by comparing decoded forms).
    return "#" + "".join("/" + escape(t) for t in path)


def in_conditional(error):
    # No property, pattern or definition here is named "then" or "else".
    return any(step in ("then", "else") for step in error.absolute_schema_path)


def python_pairs(schema, doc):
    v = jsonschema.Draft7Validator(schema)
    return collections.Counter((pointer(e.absolute_path), e.validator) for e in v.iter_errors(doc)
                               if not in_conditional(e))


def parent(ptr):
    return ptr[: ptr.rfind("/")] if "/" in ptr else ptr


def tarnwick_pairs(rows):
    out = collections.Counter()
    once = set()  # by schema: two schemas refusing the same member give two errors
    for ptr, keyword, at in rows:
        if keyword == "additionalProperties" or keyword == "uniqueItems":
            once.add((parent(ptr), keyword, at))
        elif keyword == "items":
            once.add((parent(ptr), "additionalItems", at))
        elif keyword not in ("then", "else"):
            out[(ptr, keyword)] += 1
    out.update((ptr, keyword) for ptr, keyword, _ in once)
    return out


R_SCRIPT = r"""
args <- commandArgs(TRUE)
.libPaths(c(args[3], .libPaths()))
suppressPackageStartupMessages(library(tarnwick))
cases <- jsonlite::fromJSON(args[1], simplifyVector = FALSE)
out <- lapply(cases, function(case) {
  schema <- tarnwick_schema(case$schema)
  e <- json_errors(unlist(case$docs), schema, threads = 2, max_errors = 1000)
  lapply(seq_along(case$docs), function(i) {
    rows <- e[e$id == i, ]
    list(pointer = as.list(utils::URLdecode_all(rows$document_pointer)), keyword = as.list(rows$keyword),
         schema = as.list(rows$schema_pointer))
  })
})
writeLines(jsonlite::toJSON(out, auto_unbox = TRUE, null = "null"), args[2])
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--count", type=int, default=500)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--lib", default=".lib")
    a = ap.parse_args()
    r = random.Random(a.seed)
    cases = []
    for _ in range(a.count):
        definitions = {"d%d" % i: rand_schema(r, 1) for i in range(2)}
        schema = dict(rand_schema(r, 2, len(definitions)), **{"$schema": "http://json-schema.org/draft-07/schema#"})
        schema["definitions"] = definitions
        docs = [rand_doc(r, 3) for _ in range(8)]
        cases.append({"schema": json.dumps(schema), "docs": [json.dumps(d, ensure_ascii=False) for d in docs]})
    with tempfile.TemporaryDirectory() as tmp:
        inp, outp, script = (os.path.join(tmp, n) for n in ("cases.json", "out.json", "run.R"))
        with open(inp, "w", encoding="utf-8") as f:
            json.dump(cases, f, ensure_ascii=False)
        with open(script, "w") as f:
            f.write(R_SCRIPT.replace("utils::URLdecode_all", "(function(x) vapply(x, utils::URLdecode, '', USE.NAMES = FALSE))"))
        subprocess.run(["Rscript", script, inp, outp, os.path.abspath(a.lib)], check=True)
        with open(outp, encoding="utf-8") as f:
            results = json.load(f)
    documents = disagreements = 0
    for case, result in zip(cases, results):
        schema = json.loads(case["schema"])
        for text, got in zip(case["docs"], result):
            documents += 1
            mine = tarnwick_pairs(zip(got["pointer"], got["keyword"], got["schema"]))
            theirs = python_pairs(schema, json.loads(text))
            if mine != theirs:
                disagreements += 1
                if disagreements <= 10:
                    print("schema:", case["schema"], "\ndocument:", text, "\ntarnwick only:", sorted((mine - theirs).elements()),
                          "\npython only:", sorted((theirs - mine).elements()), "\n")
    print(f"{documents} documents of {len(cases)} schemas, {disagreements} disagreements")
    return 1 if disagreements else 0


if __name__ == "__main__":
    sys.exit(main())
