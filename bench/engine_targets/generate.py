#!/usr/bin/env python3
"""The data of bench/engine_targets.sh, deterministically (seeded):

  generate.py OUT_DIR BIG_MB SMALL_MB TEXTS

  tagged.schema.json, tagged-BIG.json, tagged-SMALL.json
      an array of order records (13 properties: 5 patterns, 4 enums and an
      array of enum tags), draft 07, of about BIG_MB and SMALL_MB MB
  numbers.schema.json, numbers-BIG.json, numbers-SMALL.json
      an array of integers and doubles under one numeric item schema (as
      bench/events.sh makes them)
  small-a.schema.json, small-a.ndjson
      draft 04, 10 properties with a pattern and an enum; TEXTS documents of
      about 200 bytes, one per line, all valid
  small-b.schema.json, small-b.ndjson
      draft 07 with definitions and $ref, const, if/then/else and six
      patterns; TEXTS // 10 documents of about 400 bytes, all valid
  patterns1000.schema.json
      1,000 distinct patterns, one per property (as bench/pattern_speed.sh
      makes it, from differential/patterns/corpus.json)
"""
import json
import os
import random
import sys

out, big_mb, small_mb, texts = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
os.makedirs(out, exist_ok=True)


def dump(obj, name):
    with open(os.path.join(out, name), "w") as f:
        json.dump(obj, f, indent=1)
        f.write("\n")


def array_file(path, size_mb, item, seed):
    """A JSON array of items drawn by item(rng) until size_mb MB are written."""
    rng = random.Random(seed)
    target = size_mb * 1000000
    with open(path, "w") as f:
        f.write("[")
        written, first = 1, True
        while written < target:
            chunk = ",".join(item(rng) for _ in range(2000))
            if not first:
                chunk = "," + chunk
            f.write(chunk)
            written += len(chunk)
            first = False
        f.write("]\n")


# --- order records with patterns and enums ----------------------------------

COUNTRIES = ["US", "CA", "MX", "GB", "IE", "FR", "DE", "NL", "BE", "ES", "PT", "IT", "CH", "AT", "SE", "NO",
             "DK", "FI", "PL", "JP"]
CURRENCIES = ["USD", "EUR", "GBP", "JPY", "CHF", "CAD", "SEK"]
STATUSES = ["new", "paid", "packed", "shipped", "delivered", "returned", "cancelled"]
CHANNELS = ["web", "store", "phone", "reseller"]
TAGS = ["gift", "express", "fragile", "bulk", "promo", "repeat", "vip", "b2b", "eco", "intl"]
tagged_schema = {
    "$schema": "http://json-schema.org/draft-07/schema#",
    "title": "order records with patterns and enums",
    "type": "array",
    "items": {
        "type": "object",
        "additionalProperties": False,
        "required": ["id", "sku", "email", "date", "uuid", "country", "currency", "status", "price", "quantity"],
        "properties": {
            "id": {"type": "integer", "minimum": 1},
            "sku": {"type": "string", "pattern": "^[A-Z]{3}-[0-9]{4}$"},
            "email": {"type": "string", "maxLength": 254, "pattern": "^[a-z0-9._]+@[a-z0-9-]+\\.[a-z]{2,6}$"},
            "date": {"type": "string", "pattern": "^[0-9]{4}-[0-9]{2}-[0-9]{2}$"},
            "uuid": {"type": "string", "pattern": "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"},
            "phone": {"type": "string", "pattern": "^\\+[0-9]{1,3} [0-9]{3} [0-9]{4}$"},
            "country": {"enum": COUNTRIES},
            "currency": {"enum": CURRENCIES},
            "status": {"enum": STATUSES},
            "channel": {"enum": CHANNELS},
            "price": {"type": "number", "minimum": 0, "maximum": 100000},
            "quantity": {"type": "integer", "minimum": 1, "maximum": 1000},
            "tags": {"type": "array", "maxItems": 5, "uniqueItems": True, "items": {"enum": TAGS}},
        },
    },
}
LETTERS = "abcdefghijklmnopqrstuvwxyz"
order_id = [0]


