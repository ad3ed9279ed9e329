"""Differential test: random draft-04 schemas and documents, judged by the
package's engine (.build/differential/driver) and by python3-jsonschema's
Draft4Validator, run with /usr/bin/python3.

A second judge, ajv with ajv-draft-04 on Node.js (differential/ajv_judge.js),
sees every case too. The verdict that counts is Python's, with one change:
"multipleOf" is decided on decimal values, as the package documents (each
number as the shortest decimal that reads back as its double, an integer as
written; valid when the quotient is an exact integer), where both judges
divide in floating point. Cases where the two judges disagree with each
other are counted by keyword and shown, without failing the run; ajv reads
every number as a double (integers beyond 2^53 lose digits, 1.0 is an
integer) and divides in floating point for "multipleOf".

Numbers come from a list of ordinary values and of values near the edges:
2^53, 2^63, -2^63, 2^64 - 1, 1e308, the least subnormal, decimals with 16
and 17 significant digits, the neighbouring doubles of a schema's limits,
and decimal multiples (and near misses) of decimal divisors.

The generator keeps to what both sides define alike. It stays away from the
dialect the package inherits from rapidjson 1.1.0 and documents:
  - regular expressions: '^' and '$' anchor the whole pattern wherever they
    stand, '.' matches a line feed, a match that consumes nothing is not found
    (so patterns are generated without '.', with anchors only around the whole
    pattern, and either anchored at both ends or unable to match the empty
    string), and the library knows no \\d, \\w, \\s and the like;
  - strings and member names are cut at U+0000 (none generated);
  - integers beyond 64 bits are judged as doubles, size limits above
    4294967295 are ignored, -0.0 differs from 0 in "enum" (all numbers are
    small, no -0.0);
  - a "$ref" that is not a valid URI fragment is ignored, there are no remote
    references and no "format" (every "$ref" is a local JSON pointer to an
    existing schema, nothing else is generated);
and from what the package repairs but the judge cannot express (values that
are not schemas in schema positions, references to missing targets,
references that loop without descending into the document, duplicate member
names): those have their own tests in the package's suite. "$ref" goes to
"#" only below a keyword that descends into the document, to a definition
that holds no reference, or to a sub-schema that holds none.

The judge has no say on a schema that the draft-04 meta-schema refuses (such
a case is counted as skipped; the generator rarely makes one), and its
"additionalItems" is used with a plain error text, since jsonschema's own
text raises TypeError on extra items of mixed types.

Every other disagreement is a fault, either way round. It is shrunk to a
small schema and document that still disagree the same way, grouped by the
direction and the keywords left, and shown; the exit status is 1 when any
remain. Everything is drawn from one seeded generator, so a run repeats.

With --draft 6 or 7 the schemas declare that draft in their root "$schema"
(http or https, with or without the "#") and mix the draft-04 keywords
(numeric "exclusiveMinimum"/"exclusiveMaximum" in place of the boolean form)
with the draft's own: "const", "contains", "propertyNames", boolean schemas
in sub-schema positions and as definitions, definitions in "$defs" as often
as in "definitions" (so "#/$defs/x" references; some definition names hold
"$", "!", "(", ":", "@", "'" or "*", which a fragment holds unencoded), an
"$id" at the root with definitions named by a "#name" anchor or a relative
"$id" ("sub/d0.json", sometimes with "#/..." references inside it) and
referred to by it, and in draft 07 "if"/"then"/"else" (sometimes "then" or
"else" alone).
Numbers with a zero fraction come up where integers are asked for. The
judges are jsonschema's Draft6Validator or Draft7Validator (with the same
decimal "multipleOf" and "additionalItems" text) and ajv in its draft-07
mode, with the draft-06 meta-schema added for draft 06. There a case is a
fault only where both judges agree against the engine (or the engine
crashes, hangs or throws); where one judge alone is against it the class is
counted and shown without failing the run. Draft-04 runs generate exactly
what they did before this mode existed.
"""

import argparse
import copy
import fractions
import json
import math
import os
import random
import re
import select
import subprocess
import sys
import time
import urllib.parse
import warnings

import jsonschema

warnings.simplefilter("ignore", FutureWarning)

# ---------------------------------------------------------------------------
# Generation

NAMES = ["a", "b", "c", "aa", "ab", "x-1", "\u00e9", "a/b", "m~n", "q\"", "\U0001F600"]
CHARS = ["a", "b", "c", "-", "1", "\u00e9"]  # in patterns, and in strings
STRING_CHARS = CHARS + ["\"", "\\", "\t", "/", "\U0001F600"]
TYPES = ["null", "boolean", "object", "array", "number", "string", "integer"]
NUMBERS = [0, 1, 2, 3, -1, 5, 10, 0.5, 1.5, 2.0, -2.5, 0.25, 100, 1e300, -1e-300,
           2 ** 31, -2 ** 31 - 1, 2 ** 32, 2 ** 53, 2 ** 53 + 1, 9007199254740992.0, 2 ** 63 - 1, -2 ** 63,
           2 ** 63, 2 ** 64 - 1, 18446744073709551616.0]
EDGE_NUMBERS = [2 ** 53 - 1, 2 ** 53, 2 ** 53 + 1, 9007199254740993.0, 9007199254740991.0, -2 ** 53 - 1,
                2 ** 63 - 1, 2 ** 63, -2 ** 63, -2 ** 63 + 1, 9223372036854775808.0, -9223372036854775808.0,
                2 ** 64 - 1, 2 ** 64 - 2, 1e308, -1e308, 1.7976931348623157e308, 5e-324, -5e-324,
                2.2250738585072014e-308, 1e-300, 0.1, 0.3, 0.30000000000000004, 0.6000000000000001, 19.99, 9.99,
                0.07, 19.999, 1000000000000000.1, 25760.108393841074, 25760.10839384107, 1e22, 1e23]
