#!/usr/bin/env python3
"""Writes src/program/metaschema_texts.cpp from the meta-schemas beside this
script: each file as a raw string literal, keyed by its "$id" (or "id")
without the trailing '#'."""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "src", "program", "metaschema_texts.cpp")

files = sorted(f for f in os.listdir(HERE) if f.endswith(".json"))
entries = []
for name in files:
    text = open(os.path.join(HERE, name), encoding="utf-8").read()
    doc = json.loads(text)
    uri = doc.get("$id", doc.get("id")).rstrip("#")
    assert ")json\"" not in text
    entries.append((uri, name, text))

with open(OUT, "w", encoding="utf-8") as out:
    out.write("// Written by tools/metaschemas/embed.py from tools/metaschemas/*.json: the\n")
    out.write("// JSON Schema project's meta-schemas (see inst/COPYRIGHTS). Do not edit.\n")
    out.write('#include "metaschemas.h"\n\nnamespace tarnwick {\nnamespace program {\n\n')
    out.write("namespace {\n\nconst MetaSchemaText kTexts[] = {\n")
    for uri, name, text in entries:
        out.write('    // %s\n    {"%s", R"json(%s)json"},\n' % (name, uri, text))
    out.write("};\n\n}  // namespace\n\n")
    out.write("const MetaSchemaText* metaschema_texts(size_t* count) {\n")
    out.write("  *count = sizeof kTexts / sizeof kTexts[0];\n  return kTexts;\n}\n\n")
    out.write("}  // namespace program\n}  // namespace tarnwick\n")
