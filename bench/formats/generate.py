#!/usr/bin/env python3
"""Writes the records of the formats benchmark: a JSON array of N records
(the records workload of bench/schemas/records.schema.json) with two more
string columns, "created" (a date-time) and "contact" (an e-mail address),
deterministically. Prints the number of JSON values the document holds and
the number of strings a format judges.

    generate.py N OUT"""
import json
import random
import sys

n, out = int(sys.argv[1]), sys.argv[2]
rng = random.Random(7)
first = ["Ada", "Grace", "Alan", "Edsger", "Barbara", "Donald", "Frances", "John"]
last = ["Lovelace", "Hopper", "Turing", "Dijkstra", "Liskov", "Knuth", "Allen", "Backus"]
values = 1
with open(out, "w") as f:
    f.write("[")
    for i in range(n):
        name = rng.choice(first) + " " + rng.choice(last)
        record = {
            "id": i,
            "name": name,
            "email": name.lower().replace(" ", ".") + "@example.org",
            "status": rng.choice(["active", "inactive", "pending"]),
            "score": round(rng.uniform(0, 100), 2),
            "ratio": round(rng.random() * 0.99, 3),
            "address": {"street": "%d Main St" % rng.randint(1, 999), "city": "Springfield",
                        "zip": "%05d" % rng.randint(0, 99999)},
            "tags": ["t%d" % k for k in range(rng.randint(0, 4))],
            "created": "20%02d-%02d-%02dT%02d:%02d:%02d.%03dZ" % (rng.randint(0, 25), rng.randint(1, 12),
                                                              rng.randint(1, 28), rng.randint(0, 23),
                                                              rng.randint(0, 59), rng.randint(0, 59),
                                                              rng.randint(0, 999)),
            "contact": "%s.%d@mail%d.example.com" % (rng.choice(last).lower(), i, rng.randint(1, 9)),
        }
        values += 1 + 10 + 3 + len(record["tags"])
        f.write(("," if i else "") + json.dumps(record, separators=(",", ":")))
    f.write("]")
print(values, 2 * n)