DIVISORS = [1, 2, 3, 5, 0.5, 0.25, 0.1, 0.01, 0.3, 0.05, 0.001, 2.5, 1.1, 7, 1e-8, 1e-300, 0.07, 1.5e-5, 1e22]


class Gen:
    def __init__(self, rng, draft=4):
        self.r = rng
        self.defs = []  # the "$ref" strings that name a definition
        self.draft = draft
        self.keywords = {4: KEYWORDS, 6: KEYWORDS_06, 7: KEYWORDS_07}[draft]
        self.serial = 0  # makes every root "$id" unique (ajv keeps schemas by "$id")

    # -- numbers --------------------------------------------------------------
    def number(self):
        k = self.r.random()
        if k < 0.5:
            return self.r.choice(NUMBERS)
        if k < 0.75:
            return self.r.choice(EDGE_NUMBERS)
        return self.long_decimal()

    def long_decimal(self):
        """A double written with 16 or 17 significant digits, the kind the
        reader must round correctly."""
        digits = self.r.choice([15, 16])  # digits after the point
        x = self.r.uniform(1, 10) * 10.0 ** self.r.randint(-30, 30)
        x = float("%.*e" % (digits, x))
        return -x if self.r.random() < 0.2 else x

    def near(self, limit):
        """The limit itself, a neighbouring double or integer, or the limit
        in the other kind (integer / double)."""
        k = self.r.random()
        if isinstance(limit, bool):
            return limit
        if k < 0.3:
            return limit
        if k < 0.5 and isinstance(limit, int) and abs(limit) < 2 ** 63:
            return limit + self.r.choice([-1, 1])
        if k < 0.7:
            as_float = float(limit)
            return math.nextafter(as_float, self.r.choice([-math.inf, math.inf]))
        if isinstance(limit, float) and limit.is_integer() and abs(limit) < 2 ** 63:
            return int(limit)
        return float(limit)

    def multiple(self, divisor):
        """A decimal multiple of `divisor`, sometimes a neighbouring double."""
        k = fractions.Fraction(decimal_text(divisor)) * self.r.randint(-3000, 3000)
        v = float(k) if isinstance(divisor, float) or self.r.random() < 0.5 else k
        if isinstance(v, fractions.Fraction):
            v = int(v) if v.denominator == 1 and abs(v) < 2 ** 63 else float(v)
        if self.r.random() < 0.25:
            v = math.nextafter(float(v), self.r.choice([-math.inf, math.inf]))
        return v

    # -- regular expressions in the common dialect --------------------------
    def regex(self):
        """A pattern and whether it can match the empty string."""
        body, nullable = self.rx_alt(0)
        anchored_begin = self.r.random() < 0.4
        anchored_end = self.r.random() < 0.4
        if anchored_begin or anchored_end:
            if "|" in body:
                body = "(" + body + ")"
            if nullable and not (anchored_begin and anchored_end):
                anchored_begin = anchored_end = True
        elif nullable:
            body = "(" + body + ")" + "a"
        return ("^" if anchored_begin else "") + body + ("$" if anchored_end else "")

    def rx_alt(self, depth):
        n = 1 if depth > 1 or self.r.random() < 0.7 else 2
        parts = [self.rx_seq(depth) for _ in range(n)]
        return "|".join(p for p, _ in parts), any(nl for _, nl in parts)

    def rx_seq(self, depth):
        items = [self.rx_quant(depth) for _ in range(self.r.randint(1, 3))]
        return "".join(p for p, _ in items), all(nl for _, nl in items)

    def rx_quant(self, depth):
        atom, nullable = self.rx_atom(depth)
        q = self.r.random()
        if q < 0.55:
            return atom, nullable
        if q < 0.65:
            return atom + "?", True
        if q < 0.75:
            return atom + "*", True
        if q < 0.85:
            return atom + "+", nullable
        lo = self.r.randint(0, 2)
        hi = lo + self.r.randint(0 if lo else 1, 2)
        form = self.r.random()
        if form < 0.4:
            return atom + "{%d}" % max(lo, 1), nullable
        if form < 0.6:
            return atom + "{%d,}" % lo, nullable or lo == 0
        return atom + "{%d,%d}" % (lo, hi), nullable or lo == 0

    def rx_atom(self, depth):
        k = self.r.random()
        if k < 0.55 or depth > 1:
            c = self.r.choice(CHARS + ["\\.", "\\+"])
            return c, False
        if k < 0.75:
            cls = self.r.choice(["[abc]", "[a-c]", "[^a]", "[0-9]", "[ab-]", "[^\u00e9b]"])
            return cls, False
        inner, nullable = self.rx_alt(depth + 1)
        return "(" + inner + ")", nullable

    # -- schemas -------------------------------------------------------------
    def schema(self, depth, descended, allow_ref=True):
        """A schema object. `descended`: reached through a keyword that goes
        down into the document, so that a "$ref": "#" here cannot loop."""
        r = self.r
        if allow_ref and r.random() < 0.08:
            if descended and r.random() < 0.4:
                return {"$ref": "#"}
            if self.defs:
                return {"$ref": r.choice(self.defs)}
        s = {}
        budget = r.randint(0, 4 if depth < 3 else 1)
        for _ in range(budget):
            kw = r.choice(self.keywords)
            kw(self, s, depth, descended)
        return s

    def sub(self, depth, descended):
        if self.draft != 4 and self.r.random() < 0.08:
            return self.r.random() < 0.6
        return self.schema(depth + 1, descended)


def k_type(g, s, d, desc):
    if g.r.random() < 0.6:
        s["type"] = g.r.choice(TYPES)
    else:
        s["type"] = g.r.sample(TYPES, g.r.randint(1, 3))


def k_enum(g, s, d, desc):
    values = []
    for _ in range(g.r.randint(1, 3)):
        v = g.value(2)
        if not any(jsonschema._utils.equal(v, w) for w in values):
            values.append(v)
    s["enum"] = values


