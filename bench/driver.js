// ajv (draft-04 build, ajv-draft-04) on Node.js as a benchmark contender.
//
//   node driver.js MODE SCHEMA_FILE DOC_FILE [COUNT]
//
//   text           one validation of the document text: JSON.parse of schema
//                  and document, compiling the schema, validating
//   loop           COUNT such validations of the texts
//   loop-compiled  the schema compiled once, then COUNT validations of the
//                  document text (not the same work: shown for reference)
//
// Reading the files is not timed. ajv stops at the first error (allErrors is
// off by default). Prints "seconds=S code=C".
"use strict";
const fs = require("fs");
const path = require("path");

const nodeModules = process.env.BENCH_NODE_MODULES;
const Ajv = require(nodeModules ? path.join(nodeModules, "ajv-draft-04") : "ajv-draft-04");

const [mode, schemaPath, docPath, countText] = process.argv.slice(2);
const count = countText ? Number(countText) : 1;
const schemaText = fs.readFileSync(schemaPath, "utf8");
const docText = fs.readFileSync(docPath, "utf8");

// One instance for the run; every compiled schema is removed again, so each
// call compiles afresh and nothing accumulates in ajv's cache.
const ajv = new Ajv({ strict: false });

function validate(docText, schemaText) {
  let document;
  let schema;
  try {
    document = JSON.parse(docText);
    schema = JSON.parse(schemaText);
  } catch (e) {
    return 100;
  }
  const check = ajv.compile(schema);
  const valid = check(document);
  ajv.removeSchema(schema);
  return valid ? 0 : 200;
}

// One call on tiny inputs before timing, as every contender makes.
validate("{}", "{}");
let code = -1;
let start;
if (mode === "text" || mode === "loop") {
  start = process.hrtime.bigint();
  for (let i = 0; i < count; i++) code = validate(docText, schemaText);
} else if (mode === "loop-compiled") {
  start = process.hrtime.bigint();
  const check = ajv.compile(JSON.parse(schemaText));
  for (let i = 0; i < count; i++) code = check(JSON.parse(docText)) ? 0 : 200;
} else {
  console.error("unknown mode " + mode);
  process.exit(2);
}
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
console.log(`seconds=${seconds.toFixed(9)} code=${code}`);
