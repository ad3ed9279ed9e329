// ajv's compiled validator per document, for bench/engine_targets.sh: the
// schema compiled once (ajv-draft-04 for a draft-04 schema, ajv otherwise;
// default options but strict off), then every line of the NDJSON file parsed
// with JSON.parse and validated, in one pass over the file; the first pass
// untimed (it warms the JIT up), then REPS timed passes.
//
//   node ajv.js SCHEMA_FILE NDJSON_FILE REPS
//
// Prints one CSV line "ajv,1,SECONDS,DOCUMENTS" per timed pass; stops
// unless every document is valid. NODE_PATH finds the modules.
"use strict";
const fs = require("fs");

const [schemaFile, docFile, repsArg] = process.argv.slice(2);
const reps = Number(repsArg || 5);
const schema = JSON.parse(fs.readFileSync(schemaFile, "utf8"));
const docs = fs.readFileSync(docFile, "utf8").split("\n").filter((l) => l.length > 0);
const draft04 = typeof schema.$schema === "string" && schema.$schema.includes("draft-04");
const Ajv = draft04 ? require("ajv-draft-04") : require("ajv");
const ajv = new Ajv({ strict: false });
const validate = ajv.compile(schema);

function pass() {
  let valid = 0;
  for (const text of docs) {
    if (validate(JSON.parse(text))) valid++;
  }
  return valid;
}
for (let r = 0; r <= reps; r++) {
  const start = process.hrtime.bigint();
  const valid = pass();
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (valid !== docs.length) {
    console.error(`ajv: ${docs.length - valid} of ${docs.length} documents not valid`);
    process.exit(1);
  }
  if (r > 0) console.log(`ajv,1,${seconds.toFixed(6)},${docs.length}`);
}
