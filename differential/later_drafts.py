#!/usr/bin/env python3
"""Differential test of draft 2020-12: random schemas built from
the keywords whose verdict depends on what other keywords evaluated
(unevaluatedProperties, unevaluatedItems through allOf, anyOf, oneOf, not,
if/then/else, dependentSchemas, $ref beside other keywords, prefixItems,
items, contains with minContains/maxContains) and from $dynamicRef and
$dynamicAnchor across schema resources, each judged by the package's engine
(the driver of run.sh) and by python3-jsonschema's Draft202012Validator.
Prints the disagreements, the first --show of them in full, and exits 1 when
there is one. Schemas python3-jsonschema cannot judge (references that loop
without going into the document, which it follows without end; a
"$dynamicRef" that names no anchor, which it raises) are left out and
counted.

Draft 2019-09 is not judged this way: python3-jsonschema's draft 2019-09
reads unevaluatedItems and unevaluatedProperties otherwise than that draft
says (it counts the elements "contains" accepted and every element under an
"items" list, and counts neither what "additionalProperties" nor what a
nested unevaluatedProperties evaluated). The suite's draft2019-09 cases hold
those keywords instead (tests/testthat/test-drafts.R).

  later_drafts.py --driver PATH [--count N] [--seed S] [--show N]
"""
import argparse
import json
import random
import subprocess
import sys

from jsonschema import Draft202012Validator

KEYS = ["a", "b", "c", "x1"]
NAMES = ["n", "m"]


