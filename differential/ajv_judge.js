// The second judge of the differential test: ajv on Node.js, its draft-04
// build (ajv-draft-04) for draft-04 runs, ajv 8's default draft-07 build for
// drafts 06 and 07, with the draft-06 meta-schema added so that schemas
// declaring draft 06 compile, and its 2019 and 2020 classes (ajv/dist/2019,
// ajv/dist/2020) for drafts 2019-09 and 2020-12 (DIFF_DRAFT: 4, 6, 7, 2019
// or 2020). Reads cases from standard input,
// one per line, each a JSON array of two strings (the schema text and the
// document text), and writes one line per case: "valid", "invalid", or
// "error <what>" when ajv refuses the schema or a text does not parse.
// Compiled schemas are kept by their text, since the generator judges
// several documents per schema.
"use strict";
const path = require("path");
const readline = require("readline");

const nodeModules = process.env.DIFF_NODE_MODULES;
const draft = process.env.DIFF_DRAFT || "4";
const later = draft === "2019" || draft === "2020";
const from = (name) => require(nodeModules ? path.join(nodeModules, name) : name);

function newAjv() {
  if (draft === "4") {
    const Ajv = from("ajv-draft-04");
    return new Ajv({ strict: false, validateFormats: false });
  }
  if (draft === "2019" || draft === "2020") {
    const Ajv = from("ajv/dist/" + draft).default;
    return new Ajv({ strict: false, validateFormats: false });
  }
  const Ajv = from("ajv");
  const ajv = new Ajv({ strict: false, validateFormats: false });
  ajv.addMetaSchema(from("ajv/dist/refs/json-schema-draft-06.json"));
  return ajv;
}

let ajv = newAjv();
const compiled = new Map();
function validator(schemaText) {
  let check = compiled.get(schemaText);
  if (!check) {
    if (compiled.size > 1000) {
      compiled.clear();
      ajv = newAjv();
    }
    const schema = JSON.parse(schemaText);
    // ajv knows the meta-schemas up to draft 07 by their http URIs, those of
    // 2019-09 and 2020-12 by their https URIs, each without the "#".
    if (schema && typeof schema.$schema === "string") {
      schema.$schema = later ? schema.$schema.replace(/^http:/, "https:").replace(/#$/, "")
                             : schema.$schema.replace(/^https:/, "http:");
    }
    try {
      check = ajv.compile(schema);
    } catch (e) {
      // An "$id" that an earlier schema registered: start afresh once.
      if (!/already exists|resolves to more than one/.test(String(e.message))) throw e;
      compiled.clear();
      ajv = newAjv();
      check = ajv.compile(schema);
    }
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
