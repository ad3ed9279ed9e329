#!/usr/bin/env python3
"""Differential test of drafts 2019-09 and 2020-12: random schemas built from
the keywords whose verdict depends on what other keywords evaluated
(unevaluatedProperties, unevaluatedItems through allOf, anyOf, oneOf, not,
if/then/else, dependentSchemas, $ref beside other keywords, additionalProperties,
prefixItems and items (2020-12), items lists and additionalItems (2019-09),
contains with minContains/maxContains) and from $dynamicRef/$dynamicAnchor
(2020-12) or $recursiveRef/$recursiveAnchor (2019-09) across schema resources,
each judged by the package's engine (the driver of run.sh), by
python3-jsonschema (Draft202012Validator, Draft201909Validator) and by ajv
(its classes ajv/dist/2020 and ajv/dist/2019, through ajv_judge.js, when
--ajv is given).

A fault is a case where both judges give a verdict and agree against the
engine (or, without --ajv, where python3-jsonschema is against it); the first
--show of them are printed in full, and the run exits 1 when there is one.
Cases where one judge alone disagrees, or the only judge that could judge the
case, are counted, and those not explained by a judge's known deviation
(below) are shown too. A schema
python3-jsonschema cannot judge (references that loop without going into the
document, which it follows without end; a "$dynamicRef" that names no anchor,
which it raises) or that ajv refuses leaves that judge out of the case's
verdict; without any judge the case is not counted.

Known deviations of the judges under draft 2019-09, where the engine follows
the draft (README, "Drafts 2019-09 and 2020-12"):
  - "contains": both python3-jsonschema and ajv count the elements "contains"
    accepted as evaluated for unevaluatedItems. That is 2020-12's rule; in
    2019-09 only items, additionalItems and unevaluatedItems evaluate elements.
    Since both judges read it so, such a case is a fault only when the schema
    holds no "contains" beside an "unevaluatedItems" (see explained()).
  - python3-jsonschema reads an "additionalProperties" or
    "unevaluatedProperties" schema object as if its member names were property
    names: it counts the members of the instance named like the keywords of
    that schema ("type", "minimum", ...) as evaluated, and not the members the
    keyword did evaluate. Its Draft202012Validator does not do this, so a
    case python alone decides against the engine is re-judged by it when the
    schema holds no keyword that means something else in 2020-12
    (reread_2020).
  - python3-jsonschema raises (TypeError) on a boolean "items" where
    unevaluatedItems is judged: such a case has ajv as its only judge.
These hold for jsonschema 4.26. Its 4.10 (Debian 12's python3-jsonschema)
reads 2020-12's unevaluatedProperties with the same misreading and in 2019-09
counts every element as evaluated under an "items" list, which is why run.sh
takes a newer jsonschema for these drafts.

  later_drafts.py --driver PATH [--draft 2019|2020] [--count N] [--seed S]
                  [--show N] [--ajv ajv_judge.js --node-modules DIR]
"""
import argparse
import json
import os
import random
import subprocess
import sys

from jsonschema import Draft201909Validator, Draft202012Validator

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
        if self.chance(0.1):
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
        else:
            if self.chance(0.3):
                s["items"] = self.leaf()
            elif self.chance(0.4):
                s["items"] = [self.leaf() for _ in range(self.rng.randint(1, 2))]
                if self.chance(0.5):
                    s["additionalItems"] = self.leaf()
            if self.chance(0.2):
                s["contains"] = self.rng.choice([{"type": "string"}, {"const": 1}, True])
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

    def recursive_schema(self):
        """Resources r0..r3 refer to each other; "$recursiveRef"s in them go to
        the outermost of the unbroken run of resources with "$recursiveAnchor":
        true on the way to them."""
        resources = {}
        for k in range(4):
            r = {"$id": "r%d" % k}
            if self.chance(0.6):
                r["$recursiveAnchor"] = self.chance(0.8)
            r.update(self.rng.choice([{}, {"type": "integer"}, {"type": "array"}, {"maxItems": 1}]))
            if self.chance(0.6):
                r["items"] = {"$recursiveRef": "#"}
            if self.chance(0.4):
                r["properties"] = {"p": {"$recursiveRef": "#"}}
            if self.chance(0.5):
                r["allOf"] = [{"$ref": "r%d" % self.rng.randrange(4)}]
            if self.chance(0.3):
                r["$ref"] = "r%d" % self.rng.randrange(4)
            resources["r%d" % k] = r
        root = {"$id": "http://x.org/root"}
        if self.chance(0.5):
            root["$recursiveAnchor"] = True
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
        elif self.draft == 2019 and kind < 0.3:
            schema = self.recursive_schema()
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


def walk(schema):
    """Every schema object in a schema, its sub-schemas included."""
    if isinstance(schema, dict):
        yield schema
        for value in schema.values():
            yield from walk(value)
    elif isinstance(schema, list):
        for value in schema:
            yield from walk(value)


def explained(draft, schema):
    """The judges' known deviations (see above) that could decide this
    schema's verdicts: a set holding "contains" (both judges) and/or
    "python-properties" (python3-jsonschema alone)."""
    if draft != 2019:
        return set()
    found = set()
    objects = list(walk(schema))
    if any("contains" in o for o in objects) and any("unevaluatedItems" in o for o in objects):
        found.add("contains")
    if any("unevaluatedProperties" in o for o in objects) and any(
            isinstance(o.get(k), dict) for o in objects for k in ("additionalProperties", "unevaluatedProperties")):
        found.add("python-properties")
    return found