def k_combinator(g, s, d, desc):
    kw = g.r.choice(["allOf", "anyOf", "oneOf"])
    s[kw] = [g.sub(d, desc) for _ in range(g.r.randint(1, 3))]


def k_not(g, s, d, desc):
    s["not"] = g.sub(d, desc)


def k_properties(g, s, d, desc):
    names = g.r.sample(NAMES, g.r.randint(1, 3))
    s["properties"] = {n: g.sub(d, True) for n in names}


def k_pattern_properties(g, s, d, desc):
    s["patternProperties"] = {g.regex(): g.sub(d, True) for _ in range(g.r.randint(1, 2))}


def k_additional_properties(g, s, d, desc):
    s["additionalProperties"] = g.r.random() < 0.5 if g.r.random() < 0.5 else g.sub(d, True)


def k_required(g, s, d, desc):
    s["required"] = g.r.sample(NAMES, g.r.randint(1, 2))


def k_dependencies(g, s, d, desc):
    deps = {}
    for n in g.r.sample(NAMES, g.r.randint(1, 2)):
        deps[n] = g.r.sample(NAMES, g.r.randint(1, 2)) if g.r.random() < 0.5 else g.sub(d, desc)
    s["dependencies"] = deps


def k_object_size(g, s, d, desc):
    s[g.r.choice(["minProperties", "maxProperties"])] = g.r.randint(0, 3)


def k_items(g, s, d, desc):
    if g.r.random() < 0.5:
        s["items"] = g.sub(d, True)
    else:
        s["items"] = [g.sub(d, True) for _ in range(g.r.randint(1, 3))]


def k_additional_items(g, s, d, desc):
    s["additionalItems"] = g.r.random() < 0.5 if g.r.random() < 0.5 else g.sub(d, True)
    if "items" not in s and g.r.random() < 0.7:
        s["items"] = [g.sub(d, True) for _ in range(g.r.randint(1, 2))]


def k_array_size(g, s, d, desc):
    s[g.r.choice(["minItems", "maxItems"])] = g.r.randint(0, 3)


def k_unique(g, s, d, desc):
    s["uniqueItems"] = g.r.random() < 0.8


def k_string_size(g, s, d, desc):
    s[g.r.choice(["minLength", "maxLength"])] = g.r.randint(0, 4)


def k_pattern(g, s, d, desc):
    s["pattern"] = g.regex()


def k_numeric(g, s, d, desc):
    kw = g.r.choice(["minimum", "maximum"])
    s[kw] = g.number()
    if g.r.random() < 0.4:
        s["exclusiveMinimum" if kw == "minimum" else "exclusiveMaximum"] = g.r.random() < 0.5


def k_multiple_of(g, s, d, desc):
    s["multipleOf"] = g.r.choice(DIVISORS)


KEYWORDS = [k_type, k_type, k_enum, k_combinator, k_not, k_properties, k_properties, k_pattern_properties,
            k_additional_properties, k_required, k_dependencies, k_object_size, k_items, k_additional_items,
            k_array_size, k_unique, k_string_size, k_pattern, k_pattern, k_numeric, k_multiple_of]


# Drafts 06 and 07.

def k_const(g, s, d, desc):
    s["const"] = g.value(2)


def k_contains(g, s, d, desc):
    s["contains"] = g.sub(d, True)
    if g.r.random() < 0.3:
        s["type"] = "array"


def k_property_names(g, s, d, desc):
    r = g.r
    if r.random() < 0.2:
        s["propertyNames"] = r.random() < 0.5
        return
    if r.random() < 0.2:  # any schema, references included: a name is judged as a string
        s["propertyNames"] = g.sub(d, True)
        return
    names = {}
    for _ in range(r.randint(1, 2)):
        k = r.random()
        if k < 0.3:
            names[r.choice(["minLength", "maxLength"])] = r.randint(0, 2)
        elif k < 0.55:
            names["pattern"] = g.regex()
        elif k < 0.75:
            names["enum"] = r.sample(NAMES, r.randint(1, 3))
        elif k < 0.9:
            names["const"] = r.choice(NAMES)
        else:
            names["not"] = {"const": r.choice(NAMES)}
    s["propertyNames"] = names


def k_numeric_06(g, s, d, desc):
    """Bounds in the draft-06 form: "exclusiveMinimum" is a number of its own."""
    r = g.r
    kw = r.choice(["minimum", "maximum", "exclusiveMinimum", "exclusiveMaximum"])
    s[kw] = g.number()
    if r.random() < 0.3:
        other = {"minimum": "exclusiveMinimum", "exclusiveMinimum": "minimum",
                 "maximum": "exclusiveMaximum", "exclusiveMaximum": "maximum"}[kw]
        near = g.near(s[kw])
        s[other] = near if not isinstance(near, float) or math.isfinite(near) else s[kw]


def k_conditional(g, s, d, desc):
    r = g.r
    k = r.random()
    if k < 0.85:
        s["if"] = g.sub(d, desc)
    if k < 0.6 or k >= 0.85 or r.random() < 0.5:
        s["then"] = g.sub(d, desc)
    if k < 0.4 or k >= 0.92 or r.random() < 0.5:
        s["else"] = g.sub(d, desc)


KEYWORDS_06 = [k for k in KEYWORDS if k is not k_numeric] + [k_numeric_06, k_numeric_06, k_const, k_const,
                                                               k_contains, k_property_names]
KEYWORDS_07 = KEYWORDS_06 + [k_conditional, k_conditional]
DRAFT_URIS = {6: "json-schema.org/draft-06/schema", 7: "json-schema.org/draft-07/schema"}


