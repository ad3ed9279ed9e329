#!/usr/bin/env python3
"""Gathers the "pattern" values and "patternProperties" names of the JSON
Schemas shipped in npm package tarballs (npm pack) into corpus.json.

  python3 gather.py OUT.json PACKAGE.tgz...

Every distinct pattern is kept once, with the package (name@version) and the
file of its first occurrence (tarballs in name order). Files that are not
JSON are skipped, and so are patterns holding a lone surrogate."""
import json
import sys
import tarfile


def walk(node, found):
    if isinstance(node, dict):
        p = node.get("pattern")
        if isinstance(p, str):
            found.append(p)
        pp = node.get("patternProperties")
        if isinstance(pp, dict):
            found.extend(pp.keys())
        for v in node.values():
            walk(v, found)
    elif isinstance(node, list):
        for v in node:
            walk(v, found)


def main():
    out, tarballs = sys.argv[1], sys.argv[2:]
    corpus, seen = [], set()
    for tgz in sorted(tarballs):
        with tarfile.open(tgz) as tar:
            manifest = json.load(tar.extractfile("package/package.json"))
            source = "%s@%s" % (manifest["name"], manifest["version"])
            for member in sorted(tar.getmembers(), key=lambda m: m.name):
                if not member.isfile() or not member.name.endswith(".json"):
                    continue
                try:
                    tree = json.loads(tar.extractfile(member).read().decode("utf-8"))
                except (ValueError, UnicodeDecodeError):
                    continue
                found = []
                walk(tree, found)
                for p in found:
                    # A lone surrogate cannot be written in UTF-8: rapidjson
                    # refuses such a schema before any pattern is compiled.
                    if p in seen or any(0xD800 <= ord(c) <= 0xDFFF for c in p):
                        continue
                    seen.add(p)
                    corpus.append({"pattern": p, "package": source, "file": member.name[len("package/"):]})
    with open(out, "w") as f:
        json.dump(corpus, f, indent=1, ensure_ascii=False)
        f.write("\n")
    print("%d patterns from %d packages" % (len(corpus), len({c["package"] for c in corpus})))


if __name__ == "__main__":
    main()