DIFFERING_2019 = ("contains", "additionalItems", "$recursiveRef", "$recursiveAnchor")


def reread_2020(schema, document):
    """python3-jsonschema's Draft202012Validator on a 2019-09 schema none of
    whose keywords mean something else in 2020-12, which shows whether its
    Draft201909Validator's verdict comes from its reading of property schemas:
    None where that cannot be told."""
    objects = list(walk(schema))
    if any(k in o for o in objects for k in DIFFERING_2019) or any(isinstance(o.get("items"), list)
                                                                    for o in objects):
        return None
    schema = dict(schema, **{"$schema": "https://json-schema.org/draft/2020-12/schema"})
    try:
        return Draft202012Validator(schema).is_valid(json.loads(document))
    except Exception:
        return None


def python_verdicts(validator, schema, documents):
    try:
        check = validator(schema)
        return [check.is_valid(document) for document in documents]
    except Exception:  # what it cannot judge (see above)
        return [None] * len(documents)


def ajv_verdicts(args, lines):
    if not args.ajv:
        return None
    env = dict(os.environ, DIFF_DRAFT=str(args.draft), DIFF_NODE_MODULES=args.node_modules or "")
    run = subprocess.run(["node", args.ajv], input=lines, capture_output=True, text=True, check=True, env=env)
    return [{"valid": True, "invalid": False}.get(v) for v in run.stdout.splitlines()]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--driver", required=True)
    ap.add_argument("--draft", type=int, choices=[2019, 2020], default=2020)
    ap.add_argument("--count", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--show", type=int, default=5)
    ap.add_argument("--ajv", help="ajv_judge.js, to judge with ajv as well")
    ap.add_argument("--node-modules", help="where ajv is installed")
    args = ap.parse_args()
    name = "2020-12" if args.draft == 2020 else "2019-09"
    generator = Generator(random.Random(args.seed), args.draft)
    validator = Draft202012Validator if args.draft == 2020 else Draft201909Validator
    cases = []
    for _ in range(args.count):
        schema, documents = generator.case()
        for document, valid in zip(documents, python_verdicts(validator, schema, documents)):
            cases.append((schema, json.dumps(schema), json.dumps(document), valid))
    lines = "".join(json.dumps([s, d]) + "\n" for _, s, d, _ in cases)
    run = subprocess.run([args.driver], input=lines, capture_output=True, text=True, check=True)
    engine = run.stdout.splitlines()
    ajv = ajv_verdicts(args, lines)
    if len(engine) != len(cases) or (ajv is not None and len(ajv) != len(cases)):
        print("draft %s: a judge or the engine gave fewer verdicts than cases" % name)
        return 1
    faults, alone, counts = [], {"python": [], "ajv": [], "only": []}, {}
    judged = 0

    def count(what):
        counts[what] = counts.get(what, 0) + 1

    for i, (schema, schema_text, document, py) in enumerate(cases):
        aj = ajv[i] if ajv is not None else None
        code = engine[i].split("\t", 1)[0]
        if code not in ("0", "200"):
            faults.append((schema_text, document, py, aj, engine[i]))
            continue
        ours = code == "0"
        if py is None and aj is None:
            count("no judge")
            continue
        judged += 1
        if py is None:
            count("python could not judge")
        if ajv is not None and aj is None:
            count("ajv could not judge")
        against = [j for j, v in (("python", py), ("ajv", aj)) if v is not None and v != ours]
        deviations = explained(args.draft, schema)
        if ajv is None and against and not deviations:
            faults.append((schema_text, document, py, aj, engine[i]))
        elif len(against) == 2:
            if "contains" in deviations:
                count("both against, explained by contains in 2019-09")
            else:
                faults.append((schema_text, document, py, aj, engine[i]))
        elif against and ajv is not None and (py is None or aj is None):
            count("the only judge, against")
            alone["only"].append((schema_text, document, py, aj, engine[i]))
        elif against == ["python"] and deviations:
            reread = reread_2020(schema, document)
            if reread is None:
                count("python alone, explained by a known deviation")
            elif reread == ours:
                count("python alone, its 2020-12 validator agrees with the engine")
            else:
                count("python alone")
                alone["python"].append((schema_text, document, py, aj, engine[i]))
        elif against == ["ajv"] and "contains" in deviations:
            count("ajv alone, explained by contains in 2019-09")
        elif against:
            count("%s alone" % against[0])
            alone[against[0]].append((schema_text, document, py, aj, engine[i]))
    judges = "python3-jsonschema" + (" and ajv" if ajv is not None else "")
    print("draft %s: %d cases judged by %s, %d faults (both judges against the engine)" %
          (name, judged, judges, len(faults)))
    for what in sorted(counts):
        print("  %-62s %d" % (what, counts[what]))

    def show(title, rows):
        for schema, document, py, aj, verdict in rows[:args.show]:
            print("  %s\n  schema:   %s\n  document: %s\n  jsonschema: %s  ajv: %s\n  engine:     %s" %
                  (title, schema, document, py, aj, verdict))

    show("FAULT", faults)
    show("python alone", alone["python"])
    show("ajv alone", alone["ajv"])
    show("the only judge", alone["only"])
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