def order(rng):
    order_id[0] += 1
    user = "".join(rng.choice(LETTERS) for _ in range(rng.randint(4, 10)))
    fields = ['"id":%d' % order_id[0],
             '"sku":"%s-%04d"' % ("".join(rng.choice(LETTERS.upper()) for _ in range(3)), rng.randrange(10000)),
             '"email":"%s.%d@%s.%s"' % (user, rng.randrange(100), rng.choice(["example", "mail", "post-box", "shop"]),
                                        rng.choice(["com", "org", "net", "co", "shop"])),
             '"date":"20%02d-%02d-%02d"' % (rng.randrange(10, 27), rng.randint(1, 12), rng.randint(1, 28)),
             '"uuid":"%08x-%04x-%04x-%04x-%012x"' % (rng.getrandbits(32), rng.getrandbits(16), rng.getrandbits(16),
                                                     rng.getrandbits(16), rng.getrandbits(48))]
    if rng.random() < 0.7:
        fields.append('"phone":"+%d %03d %04d"' % (rng.randint(1, 999), rng.randrange(1000), rng.randrange(10000)))
    fields += ['"country":"%s"' % rng.choice(COUNTRIES), '"currency":"%s"' % rng.choice(CURRENCIES),
              '"status":"%s"' % rng.choice(STATUSES)]
    if rng.random() < 0.8:
        fields.append('"channel":"%s"' % rng.choice(CHANNELS))
    fields += ['"price":%.2f' % rng.uniform(0, 5000), '"quantity":%d' % rng.randint(1, 40)]
    if rng.random() < 0.6:
        fields.append('"tags":[%s]' % ",".join('"%s"' % t for t in rng.sample(TAGS, rng.randint(0, 4))))
    return "{" + ",".join(fields) + "}"


dump(tagged_schema, "tagged.schema.json")
for mb in (big_mb, small_mb):
    order_id[0] = 0
    array_file(os.path.join(out, "tagged-%d.json" % mb), mb, order, 7)

# --- numbers ----------------------------------------------------------------

dump({"type": "array", "items": {"type": "number", "minimum": -1e9, "maximum": 1e9}}, "numbers.schema.json")


def number(rng):
    return str(rng.randrange(-10**6, 10**6)) if rng.random() < 0.5 else repr(round(rng.uniform(-1e6, 1e6), 4))


for mb in (big_mb, small_mb):
    array_file(os.path.join(out, "numbers-%d.json" % mb), mb, number, mb)

# --- small documents ----------------------------------------------------------

small_a = {
    "$schema": "http://json-schema.org/draft-04/schema#",
    "type": "object",
    "additionalProperties": False,
    "required": ["id", "user", "email", "role", "age", "score", "active", "created"],
    "properties": {
        "id": {"type": "integer", "minimum": 1},
        "user": {"type": "string", "minLength": 3, "maxLength": 32, "pattern": "^[a-z][a-z0-9_]*$"},
        "name": {"type": "string", "minLength": 1, "maxLength": 64},
        "email": {"type": "string", "minLength": 6, "maxLength": 254},
        "role": {"enum": ["admin", "editor", "author", "viewer", "guest"]},
        "age": {"type": "integer", "minimum": 0, "maximum": 150},
        "score": {"type": "number", "minimum": 0, "maximum": 100},
        "active": {"type": "boolean"},
        "created": {"type": "string", "minLength": 10, "maxLength": 30},
        "tags": {"type": "array", "maxItems": 4, "items": {"type": "string", "maxLength": 12}},
    },
}
small_b = {
    "$schema": "http://json-schema.org/draft-07/schema#",
    "definitions": {
        "money": {"type": "object", "required": ["amount", "currency"], "additionalProperties": False,
                  "properties": {"amount": {"type": "number", "minimum": 0},
                                 "currency": {"type": "string", "pattern": "^[A-Z]{3}$"}}},
        "address": {"type": "object", "required": ["street", "city", "postcode", "country"],
                    "properties": {"street": {"type": "string", "minLength": 1},
                                   "city": {"type": "string", "minLength": 1},
                                   "postcode": {"type": "string", "pattern": "^[0-9A-Z][0-9A-Z -]{2,9}$"},
                                   "country": {"type": "string", "pattern": "^[A-Z]{2}$"}}},
        "line": {"type": "object", "required": ["sku", "qty", "price"], "additionalProperties": False,
                 "properties": {"sku": {"type": "string", "pattern": "^[A-Z]{2}-[0-9]{5}$"},
                                "qty": {"type": "integer", "minimum": 1},
                                "price": {"$ref": "#/definitions/money"}}},
    },
    "type": "object",
    "required": ["version", "id", "kind", "customer", "shipping", "lines", "total"],
    "properties": {
        "version": {"const": 2},
        "id": {"type": "string", "pattern": "^ord_[0-9a-f]{12}$"},
        "kind": {"enum": ["retail", "wholesale"]},
        "customer": {"type": "object", "required": ["email"],
                     "properties": {"email": {"type": "string", "pattern": "^[^@\\s]+@[^@\\s]+\\.[a-z]{2,}$"},
                                    "vat": {"type": "string", "pattern": "^[A-Z]{2}[0-9A-Z]{8,12}$"}}},
        "shipping": {"$ref": "#/definitions/address"},
        "lines": {"type": "array", "minItems": 1, "maxItems": 10, "items": {"$ref": "#/definitions/line"}},
        "total": {"$ref": "#/definitions/money"},
    },
    "if": {"properties": {"kind": {"const": "wholesale"}}},
    "then": {"properties": {"customer": {"required": ["email", "vat"]}}},
    "else": {"properties": {"lines": {"maxItems": 5}}},
}
dump(small_a, "small-a.schema.json")
dump(small_b, "small-b.schema.json")
rng = random.Random(11)
ROLES = small_a["properties"]["role"]["enum"]
FIRST = ["Ada", "Grace", "Alan", "Edsger", "Barbara", "Donald", "Frances", "Niklaus", "Margaret", "Dennis"]
LAST = ["Lovelace", "Hopper", "Turing", "Dijkstra", "Liskov", "Knuth", "Allen", "Wirth", "Hamilton", "Ritchie"]
WORDS = ["alpha", "beta", "gamma", "delta", "omega", "red", "blue", "green", "north", "south"]
with open(os.path.join(out, "small-a.ndjson"), "w") as f:
    for i in range(texts):
        user = rng.choice(LETTERS) + "".join(rng.choice(LETTERS + "0123456789_") for _ in range(rng.randint(6, 14)))
        name = "%s %s" % (rng.choice(FIRST), rng.choice(LAST))
        doc = {"id": i + 1, "user": user, "name": name, "email": "%s@example.%s" % (user, rng.choice(["com", "org", "net"])),
               "role": rng.choice(ROLES), "age": rng.randint(18, 90), "score": round(rng.uniform(0, 100), 2),
               "active": rng.random() < 0.5,
               "created": "20%02d-%02d-%02dT%02d:%02d:%02dZ" % (rng.randrange(10, 27), rng.randint(1, 12),
                                                                rng.randint(1, 28), rng.randrange(24), rng.randrange(60),
                                                                rng.randrange(60))}
        if rng.random() < 0.8:
            doc["tags"] = rng.sample(WORDS, rng.randint(1, 3))
        f.write(json.dumps(doc, separators=(",", ":")) + "\n")
