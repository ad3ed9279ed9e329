#!/usr/bin/env python3
"""The data of bench/later_drafts.sh, deterministically (seeded):

  generate.py OUT_FILE MB

writes an array of customer records valid under unevaluated.schema.json, of
about MB megabytes, one record a line, and OUT_FILE.values, the number of
values in it (each object, array, string, number, boolean and null; member
names are not values).
"""
import json
import random
import sys

out, mb = sys.argv[1], int(sys.argv[2])
rng = random.Random(2020)
FIRST = ["Ada", "Alan", "Grace", "Edsger", "Barbara", "Donald", "Frances", "Ken", "Radia", "John"]
LAST = ["Lovelace", "Turing", "Hopper", "Dijkstra", "Liskov", "Knuth", "Allen", "Thompson", "Perlman", "Backus"]
STATUS = ["active", "inactive", "pending", "banned"]
TAGS = ["gift", "express", "fragile", "bulk", "promo", "repeat", "vip", "b2b", "eco", "intl"]


def record(i):
    r = {"id": i + 1, "created": "20%02d-%02d-%02d" % (rng.randrange(25), rng.randint(1, 12), rng.randint(1, 28)),
         "name": "%s %s" % (rng.choice(FIRST), rng.choice(LAST))}
    if rng.random() < 0.3:
        r["nickname"] = rng.choice(FIRST).lower()
    contact = rng.random()
    if contact < 0.7:
        r["email"] = "%s.%d@mail.%s" % (rng.choice(LAST).lower(), rng.randrange(100), rng.choice(["com", "org", "net"]))
    if contact >= 0.4:
        r["phone"] = "+%d %03d %04d" % (rng.randint(1, 999), rng.randrange(1000), rng.randrange(10000))
    r["status"] = rng.choice(STATUS)
    r["score"] = round(rng.uniform(0, 100), 2)
    r["tags"] = rng.sample(TAGS, rng.randint(0, 3))
    if rng.random() < 0.2:
        r["x-source"] = rng.choice(["web", "store", "import"])
    return r


def values(v):
    if isinstance(v, dict):
        return 1 + sum(values(x) for x in v.values())
    if isinstance(v, list):
        return 1 + sum(values(x) for x in v)
    return 1


size, count, n = 2, 1, 0
with open(out, "w") as f:
    f.write("[\n")
    while size < mb * 1000000:
        text = json.dumps(record(n), separators=(",", ":"))
        if n:
            f.write(",\n")
            size += 2
        f.write(text)
        size += len(text)
        count += values(json.loads(text))
        n += 1
    f.write("\n]\n")
with open(out + ".values", "w") as f:
    f.write("%d\n" % count)
