// The second judge of the differential test: ajv with its draft-04 build
// (ajv-draft-04) on Node.js. Reads cases from standard input, one per line,
// each a JSON array of two strings (the schema text and the document text),
// and writes one line per case: "valid", "invalid", or "error <what>" when
// ajv refuses the schema or a text does not parse. Compiled schemas are kept
// by their text, since the generator judges several documents per schema.
"use strict";
const path = require("path");
const readline = require("readline");

const nodeModules = process.env.DIFF_NODE_MODULES;
const Ajv = require(nodeModules ? path.join(nodeModules, "ajv-draft-04") : "ajv-draft-04");
const ajv = new Ajv({ strict: false, validateFormats: false });

const compiled = new Map();
function validator(schemaText) {
  let check = compiled.get(schemaText);
  if (!check) {
    if (compiled.size > 1000) {
      compiled.clear();
      ajv.removeSchema();
    }
    check = ajv.compile(JSON.parse(schemaText));
    compiled.set(schemaText, check);
  }
  return check;
}

const lines = readline.createInterface({ input: process.stdin });
lines.on("line", (line) => {
  let out;
  try {
    const [schemaText, docText] = JSON.parse(line);
    out = validator(schemaText)(JSON.parse(docText)) ? "valid" : "invalid";
  } catch (e) {
    out = "error " + String(e.message).replace(/\s+/g, " ").slice(0, 200);
  }
  process.stdout.write(out + "\n");
});
