#!/usr/bin/env python3
"""Writes the data of the batch workload, deterministically (seeded):

  generate.py OUT_DIR [NDJSON_MB]

  props40.schema.json   an object schema of 40 properties
  props40.ndjson        100,000 documents of about 350 bytes, one per line (about 5% invalid)
  defs200.schema.json   a schema of 200 definitions that refer to one another
  defs200.ndjson        2,000 documents of about 2 KB (about 5% invalid)
  big.ndjson            NDJSON_MB (default 1000) MB of props40 documents, with blank lines
"""
import json
import os
import random
import sys

out = sys.argv[1]
big_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
os.makedirs(out, exist_ok=True)
rng = random.Random(9)

KINDS = ["string", "integer", "number", "boolean", "enum", "array", "object"]


def prop_schema(i):
    kind = KINDS[i % len(KINDS)]
    if kind == "string":
        return {"type": "string", "minLength": 1, "maxLength": 40}
    if kind == "integer":
        return {"type": "integer", "minimum": 0, "maximum": 1000000}
    if kind == "number":
        return {"type": "number", "minimum": -1e6, "maximum": 1e6}
    if kind == "boolean":
        return {"type": "boolean"}
    if kind == "enum":
        return {"enum": ["red", "green", "blue", "cyan"]}
    if kind == "array":
        return {"type": "array", "items": {"type": "integer"}, "maxItems": 8}
    return {"type": "object", "properties": {"x": {"type": "number"}, "y": {"type": "number"}},
            "required": ["x", "y"], "additionalProperties": False}


props40 = {"type": "object",
           "properties": {"p%d" % i: prop_schema(i) for i in range(40)},
           "required": ["p0", "p1", "p2"],
           "additionalProperties": False}


def prop_value(i, bad=False):
    kind = KINDS[i % len(KINDS)]
    if bad:
        return "not-a-%s" % kind if kind != "string" else 12
    if kind == "string":
        return "".join(rng.choice("abcdefghij") for _ in range(rng.randint(5, 20)))
    if kind == "integer":
        return rng.randint(0, 1000000)
    if kind == "number":
        return round(rng.uniform(-1e5, 1e5), 3)
    if kind == "boolean":
        return rng.random() < 0.5
    if kind == "enum":
        return rng.choice(["red", "green", "blue", "cyan"])
    if kind == "array":
        return [rng.randint(0, 99) for _ in range(rng.randint(0, 6))]
    return {"x": round(rng.uniform(0, 10), 2), "y": round(rng.uniform(0, 10), 2)}


def props40_doc():
    chosen = [0, 1, 2] + rng.sample(range(3, 40), 15)
    bad = rng.random() < 0.05
    bad_at = rng.choice(chosen) if bad else -1
    doc = {"p%d" % i: prop_value(i, i == bad_at) for i in sorted(chosen)}
    return json.dumps(doc, separators=(", ", ": "))


def defs200():
    definitions = {}
    for d in range(200):
        props = {"id": {"type": "integer", "minimum": 0},
                 "label": {"type": "string", "maxLength": 30},
                 "weight": {"type": "number"}}
        if d < 190:
            props["next"] = {"$ref": "#/definitions/d%d" % (d + 1 + d % 7)}
        props["kind"] = {"enum": ["a", "b", "c"]}
        definitions["d%d" % d] = {"type": "object", "properties": props, "required": ["id"]}
    return {"type": "object",
            "properties": {"root%d" % r: {"$ref": "#/definitions/d%d" % (r * 9)} for r in range(20)},
            "definitions": definitions}


def defs_value(d, depth, bad):
    v = {"id": rng.randint(0, 9999), "label": "n%d" % rng.randint(0, 99999),
         "weight": round(rng.uniform(0, 100), 2), "kind": rng.choice("abc")}
    if bad and depth == 2:
        v["id"] = -1
    if d < 190 and depth < 2:
        v["next"] = defs_value(d + 1 + d % 7, depth + 1, bad)
    return v


def defs200_doc():
    bad = rng.random() < 0.05
    doc = {}
    for r in range(10):
        doc["root%d" % r] = defs_value(r * 9, 0, bad and r == 9)
    return json.dumps(doc, separators=(", ", ": "))


def write(name, text):
    with open(os.path.join(out, name), "w") as f:
        f.write(text)


write("props40.schema.json", json.dumps(props40, indent=1))
small = [props40_doc() for _ in range(100000)]
write("props40.ndjson", "\n".join(small) + "\n")
write("defs200.schema.json", json.dumps(defs200(), indent=1))
write("defs200.ndjson", "\n".join(defs200_doc() for _ in range(2000)) + "\n")

# The big file cycles through the small documents, a blank line every 1000.
block = []
for i, line in enumerate(small):
    block.append(line)
    if i % 1000 == 999:
        block.append("")
block = ("\n".join(block) + "\n").encode()
target = big_mb * 1000000
with open(os.path.join(out, "big.ndjson"), "wb") as f:
    written = 0
    while written < target:
        f.write(block)
        written += len(block)