class Generator:
    def __init__(self, rng, draft):
        self.rng = rng
        self.draft = draft

    def chance(self, p):
        return self.rng.random() < p

    def leaf(self):
        return self.rng.choice([{}, {"type": "integer"}, {"type": "string"}, {"minimum": 2}, False, True,
                                {"const": 1}])

    def unevaluated(self):
        return self.rng.choice([False, {"type": "integer"}, True])

    def in_place(self, s, depth, make):
        for keyword in ["allOf", "anyOf", "oneOf"]:
            if self.chance(0.25):
                s[keyword] = [make(depth - 1) for _ in range(self.rng.randint(1, 2))]
        if self.chance(0.15):
            s["not"] = make(depth - 1)
        if self.chance(0.2):
            s["if"] = make(depth - 1)
            if self.chance(0.7):
                s["then"] = make(depth - 1)
            if self.chance(0.5):
                s["else"] = make(depth - 1)

    def object_schema(self, depth):
        s = {}
        if self.chance(0.5):
            s["properties"] = {k: self.leaf() for k in self.rng.sample(KEYS, self.rng.randint(1, 2))}
        if self.chance(0.2):
            s["patternProperties"] = {"^x": self.leaf()}
        if self.draft == 2020 and self.chance(0.1):
            s["additionalProperties"] = self.leaf()
        if depth > 0:
            self.in_place(s, depth, self.object_schema)
            if self.chance(0.15):
                s["dependentSchemas"] = {self.rng.choice(KEYS): self.object_schema(depth - 1)}
            if self.chance(0.15):
                s["$ref"] = "#/$defs/d"
        if self.chance(0.4):
            s["unevaluatedProperties"] = self.unevaluated()
        if self.chance(0.1):
            s["required"] = [self.rng.choice(KEYS)]
        return s

    def array_schema(self, depth):
        s = {}
        if self.draft == 2020:
            if self.chance(0.5):
                s["prefixItems"] = [self.leaf() for _ in range(self.rng.randint(1, 2))]
            if self.chance(0.2):
                s["items"] = self.leaf()
            if self.chance(0.3):
                s["contains"] = self.rng.choice([{"type": "string"}, {"const": 1}, True])
                if self.chance(0.3):
                    s["minContains"] = self.rng.randint(0, 2)
                if self.chance(0.3):
                    s["maxContains"] = self.rng.randint(1, 2)
        elif self.chance(0.3):
            s["items"] = self.leaf()
        if depth > 0:
            self.in_place(s, depth, self.array_schema)
            if self.chance(0.15):
                s["$ref"] = "#/$defs/e"
        if self.chance(0.4):
            s["unevaluatedItems"] = self.unevaluated()
        return s

    def value(self, depth=0):
        c = self.rng.random()
        if depth < 2 and c < 0.25:
            return [self.value(depth + 1) for _ in range(self.rng.randint(0, 3))]
        if depth < 2 and c < 0.4:
            return {"p": self.value(depth + 1)}
        return self.rng.choice([1, 2, "s", None, 3.5, True])

    def object_document(self):
        return {k: self.value(1) for k in self.rng.sample(KEYS, self.rng.randint(0, 4))}

    def array_document(self):
        return [self.value(1) for _ in range(self.rng.randint(0, 4))]

    def dynamic_schema(self):
        """Resources r0..r3 refer to each other; "$dynamicRef"s in them look for
        the anchors "n" and "m", each resource binding at most one of them itself
        and one other in its "$defs"."""
        resources = {}
        for k in range(4):
            r = {"$id": "r%d" % k}
            if self.chance(0.6):
                r["$dynamicAnchor"] = self.rng.choice(NAMES)
                r.update(self.rng.choice([{}, {"type": "integer"}, {"type": "array"}, {"maxItems": 1}]))
            if self.chance(0.6):
                r["items"] = {"$dynamicRef": "#" + self.rng.choice(NAMES)}
            if self.chance(0.4):
                r["properties"] = {"p": {"$dynamicRef": "#" + self.rng.choice(NAMES)}}
            if self.chance(0.5):
                r["allOf"] = [{"$ref": "r%d" % self.rng.randrange(4)}]
            if self.chance(0.3):
                r["$ref"] = "r%d" % self.rng.randrange(4)
            if self.chance(0.5):
                other = [n for n in NAMES if n != r.get("$dynamicAnchor")]
                r["$defs"] = {"x": {"$dynamicAnchor": self.rng.choice(other)}}
            resources["r%d" % k] = r
        root = {"$id": "http://x.org/root"}
        if self.chance(0.5):
            root["$dynamicAnchor"] = self.rng.choice(NAMES)
            root.update(self.rng.choice([{}, {"type": "array"}, {"minimum": 2}]))
        root["$ref"] = "r%d" % self.rng.randrange(4)
        if self.chance(0.3):
            root["allOf"] = [{"$ref": "r%d" % self.rng.randrange(4)}]
        root["$defs"] = resources
        return root

    def case(self):
        """A schema and the documents to judge against it."""
        kind = self.rng.random()
        if self.draft == 2020 and kind < 0.3:
            schema = self.dynamic_schema()
            documents = [self.value() for _ in range(5)]
        elif kind < 0.65:
            schema = self.object_schema(2)
            schema["$defs"] = {"d": self.object_schema(1)}
            schema["$defs"]["d"].pop("$ref", None)
            documents = [self.object_document() for _ in range(5)]
        else:
            schema = self.array_schema(2)
            schema["$defs"] = {"e": self.array_schema(1)}
            schema["$defs"]["e"].pop("$ref", None)
            documents = [self.array_document() for _ in range(5)]
        uri = "https://json-schema.org/draft/%s/schema" % ("2020-12" if self.draft == 2020 else "2019-09")
        return dict([("$schema", uri)] + list(schema.items())), documents


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--driver", required=True)
    ap.add_argument("--count", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--show", type=int, default=5)
    args = ap.parse_args()
    generator = Generator(random.Random(args.seed), 2020)
    validator = Draft202012Validator
    cases = []
    skipped = 0
    for _ in range(args.count):
        schema, documents = generator.case()
        try:
            verdicts = [validator(schema).is_valid(document) for document in documents]
        except Exception:  # what it cannot judge (see above)
            skipped += 1
            continue
        for document, valid in zip(documents, verdicts):
            cases.append((json.dumps(schema), json.dumps(document), valid))
    lines = "".join(json.dumps([s, d]) + "\n" for s, d, _ in cases)
    run = subprocess.run([args.driver], input=lines, capture_output=True, text=True, check=True)
    verdicts = run.stdout.splitlines()
    wrong = []
    for (schema, document, valid), verdict in zip(cases, verdicts):
        code = verdict.split("\t", 1)[0]
        if code not in ("0", "200") or (code == "0") != valid:
            wrong.append((schema, document, valid, verdict))
    print("draft 2020-12: %d cases, %d disagreements with python3-jsonschema (%d schemas it could not judge)" %
          (len(cases), len(wrong), skipped))
    for schema, document, valid, verdict in wrong[:args.show]:
        print("  schema:   %s\n  document: %s\n  jsonschema: %s\n  engine:     %s" %
              (schema, document, "valid" if valid else "invalid", verdict))
    return 1 if wrong or len(verdicts) != len(cases) else 0


if __name__ == "__main__":
    sys.exit(main())
