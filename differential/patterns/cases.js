// Node's verdicts on the pattern corpus: for every pattern, strings that
// match it (randexp), near-misses of those (one character deleted, inserted
// or changed), random strings, and whether new RegExp(p, "u").test(s) holds
// for each. A pattern that the u-flag grammar refuses is read by the web
// grammar (new RegExp(p)), as the package reads it; one that both refuse is
// marked invalid.
//
//   node cases.js CORPUS.json OUT.json [SEED [RANDOM]]
//
// With RANDOM > 0 the corpus is replaced by RANDOM random patterns made of
// ECMA-262 pieces (escapes, classes, groups, lookarounds, quantifiers, stray
// braces), and random strings over the characters those pieces name.
"use strict";
const fs = require("fs");
const RandExp = require("randexp");

const [corpusFile, outFile, seedArg] = process.argv.slice(2);
let seed = Number(seedArg || 7);
function random() {  // xorshift, so that every run makes the same strings
  seed ^= seed << 13; seed >>>= 0; seed ^= seed >>> 17; seed ^= seed << 5; seed >>>= 0;
  return seed / 4294967296;
}
const pick = (s) => s[Math.floor(random() * s.length)];
const alphabet = [..."abcxyzABCXYZ019_-.:/@#{}[]\\ \t\n\u0001\u00a0\u00e9\u2028\ufeff\u4e2d", "\u{1F600}"];
const randomString = (max) => Array.from({ length: Math.floor(random() * max) }, () => pick(alphabet)).join("");

function compile(p) {
  try { return { re: new RegExp(p, "u"), grammar: "u" }; } catch (e) {}
  try { return { re: new RegExp(p), grammar: "web" }; } catch (e) {}
  return null;
}

function nearMisses(s) {
  const cps = [...s], out = [];
  for (let k = 0; k < 3; k++) {
    const i = Math.floor(random() * (cps.length + 1));
    if (cps.length) out.push([...cps.slice(0, Math.min(i, cps.length - 1)), ...cps.slice(Math.min(i, cps.length - 1) + 1)].join(""));
    out.push([...cps.slice(0, i), pick(alphabet), ...cps.slice(i)].join(""));
    if (cps.length) { const c = cps.slice(); c[Math.min(i, cps.length - 1)] = pick(alphabet); out.push(c.join("")); }
  }
  return out;
}

const pieces = ["a", "b", "\\d", "\\w", "\\s", "\\D", "\\S", "\\W", ".", "[a-c]", "[^a]", "[\\d-]", "\\b", "\\B",
  "^", "$", "(?:", "(", ")", "|", "*", "+", "?", "*?", "{2}", "{1,3}", "{2,}", "{,2}", "\\u0041", "\\u{1F600}",
  "[\\s\\S]", "(?=a)", "(?!b)", "(?<=a)", "(?<!b)", "\\1", "(?<n>a)", "\\k<n>", "\u00e9", "\u{1F600}", "{", "}", "]",
  "\\-", "\\p{L}", "\\P{Lu}", "[]", "[^]", "\\cA", "\\c", "\\0", "\\x41", "\\/", "\\.", "\\", "[\\b]", "\u00a0",
  "\\p{Script=Greek}", "[^\\d\\s]", "[^\\W]", "[\\w-z]", "a{0}", "(?:)", "()", "[\\u{1F600}-\\u{1F64F}]", "\\u00e9",
  "\\n", "[.]", "\\k", "\\2", "\\8", "\\012", "[\\s\\p{Lu}]", "\\u2028", "\u03b1", "x{1,1002}"];
const randomPattern = () => Array.from({ length: 1 + Math.floor(random() * 8) }, () => pick(pieces)).join("");
const randomCount = Number(process.argv[5] || 0);
const corpus = randomCount > 0
  ? Array.from({ length: randomCount }, () => ({ pattern: randomPattern() }))
  : JSON.parse(fs.readFileSync(corpusFile, "utf8"));
const cases = corpus.map(({ pattern }) => {
  const compiled = compile(pattern);
  if (!compiled) return { pattern, valid: false, strings: [], verdicts: [] };
  let strings = ["", randomString(8), randomString(24)];
  try {
    const gen = new RandExp(compiled.re);
    gen.max = 4;
    gen.randInt = (a, b) => a + Math.floor(random() * (1 + b - a));
    for (let k = 0; k < 6; k++) {
      const s = gen.gen();
      if (s.length <= 60) { strings.push(s); strings.push(...nearMisses(s)); }
    }
  } catch (e) {
    strings.push(...Array.from({ length: 10 }, () => randomString(16)));
  }
  // Lone surrogates cannot be written in UTF-8 text.
  strings = [...new Set(strings)].filter((s) => !/\p{Cs}/u.test(s));
  return { pattern, valid: true, grammar: compiled.grammar, strings, verdicts: strings.map((s) => compiled.re.test(s)) };
});
fs.writeFileSync(outFile, JSON.stringify(cases));
console.log(`${cases.length} patterns, ${cases.reduce((n, c) => n + c.strings.length, 0)} strings`);
