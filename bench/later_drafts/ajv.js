// ajv on one file, for bench/later_drafts.sh: the schema compiled once with
// the class its "$schema" names (ajv/dist/2020 for 2020-12, ajv/dist/2019
// for 2019-09, ajv's default draft-07 class otherwise; strict off), then the
// file read, parsed with JSON.parse and validated; one pass untimed (it warms
// the JIT up), then REPS timed passes, the read included.
//
//   node ajv.js SCHEMA_FILE DOC_FILE REPS
//
// Prints one line "SECONDS" per timed pass; stops unless the document is
// valid. NODE_PATH finds the modules.
"use strict";
const fs = require("fs");

const [schemaFile, docFile, repsArg] = process.argv.slice(2);
const reps = Number(repsArg || 5);
const schema = JSON.parse(fs.readFileSync(schemaFile, "utf8"));
const uri = typeof schema.$schema === "string" ? schema.$schema : "";
const name = uri.includes("2020-12") ? "ajv/dist/2020" : uri.includes("2019-09") ? "ajv/dist/2019" : "ajv";
const Ajv = require(name).default || require(name);
const validate = new Ajv({ strict: false }).compile(schema);

for (let r = 0; r <= reps; r++) {
  const start = process.hrtime.bigint();
  const valid = validate(JSON.parse(fs.readFileSync(docFile, "utf8")));
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (!valid) {
    console.error(`ajv (${name}): the document is not valid: ${JSON.stringify(validate.errors).slice(0, 300)}`);
    process.exit(1);
  }
  if (r > 0) console.log(seconds.toFixed(6));
}
