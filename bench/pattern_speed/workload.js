// The pattern-speed workload: 50 patterns, most of them from the corpus of
// real schema patterns (differential/patterns/corpus.json), each with 10,000
// strings, and V8's cost per string for each, as ajv searches:
// new RegExp(p, "u").test(s).
//
//   node workload.js make CORPUS.json OUT.json   writes the workload
//   node workload.js time WORKLOAD.json REPS     prints pattern,class,ns_per_string
//
// Strings per pattern: matches drawn by randexp, near-misses of those (one
// character deleted, inserted or changed) and random strings; about one in
// thirteen holds a character beyond ASCII.
"use strict";
const fs = require("fs");

// Class of each pattern: "simple" (anchored classes, literals, alternations,
// counted repetition over ASCII), "general" (".", negated classes, \s, \S, \b:
// sets beyond ASCII) and "backtracking" (look-around, back-references).
const simple = [0, 9, 12, 18, 21, 30, 36, 51, 63, 66, 72, 84, 93, 108, 111, 123, 126, 132, 168, 183, 189, 201,
  294, 300, 312, 321, 456, 459, 492, 504];
const general = [6, 15, 24, 54, 75, 105, 144, 150, 291, 480];
const backtracking = [2, 4, 58, 83, 122, 174, 235, 261];
const ownBacktracking = ["^([\"'])[^\"']*\\1$", "^(\\w+)-\\1$"];
const perPattern = 10000;

let seed = 11;
function random() {  // xorshift: the same strings on every run
  seed ^= seed << 13; seed >>>= 0; seed ^= seed >>> 17; seed ^= seed << 5; seed >>>= 0;
  return seed / 4294967296;
}
const pick = (s) => s[Math.floor(random() * s.length)];
const ascii = [..."abcdefxyzABCXYZ0123456789_-.:/@#[]{} \t"];
const wide = ["\u00e9", "\u00a0", "\u4e2d", "\u{1F600}"];
const anyChar = () => (random() < 0.03 ? pick(wide) : pick(ascii));
const randomString = (max) => Array.from({ length: Math.floor(random() * max) }, anyChar).join("");

function nearMiss(s) {
  const cps = [...s];
  const i = Math.floor(random() * (cps.length + 1));
  const k = random();
  if (k < 0.33 && cps.length) cps.splice(Math.min(i, cps.length - 1), 1);
  else if (k < 0.66) cps.splice(i, 0, anyChar());
  else if (cps.length) cps[Math.min(i, cps.length - 1)] = anyChar();
  return cps.join("");
}

function strings(pattern) {
  const RandExp = require("randexp");
  // randexp knows no lookbehind: strings for such a pattern come from it
  // with its lookbehinds left out.
  let gen;
  try { gen = new RandExp(new RegExp(pattern, "u")); } catch (e) {
    gen = new RandExp(new RegExp(pattern.replace(/\(\?<[=!][^)]*\)/g, ""), "u"));
  }
  gen.max = 6;
  gen.randInt = (a, b) => a + Math.floor(random() * (1 + b - a));
  const out = [];
  while (out.length < perPattern) {
    const r = random();
    let s;
    try { s = r < 0.8 ? gen.gen() : randomString(30); } catch (e) { s = randomString(30); }
    if (r >= 0.45 && r < 0.8) s = nearMiss(s);
    if (!/\p{Cs}/u.test(s)) out.push(s);  // lone surrogates have no UTF-8 form
  }
  return out;
}

function make(corpusFile, outFile) {
  const corpus = JSON.parse(fs.readFileSync(corpusFile, "utf8"));
  const chosen = [];
  for (const [cls, ids] of [["simple", simple], ["general", general], ["backtracking", backtracking]])
    for (const i of ids) chosen.push({ pattern: corpus[i].pattern, class: cls });
  for (const p of ownBacktracking) chosen.push({ pattern: p, class: "backtracking" });
  const workload = chosen.map((c) => ({ ...c, strings: strings(c.pattern) }));
  fs.writeFileSync(outFile, JSON.stringify(workload));
  const total = workload.reduce((n, w) => n + w.strings.length, 0);
  console.log(`${workload.length} patterns, ${total} strings`);
}

// The median of REPS timed passes over each pattern's strings, after one pass
// that lets V8 compile the pattern and the loop.
function time(file, reps) {
  const workload = JSON.parse(fs.readFileSync(file, "utf8"));
  console.log("pattern,class,matches,ns_per_string");
  for (const w of workload) {
    const re = new RegExp(w.pattern, "u");
    const s = w.strings;
    let matches = 0;
    for (let i = 0; i < s.length; i++) if (re.test(s[i])) matches++;
    const times = [];
    for (let r = 0; r < reps; r++) {
      let m = 0;
      const t0 = process.hrtime.bigint();
      for (let i = 0; i < s.length; i++) if (re.test(s[i])) m++;
      times.push(Number(process.hrtime.bigint() - t0) / s.length);
      if (m !== matches) throw new Error("unstable verdicts");
    }
    times.sort((a, b) => a - b);
    console.log(`${JSON.stringify(w.pattern)},${w.class},${matches},${times[reps >> 1].toFixed(1)}`);
  }
}

const [mode, a, b] = process.argv.slice(2);
if (mode === "make") make(a, b);
else if (mode === "time") time(a, Number(b || 9));
else throw new Error("usage: workload.js make CORPUS OUT | time WORKLOAD REPS");
