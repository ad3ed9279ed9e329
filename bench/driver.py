"""Python's jsonschema (Draft4Validator) as a benchmark contender.

    driver.py MODE SCHEMA_FILE DOC_FILE [COUNT]

    text      one validation of the document text: json.loads of schema and
              document, building the validator, finding the first error
    loop      COUNT such validations of the texts
    loop-compiled
              the schema parsed and its validator built once, then COUNT
              validations of the document text (not the same work as the
              others: shown for reference)

Reading the files is not timed. Prints "seconds=S code=C" (0 valid, 100 not
well-formed, 200 invalid).
"""
import json
import sys
import time

import jsonschema


def validate(schema_text, doc_text):
    try:
        document = json.loads(doc_text)
        schema = json.loads(schema_text)
    except ValueError:
        return 100
    validator = jsonschema.Draft4Validator(schema)
    return 0 if next(validator.iter_errors(document), None) is None else 200


def main():
    mode, schema_path, doc_path = sys.argv[1:4]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    with open(schema_path, encoding="utf-8") as f:
        schema_text = f.read()
    with open(doc_path, encoding="utf-8") as f:
        doc_text = f.read()
    # One call on tiny inputs before timing, as every contender makes.
    validate("{}", "{}")
    code = -1
    if mode in ("text", "loop"):
        start = time.perf_counter()
        for _ in range(count):
            code = validate(schema_text, doc_text)
        seconds = time.perf_counter() - start
    elif mode == "loop-compiled":
        start = time.perf_counter()
        validator = jsonschema.Draft4Validator(json.loads(schema_text))
        for _ in range(count):
            document = json.loads(doc_text)
            code = 0 if next(validator.iter_errors(document), None) is None else 200
        seconds = time.perf_counter() - start
    else:
        sys.exit("unknown mode " + mode)
    print("seconds=%.9f code=%d" % (seconds, code))


if __name__ == "__main__":
    main()
