#!/usr/bin/python3
"""Writes the inputs of every finding in fuzz/FINDINGS.md as fuzz inputs
(schema, one NUL byte, document) into .build/fuzz/regressions/, so that a run
can replay them beside the seeds:

    python3 fuzz/regressions.py && .build/fuzz/fuzz_engine .build/fuzz/regressions/*

An entry's backticked schemas and documents are paired in order when both
lists are as long, otherwise every schema meets every document; `\\xNN`
stands for one raw byte. The inputs FINDINGS.md only describes (chains of a
thousand references, deep arrays) are generated here.
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", ".build", "fuzz", "regressions")


def raw(text):
    return re.sub(rb"\\x([0-9a-fA-F]{2})", lambda m: bytes([int(m.group(1), 16)]), text.encode())


def from_findings():
    pairs, schemas = [], None
    with open(os.path.join(HERE, "FINDINGS.md")) as f:
        for line in f:
            if line.startswith("- schema:"):
                schemas = re.findall(r"`([^`]*)`", line)
            elif line.startswith("- document:") and schemas:
                documents = re.findall(r"`([^`]*)`", line) or ["1"]
                if len(documents) == len(schemas):
                    pairs += zip(schemas, documents)
                else:
                    pairs += [(s, d) for s in schemas for d in documents]
                schemas = None
    return [(raw(s), raw(d)) for s, d in pairs]


def generated():
    chain = ",".join('"d%d":{"$ref":"#/definitions/d%d"}' % (i, i + 1) for i in range(1000))
    nots = ",".join('"d%d":{"not":{"$ref":"#/definitions/d%d"}}' % (i, i + 1) for i in range(3000))
    props = ",".join('"p%d":{"type":"integer"}' % i for i in range(2000))
    deep = "[" * 999 + "]" * 999
    return [
        ('{"anyOf": [{"items": {"$ref": "#"}}, {"items": {"$ref": "#"}}]}', "[" * 25 + "]" * 25),
        ('{"definitions":{%s,"d1000":{"type":"string"}},"$ref":"#/definitions/d0"}' % chain, "1"),
        ('{"definitions":{%s,"d3000":{"type":"string"}},"$ref":"#/definitions/d0"}' % nots, "1"),
        ('{"properties":{%s},"required":["p1","p7"]}' % props, '{"p1":1,"p7":"x"}'),
        ('{"items":{"allOf":[{"$ref":"#"}]}}', deep),
        ('{"items":{"anyOf":[{"$ref":"#"},{"type":"string"}]}}', deep),
    ]


def main():
    os.makedirs(OUT, exist_ok=True)
    cases = from_findings() + [(s.encode(), d.encode()) for s, d in generated()]
    for i, (schema, document) in enumerate(cases):
        with open(os.path.join(OUT, "regression-%03d" % i), "wb") as f:
            f.write(schema + b"\0" + document)
    print("%d inputs in %s" % (len(cases), os.path.normpath(OUT)))


main()