def gen_value(g, depth):
    r = g.r
    k = r.random()
    if depth <= 0 or k < 0.55:
        c = r.random()
        if c < 0.1:
            return None
        if c < 0.2:
            return r.random() < 0.5
        if c < 0.55:
            return g.number()
        return "".join(r.choice(STRING_CHARS) for _ in range(r.randint(0, 4)))
    if k < 0.8:
        return {n: gen_value(g, depth - 1) for n in r.sample(NAMES, r.randint(0, 3))}
    return [gen_value(g, depth - 1) for _ in range(r.randint(0, 4))]


Gen.value = gen_value


def gen_schema(g):
    if g.draft != 4:
        return gen_schema_06(g)
    g.defs = []
    root = {}
    if g.r.random() < 0.3:
        defs = {}
        for i in range(g.r.randint(1, 2)):
            name = "d%d" % i
            defs[name] = g.schema(1, False, allow_ref=False)
        g.defs = ["#/definitions/" + name for name in defs]
        root = g.schema(0, False)
        if "$ref" in root:
            root = {"allOf": [root]}
        root["definitions"] = defs
    else:
        root = g.schema(0, False)
        while "$ref" in root:
            root = g.schema(0, False)
    if g.r.random() < 0.3:
        add_pointer_ref(g, root)
    return root


def gen_schema_06(g):
    """A draft-06 or draft-07 schema: the root declares the draft, and may
    have an "$id" that its definitions' "#name" anchors and relative "$id"s
    are resolved against."""
    r = g.r
    g.defs = []
    g.serial += 1
    root_id = "http://example.com/s%d/root.json" % g.serial if r.random() < 0.4 else None
    defs = {}
    container = "$defs" if r.random() < 0.5 else "definitions"
    names = []
    if r.random() < (0.7 if root_id else 0.45):
        for i in range(r.randint(1, 3)):
            # Some names hold characters a URI fragment allows unencoded.
            name = ("d%d" if r.random() < 0.8 else r.choice(["d$%d", "d!%d", "d(%d)", "d:%d@", "d'%d", "d*%d"])) % i
            target = g.schema(1, False, allow_ref=False) if r.random() < 0.85 else r.random() < 0.5
            refs = ["#/%s/%s" % (container, name)]
            if isinstance(target, dict) and root_id and r.random() < 0.5:
                if r.random() < 0.5:
                    target["$id"] = "#a%d" % i
                    refs = ["#a%d" % i] + ([root_id + "#a%d" % i] if r.random() < 0.3 else [])
                else:
                    # A document of its own, in another directory, whose
                    # "#/..." references point into it.
                    target["$id"] = "sub/%s.json" % name
                    refs = ["sub/%s.json" % name]
                    if r.random() < 0.5:
                        target["definitions"] = {"q": g.schema(2, False, allow_ref=False)}
                        target.setdefault("properties", {})["q"] = {"$ref": "#/definitions/q"}
                        refs.append("sub/%s.json#/definitions/q" % name)
            defs[name] = target
            names += refs
    g.defs = names
    root = g.schema(0, False)
    while "$ref" in root:
        root = g.schema(0, False)
    if names and r.random() < 0.5:
        root.setdefault("properties", {})["r"] = {"$ref": r.choice(names)}
    if defs:
        root[container] = defs
    # A "#/..." reference inside a definition with an "$id" of its own would
    # point into that definition, not into the root.
    if r.random() < 0.3 and not any(isinstance(d, dict) and "$id" in d for d in defs.values()):
        add_pointer_ref(g, root)
    declared = {}
    declared["$schema"] = r.choice(["http://", "https://"]) + DRAFT_URIS[g.draft] + ("#" if r.random() < 0.7 else "")
    if root_id:
        declared["$id"] = root_id
    declared.update(root)
    return declared


POINTER_SAFE = re.compile(r"^[a-z0-9/~-]*$")  # names that need no percent-encoding


def schema_positions(node, pointer=""):
    """(pointer, schema, holds a $ref) for every sub-schema reachable through
    the keywords, skipping "patternProperties" (its names are not URI-safe)."""
    if not isinstance(node, dict):
        return
    yield pointer, node
    for kw, value in node.items():
        if kw in ("properties", "definitions", "$defs", "dependencies") and isinstance(value, dict):
            for name, sub in value.items():
                if POINTER_SAFE.match(name):
                    token = name.replace("~", "~0").replace("/", "~1")
                    yield from schema_positions(sub, "%s/%s/%s" % (pointer, kw, token))
        elif kw in ("allOf", "anyOf", "oneOf", "items") and isinstance(value, list):
            for i, sub in enumerate(value):
                yield from schema_positions(sub, "%s/%s/%d" % (pointer, kw, i))
        elif kw in ("not", "items", "additionalProperties", "additionalItems", "contains", "propertyNames", "if",
                    "then", "else"):
            yield from schema_positions(value, "%s/%s" % (pointer, kw))


def has_ref(node):
    if isinstance(node, dict):
        return "$ref" in node or any(has_ref(v) for v in node.values())
    if isinstance(node, list):
        return any(has_ref(v) for v in node)
    return False


def add_pointer_ref(g, root):
    """Turns one sub-schema into a "$ref" to another one that holds no
    reference itself, so the new reference can close no loop."""
    positions = list(schema_positions(root))
    targets = [(p, n) for p, n in positions if p and not has_ref(n)]
    if not targets:
        return
    target, _ = g.r.choice(targets)
    holders = [(p, n) for p, n in positions
               if p and p != target and not target.startswith(p + "/") and not p.startswith(target + "/")
               and "$ref" not in n]
    if not holders:
        return
    _, holder = g.r.choice(holders)
    holder.clear()
    holder["$ref"] = "#" + target


