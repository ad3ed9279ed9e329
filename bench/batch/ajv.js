// ajv's compiled validator on Node.js: the schema is compiled once, then every
// document (one per line) is parsed with JSON.parse and validated.
//
//   node ajv.js SCHEMA_FILE NDJSON_FILE [REPS]
//
// Prints "seconds=S valid=V documents=N", S the fastest of REPS passes.
const fs = require("fs");
const Ajv = require("ajv-draft-04");

const [schemaFile, docFile, repsArg] = process.argv.slice(2);
const reps = Number(repsArg || 5);
const schema = JSON.parse(fs.readFileSync(schemaFile, "utf8"));
const docs = fs.readFileSync(docFile, "utf8").split("\n").filter((l) => l.length > 0);
const ajv = new Ajv({ allErrors: false, strict: false });
const validate = ajv.compile(schema);

let best = Infinity;
let valid = 0;
for (let r = 0; r < reps; r++) {
  valid = 0;
  const start = process.hrtime.bigint();
  for (const text of docs) {
    let ok = false;
    try {
      ok = validate(JSON.parse(text));
    } catch (e) {
      ok = false;
    }
    if (ok) valid++;
  }
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (seconds < best) best = seconds;
}
console.log(`seconds=${best.toFixed(6)} valid=${valid} documents=${docs.length}`);