with open(os.path.join(out, "small-b.ndjson"), "w") as f:
    for i in range(max(1, texts // 10)):
        kind = "wholesale" if rng.random() < 0.3 else "retail"
        cur = rng.choice(CURRENCIES)
        customer = {"email": "%s@%s.com" % ("".join(rng.choice(LETTERS) for _ in range(8)), rng.choice(["shop", "mail"]))}
        if kind == "wholesale" or rng.random() < 0.2:
            customer["vat"] = rng.choice(COUNTRIES) + "".join(rng.choice("0123456789ABCDEF") for _ in range(10))
        n_lines = rng.randint(1, 3 if kind == "retail" else 4)
        lines = [{"sku": "%s-%05d" % ("".join(rng.choice(LETTERS.upper()) for _ in range(2)), rng.randrange(100000)),
                  "qty": rng.randint(1, 20), "price": {"amount": round(rng.uniform(1, 500), 2), "currency": cur}}
                 for _ in range(n_lines)]
        doc = {"version": 2, "id": "ord_%012x" % rng.getrandbits(48), "kind": kind, "customer": customer,
               "shipping": {"street": "%d %s Street" % (rng.randint(1, 999), rng.choice(WORDS).title()),
                            "city": rng.choice(["Lyon", "Porto", "Leeds", "Graz", "Turku", "Osaka"]),
                            "postcode": "%05d" % rng.randrange(100000), "country": rng.choice(COUNTRIES)},
               "lines": lines,
               "total": {"amount": round(sum(l["qty"] * l["price"]["amount"] for l in lines), 2), "currency": cur}}
        f.write(json.dumps(doc, separators=(",", ":")) + "\n")

# --- 1,000 patterns -----------------------------------------------------------

corpus = json.load(open("differential/patterns/corpus.json"))
patterns = [c["pattern"] for c in corpus] + ["%s|x%d" % (corpus[i]["pattern"], i) for i in range(1000 - len(corpus))]
assert len(set(patterns)) == 1000
json.dump({"type": "object", "properties": {"p%d" % i: {"type": "string", "pattern": p} for i, p in enumerate(patterns)}},
          open(os.path.join(out, "patterns1000.schema.json"), "w"))