def gen_instance(g, schema, root, depth=3):
    """A document shaped by the schema, so that valid and invalid both come up."""
    r = g.r
    if not isinstance(schema, dict) or depth <= 0 or r.random() < 0.15:
        return gen_value(g, 2)
    if "$ref" in schema:
        try:
            target = resolve(root, schema["$ref"])
        except (KeyError, IndexError, TypeError, ValueError):  # a pointer into a definition with an "$id"
            return gen_value(g, 2)
        return gen_instance(g, target, root, depth - 1)
    if "if" in schema and r.random() < 0.5:
        branches = [schema[k] for k in ("if", "then", "else") if k in schema]
        return gen_instance(g, r.choice(branches), root, depth - 1)
    if "const" in schema and r.random() < 0.6:
        c = copy.deepcopy(schema["const"])
        if isinstance(c, int) and not isinstance(c, bool) and abs(c) < 2 ** 53 and r.random() < 0.3:
            return float(c)  # 1.0 equals 1
        return c
    for kw in ("allOf", "anyOf", "oneOf"):
        if kw in schema and r.random() < 0.5:
            return gen_instance(g, r.choice(schema[kw]), root, depth - 1)
    if schema.get("enum") and r.random() < 0.6:
        return r.choice(schema["enum"])
    t = schema.get("type")
    if isinstance(t, list):
        t = r.choice(t) if t else None
    if t is None:
        if any(k in schema for k in ("properties", "patternProperties", "required", "dependencies",
                                     "additionalProperties", "minProperties", "maxProperties")):
            t = "object"
        elif any(k in schema for k in ("items", "additionalItems", "minItems", "maxItems", "uniqueItems", "contains")):
            t = "array"
        elif any(k in schema for k in ("pattern", "minLength", "maxLength")):
            t = "string"
        elif any(k in schema for k in ("minimum", "maximum", "multipleOf")):
            t = "number"
    if t == "object":
        out = {}
        props = schema.get("properties", {})
        for n in list(props) + list(schema.get("required", [])) + r.sample(NAMES, r.randint(0, 2)):
            if r.random() < 0.7:
                out[n] = gen_instance(g, props.get(n, {}), root, depth - 1)
        for p, sub in schema.get("patternProperties", {}).items():
            if r.random() < 0.6:
                name = sample_match(g, p)
                if name is not None:
                    out[name] = gen_instance(g, sub, root, depth - 1)
        return out
    if t == "array":
        items = schema.get("items", {})
        if isinstance(items, list):
            n = r.randint(0, len(items) + 1)
            return [gen_instance(g, items[i] if i < len(items) else schema.get("additionalItems", {}), root,
                                 depth - 1) for i in range(n)]
        out = [gen_instance(g, items, root, depth - 1) for _ in range(r.randint(0, 3))]
        if "contains" in schema and r.random() < 0.6:
            out.insert(r.randint(0, len(out)), gen_instance(g, schema["contains"], root, depth - 1))
        return out
    if t == "string":
        if "pattern" in schema and r.random() < 0.6:
            m = sample_match(g, schema["pattern"])
            if m is not None:
                return m
        return "".join(r.choice(STRING_CHARS) for _ in range(r.randint(0, 5)))
    if t in ("number", "integer"):
        limits = [schema[k] for k in ("minimum", "maximum", "exclusiveMinimum", "exclusiveMaximum")
                  if isinstance(schema.get(k), (int, float)) and not isinstance(schema.get(k), bool)]
        divisor = schema.get("multipleOf")
        k = r.random()
        if limits and k < 0.5:
            v = g.near(r.choice(limits))
        elif isinstance(divisor, (int, float)) and k < 0.8:
            v = g.multiple(divisor)
        else:
            v = g.number()
        if isinstance(v, float) and not math.isfinite(v):
            v = 0
        if t == "integer" and isinstance(v, float) and v.is_integer() and abs(v) < 2 ** 63 and r.random() < 0.8:
            return int(v)
        return v
    if t == "boolean":
        return r.random() < 0.5
    if t == "null":
        return None
    return gen_value(g, 2)


def sample_match(g, pattern):
    """A short string over the generator's characters that the pattern finds."""
    rx = re.compile(pattern)
    for _ in range(40):
        s = "".join(g.r.choice(CHARS) for _ in range(g.r.randint(0, 5)))
        if rx.search(s):
            return s
    return None


def resolve(root, ref):
    """The target of a generated "$ref": a JSON pointer into the root, or a
    schema whose "$id", resolved against the root's, is the reference."""
    if ref != "#" and not ref.startswith("#/"):
        base = root.get("$id", "") if isinstance(root, dict) else ""
        wanted, _, fragment = urllib.parse.urljoin(base, ref).partition("#")
        if fragment and not fragment.startswith("/"):
            wanted, fragment = wanted + "#" + fragment, ""
        for _, node in schema_positions(root):
            if isinstance(node.get("$id"), str) and urllib.parse.urljoin(base, node["$id"]) == wanted:
                return resolve(node, "#" + fragment) if fragment else node
        raise KeyError(ref)
    node = root
    for token in ref[2:].split("/") if ref != "#" else []:
        if isinstance(node, list):
            node = node[int(token)]
        else:
            node = node[token.replace("~1", "/").replace("~0", "~")]
    return node


# ---------------------------------------------------------------------------
# The two judges

CASE_TIMEOUT = 20  # seconds for one verdict; every case here takes microseconds


class Engine:
    def __init__(self, path):
        self.path = path
        self.proc = None

    def start(self):
        self.proc = subprocess.Popen([self.path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)

    def judge(self, schema_text, doc_text):
        """('valid'|'invalid'|'malformed'|'error'|'crash'|'hang', detail)."""
        if self.proc is None or self.proc.poll() is not None:
            self.start()
        line = json.dumps([schema_text, doc_text]) + "\n"
        try:
            self.proc.stdin.write(line.encode("utf-8"))
            self.proc.stdin.flush()
            ready, _, _ = select.select([self.proc.stdout], [], [], CASE_TIMEOUT)
            if not ready:
                self.proc.kill()
                self.proc.wait()
                self.proc = None
                return "hang", "no verdict within %d s" % CASE_TIMEOUT
            out = self.proc.stdout.readline().decode("utf-8", "replace")
        except BrokenPipeError:
            out = ""
        if not out:
            self.proc.wait()
            code = self.proc.returncode
            self.proc = None
            return "crash", "engine ended with status %s" % code
        code, _, message = out.rstrip("\n").partition("\t")
        if code == "0":
            return "valid", message
        if code == "200":
            return "invalid", message
        if code == "100":
            return "malformed", message
        return "error", message

    def close(self):
        if self.proc is not None:
            self.proc.stdin.close()
            self.proc.wait()


def _additional_items(validator, aI, instance, schema):
    # jsonschema's own, except for the error text: its text sorts the extra
    # items and raises TypeError when they are of different types.
    items = schema.get("items", {})
    if not validator.is_type(instance, "array") or validator.is_type(items, "object") or isinstance(items, bool):
        return
    len_items = len(schema.get("items", []))
    if validator.is_type(aI, "object"):
        for index, item in enumerate(instance[len_items:], start=len_items):
            yield from validator.descend(item, aI, path=index)
    elif not aI and len(instance) > len_items:
        yield jsonschema.ValidationError("Additional items are not allowed")


def decimal_text(x):
    """The decimal a number counts as: the shortest that reads back as its
    double (Python's repr), an integer as written."""
    return repr(x) if isinstance(x, float) else str(x)


def _multiple_of(validator, divisor, instance, schema):
    if not validator.is_type(instance, "number"):
        return
    quotient = fractions.Fraction(decimal_text(instance)) / fractions.Fraction(decimal_text(divisor))
    if quotient.denominator != 1:
        yield jsonschema.ValidationError("%r is not a multiple of %r" % (instance, divisor))


Judge = jsonschema.validators.extend(jsonschema.Draft4Validator,
                                     {"additionalItems": _additional_items, "multipleOf": _multiple_of})


def _meta_schema():
    # jsonschema's copy of the draft-04 meta-schema lets "enum" be empty; the
    # published one (and the draft's text) wants one element at least, unique.
    meta = copy.deepcopy(jsonschema.Draft4Validator.META_SCHEMA)
    meta["properties"]["enum"] = {"type": "array", "minItems": 1, "uniqueItems": True}
    return jsonschema.Draft4Validator(meta)


META = _meta_schema()

OVERRIDES = {"additionalItems": _additional_items, "multipleOf": _multiple_of}
JUDGES = {
    4: (Judge, META),
    6: (jsonschema.validators.extend(jsonschema.Draft6Validator, OVERRIDES),
        jsonschema.Draft6Validator(jsonschema.Draft6Validator.META_SCHEMA)),
    7: (jsonschema.validators.extend(jsonschema.Draft7Validator, OVERRIDES),
        jsonschema.Draft7Validator(jsonschema.Draft7Validator.META_SCHEMA)),
}


# jsonschema hands a sub-schema reached through "$ref" to the validator class
# that its "$schema" names (the root's, for "#"): the judges are registered
# for their drafts' URIs so that their changes hold there too.
for _draft in (6, 7):
    for _scheme in ("http://", "https://"):
        for _end in ("", "#"):
            jsonschema.validators.validates(_scheme + DRAFT_URIS[_draft] + _end)(JUDGES[_draft][0])


def draft_of(schema):
    """The draft a schema declares: 6 or 7 for their URIs (http or https,
    with or without the "#"), 4 for anything else."""
    declared = schema.get("$schema") if isinstance(schema, dict) else None
    for draft in (6, 7):
        for scheme in ("http://", "https://"):
            if declared in (scheme + DRAFT_URIS[draft], scheme + DRAFT_URIS[draft] + "#"):
                return draft
    return 4


def resolver_of(schema, draft):
    """jsonschema's resolver, told where the definitions that are documents
    of their own are: it finds one by its "$id", but then resolves that
    "$id" once more against the URI it found it by ("sub/sub/d0.json") and
    looks for a "#/..." reference inside it there, on the network."""
    if draft == 4 or not isinstance(schema, dict):
        return None
    base = schema.get("$id", "") if isinstance(schema.get("$id"), str) else ""
    store = {}
    for _, node in schema_positions(schema):
        if node is not schema and isinstance(node.get("$id"), str) and not node["$id"].startswith("#"):
            uri = urllib.parse.urljoin(base, node["$id"])
            store.setdefault(uri, node)
            store.setdefault(urllib.parse.urljoin(uri, node["$id"]), node)
    return jsonschema.RefResolver.from_schema(schema, store=store) if store else None


def judge_reference(schema, doc):
    # A draft defines no outcome for a schema that its meta-schema refuses
    # ("enum": [], "required": [], "type": [], "exclusiveMinimum" without
    # "minimum" in draft 04, ...): the judge has no say on those.
    draft = draft_of(schema)
    judge, meta = JUDGES[draft]
    if not meta.is_valid(schema):
        return "judge-error", "not a draft-0%d schema" % draft
    try:
        return ("valid" if judge(schema, resolver=resolver_of(schema, draft)).is_valid(doc) else "invalid"), ""
    except RecursionError:
        return "judge-error", "RecursionError"
    except Exception as e:  # an unresolvable reference, a schema it refuses
        return "judge-error", type(e).__name__


class Ajv:
    """The second judge: differential/ajv_judge.js on Node.js."""

    def __init__(self, script, node_modules, draft=4):
        env = dict(os.environ, DIFF_NODE_MODULES=node_modules, DIFF_DRAFT=str(draft))
        self.proc = subprocess.Popen(["node", script], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env)

    def judge(self, schema_text, doc_text):
        """'valid', 'invalid' or 'error'."""
        self.proc.stdin.write((json.dumps([schema_text, doc_text]) + "\n").encode("utf-8"))
        self.proc.stdin.flush()
        out = self.proc.stdout.readline().decode("utf-8", "replace").strip()
        return out if out in ("valid", "invalid") else "error"

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def texts(schema, doc):
    return json.dumps(schema, ensure_ascii=False), json.dumps(doc, ensure_ascii=False)


def disagreement(engine, schema, doc):
    """(engine verdict, judge verdict, engine message) when they differ."""
    ref, _ = judge_reference(schema, doc)
    if ref == "judge-error":
        return None
    s_text, d_text = texts(schema, doc)
    got, message = engine.judge(s_text, d_text)
    if got == ref:
        return None
    return got, ref, message


# ---------------------------------------------------------------------------
# Shrinking: smaller schemas and documents that disagree the same way

MAPS = ("properties", "patternProperties", "definitions", "dependencies")


def shrink_string(text):
    if text:
        yield text[:-1]
        yield text[1:]
        for i in range(1, len(text) - 1):
            yield text[:i] + text[i + 1:]


def shrink_candidates(value, parent_key=None):
    if isinstance(value, dict):
        keys = list(value)
        for k in keys:
            yield {kk: vv for kk, vv in value.items() if kk != k}
        for k in keys:
            if k == "pattern" and parent_key != "properties":
                continue  # a shorter pattern may leave the common dialect
            if k in ("$schema", "$id", "$ref") and parent_key != "properties":
                continue  # a shorter URI names something else
            for c in shrink_candidates(value[k], k):
                out = dict(value)
                out[k] = c
                yield out
    elif isinstance(value, list):
        for i in range(len(value)):
            if len(value) > 1:
                yield value[:i] + value[i + 1:]
        for i in range(len(value)):
            for c in shrink_candidates(value[i]):
                yield value[:i] + [c] + value[i + 1:]
    elif isinstance(value, str):
        for short in shrink_string(value):
            yield short
    elif isinstance(value, (int, float)) and not isinstance(value, bool) and value not in (0, 1):
        yield 0
        yield 1


def refs_ok(schema):
    """Every "$ref" still resolves to an object (shrinking may remove targets)."""
    ok = True

    def walk(node):
        nonlocal ok
        if isinstance(node, dict):
            if isinstance(node.get("$id"), str) and not node["$id"].startswith("#"):
                return  # its "#/..." references point into it; the judges refuse those that name nothing
            ref = node.get("$ref")
            if isinstance(ref, str):
                try:
                    target = resolve(schema, ref)
                    if not (isinstance(target, dict) or (isinstance(target, bool) and draft_of(schema) != 4)):
                        ok = False
                except (KeyError, IndexError, TypeError, ValueError):
                    ok = False
            for v in node.values():
                walk(v)
        elif isinstance(node, list):
            for v in node:
                walk(v)

    walk(schema)
    return ok


def hoist_candidates(schema, doc):
    """A sub-schema in place of the whole, with the part of the document it
    judges: the schema of one member or item, or one of "allOf", "anyOf",
    "oneOf" (same document)."""
    for kw in ("allOf", "anyOf", "oneOf"):
        for sub in schema.get(kw, []) if isinstance(schema.get(kw), list) else []:
            if isinstance(sub, dict):
                yield sub, doc
    if isinstance(doc, dict):
        props = schema.get("properties", {})
        for name, value in doc.items():
            if isinstance(props, dict) and isinstance(props.get(name), dict):
                yield props[name], value
            for pattern, sub in (schema.get("patternProperties") or {}).items():
                if isinstance(sub, dict):
                    yield sub, value
            if isinstance(schema.get("additionalProperties"), dict):
                yield schema["additionalProperties"], value
    if isinstance(doc, list):
        items = schema.get("items")
        for i, value in enumerate(doc):
            if isinstance(items, dict):
                yield items, value
            elif isinstance(items, list) and i < len(items) and isinstance(items[i], dict):
                yield items[i], value
            elif isinstance(schema.get("additionalItems"), dict):
                yield schema["additionalItems"], value


def with_definitions(sub, root):
    """`sub` lifted out of `root`, keeping the definitions it may refer to
    and the draft and base the root declares."""
    for kw in ("definitions", "$defs", "$schema", "$id"):
        if kw in root and kw not in sub:
            sub = dict(sub)
            sub[kw] = root[kw]
    return sub


def shrink(engine, schema, doc, got, ref, budget=600, ajv=None):
    """With `ajv`, a candidate must also keep ajv on the judge's side."""
    declared = draft_of(schema)

    def same(cand_schema, cand_doc):
        if not isinstance(cand_schema, dict) or not refs_ok(cand_schema):
            return False
        if "$ref" in cand_schema or draft_of(cand_schema) != declared:  # "#" would now mean this schema itself
            return False
        d = disagreement(engine, cand_schema, cand_doc)
        if not d or d[0] != got or d[1] != ref:
            return False
        return ajv is None or ajv.judge(*texts(cand_schema, cand_doc)) == ref

    changed = True
    while changed and budget > 0:
        changed = False
        candidates = [(with_definitions(sub, schema), value) for sub, value in hoist_candidates(schema, doc)]
        candidates += [(cand, doc) for cand in shrink_candidates(schema)]
        candidates += [(schema, cand) for cand in shrink_candidates(doc)]
        for cand_schema, cand_doc in candidates:
            budget -= 1
            if budget <= 0:
                break
            if same(cand_schema, cand_doc):
                schema, doc, changed = cand_schema, cand_doc, True
                break
    return schema, doc


# ---------------------------------------------------------------------------
# Classification of what remains

def keywords_of(schema):
    """The keywords used anywhere in a schema (not the names under
    "properties" and the like, nor anything inside "enum")."""
    found = set()

    def walk_schema(node):
        if not isinstance(node, dict):
            return
        for k, v in node.items():
            found.add(k)
            if (k in MAPS or k == "$defs") and isinstance(v, dict):
                for sub in v.values():
                    walk_schema(sub)
            elif k in ("allOf", "anyOf", "oneOf", "items") and isinstance(v, list):
                for sub in v:
                    walk_schema(sub)
            elif k in ("not", "items", "additionalProperties", "additionalItems", "contains", "propertyNames",
                       "if", "then", "else"):
                walk_schema(v)

    walk_schema(schema)
    return found


def classify(schema, doc, got, ref):
    """The root-cause key of a disagreement: direction plus the keywords
    left in the shrunk schema."""
    if got in ("crash", "hang", "error", "malformed"):
        direction = got
    else:
        direction = "engine %s, judge %s" % (got, ref)
    kws = sorted(k for k in keywords_of(schema) if k not in ("definitions", "$schema"))
    return "%s [%s]" % (direction, ", ".join(kws) or "empty schema")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--driver", required=True)
    ap.add_argument("--count", type=int, default=10000, help="schemas to generate")
    ap.add_argument("--docs", type=int, default=5, help="documents per schema")
    ap.add_argument("--seed", type=int, default=20261222)
    ap.add_argument("--show", type=int, default=3, help="examples shown per class")
    ap.add_argument("--ajv", help="differential/ajv_judge.js, to run ajv as the second judge")
    ap.add_argument("--node-modules", default="", help="where ajv and ajv-draft-04 are installed")
    ap.add_argument("--draft", type=int, choices=(4, 6, 7), default=4, help="the draft the schemas declare")
    args = ap.parse_args()

    rng = random.Random(args.seed)
    g = Gen(rng, args.draft)
    engine = Engine(args.driver)
    ajv = Ajv(args.ajv, args.node_modules, args.draft) if args.ajv else None
    # From draft 06 on a case is a fault only where both judges are against
    # the engine (or the engine fails outright).
    both_needed = args.draft != 4 and ajv is not None
    ajv_counts = {"agree": 0, "error": 0}
    judges_differ = {}  # keyword class -> [count, example]
    both_against = 0
    started = time.time()
    cases = agree = one_judge = 0
    skipped = {}
    verdicts = {"valid": 0, "invalid": 0}
    classes = {}
    for _ in range(args.count):
        schema = gen_schema(g)
        for _ in range(args.docs):
            doc = gen_instance(g, schema, schema)
            ref, why = judge_reference(schema, doc)
            if ref == "judge-error":
                skipped[why] = skipped.get(why, 0) + 1
                continue
            cases += 1
            verdicts[ref] += 1
            s_text, d_text = texts(schema, doc)
            got, message = engine.judge(s_text, d_text)
            second = None
            if ajv is not None:
                second = ajv.judge(s_text, d_text)
                if second == "error":
                    ajv_counts["error"] += 1
                elif second == ref:
                    ajv_counts["agree"] += 1
                    if got != ref:
                        both_against += 1
                else:
                    key = "python %s, ajv %s, engine %s [%s]" % (
                        ref, second, got, ", ".join(sorted(k for k in keywords_of(schema) if k != "definitions")))
                    entry = judges_differ.setdefault(key, [0, None])
                    entry[0] += 1
                    if entry[1] is None:
                        entry[1] = (s_text, d_text)
            if got == ref:
                agree += 1
                continue
            fails = got in ("crash", "hang", "error", "malformed")
            if both_needed and not fails and second != ref:
                one_judge += 1
                continue
            small_schema, small_doc = shrink(engine, schema, doc, got, ref,
                                             ajv=ajv if both_needed and not fails else None)
            key = classify(small_schema, small_doc, got, ref)
            entry = classes.setdefault(key, {"count": 0, "examples": []})
            entry["count"] += 1
            s2, d2 = texts(small_schema, small_doc)
            if len(entry["examples"]) < args.show and all((s2, d2) != e[:2] for e in entry["examples"]):
                got2, msg2 = engine.judge(s2, d2)
                entry["examples"].append((s2, d2, got2, msg2, ref))
    engine.close()
    if ajv is not None:
        ajv.close()

    elapsed = time.time() - started
    print("differential, draft 0%d: %d schemas, %d cases (%d valid, %d invalid by the judge), %.1f s, seed %d"
          % (args.draft, args.count, cases, verdicts["valid"], verdicts["invalid"], elapsed, args.seed))
    if skipped:
        print("skipped, the judge failed: %s" % ", ".join("%s %d" % kv for kv in sorted(skipped.items())))
    if both_needed:
        print("agreements: %d   against one judge only (not faults): %d   faults (both judges against the engine, "
              "or a failure): %d in %d classes" % (agree, one_judge, cases - agree - one_judge, len(classes)))
    else:
        print("agreements: %d   disagreements: %d in %d classes" % (agree, cases - agree, len(classes)))
    if ajv is not None:
        differ = sum(e[0] for e in judges_differ.values())
        print("ajv: agrees with the judge on %d cases, differs on %d, refused %d; "
              "both judges against the engine: %d" % (ajv_counts["agree"], differ, ajv_counts["error"], both_against))
        shown = sorted(judges_differ.items(), key=lambda kv: -kv[1][0])
        for key, (count, example) in shown[:args.show * 4]:
            print("   judges differ, %s: %d (e.g. %s against %s)" % (key, count, example[1][:80], example[0][:120]))
        if len(shown) > args.show * 4:
            print("   ... %d more classes where the judges differ" % (len(shown) - args.show * 4))
    for key, entry in sorted(classes.items(), key=lambda kv: -kv[1]["count"]):
        print("\n== %s: %d case(s)" % (key, entry["count"]))
        for s2, d2, got2, msg2, ref in entry["examples"]:
            print("   schema:   %s" % s2)
            print("   document: %s" % d2)
            print("   engine:   %s  %s" % (got2, msg2))
            print("   judge:    %s" % ref)
    return 1 if classes else 0


if __name__ == "__main__":
    sys.exit(main())
