// Runs the frozen engine (fuzz/oracle/: "old") and the package's engine
// (src/: "new") on the same (schema, document) pairs and reports every pair
// whose outcome differs: status code and message, byte for byte, or the
// text of what was thrown.
//
//   compare_engines [--show N] [--wrap] SOURCE...
//     --suite FILE    cases.tsv of the JSON-Schema-Test-Suite fixtures
//                     (draft, file, description, schema, ref, data, valid);
//                     each draft-06/07 case also runs under draft 04 with its
//                     "$schema" taken out; a case rooted elsewhere than "#"
//                     runs on the batch path, as json_schema(ref =) compiles
//     --corpus DIR    fuzz inputs: schema, NUL, document (or one text that is
//                     both)
//     --rooted DIR    files of ref, NUL, schema, NUL, document: the batch path
//     --table FILE    lines "schema<TAB>document"; '#' starts a comment
//     --wrap          also run every schema without "$ref" as {"allOf": [S]}
//                     and {"not": {"not": S}}
//     --notices       also compare the schema notices of every distinct schema
//                     (tarnwick::schema_notices() against the compiler's), the
//                     kind "annotation" left out
//     --expect FILE   lines "schema<TAB>kind @ pointer|kind @ pointer..." (empty:
//                     no notice): the compiler's notices, annotations left
//                     out, must be these
//     --show N        print the first N differences (default 20)
//     --verbose       print every outcome
// Prints the number of pairs compared and of differences per draft, and of
// the differences a mend of the new engine explains (fuzz/mend_rules.h);
// exits 1 when there is another difference. Schemas whose root selects draft
// 2019-09 or 2020-12, which the frozen engine judged by draft 04, are not
// compared (their count is printed); the suite's cases of those drafts are
// held by tests/testthat/test-drafts.R instead.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

std::string old_engine_outcome(const std::string& schema, const std::string& document);
std::string new_engine_outcome(const std::string& schema, const std::string& document);
std::string old_engine_outcome_at(const std::string& schema, const std::string& ref, const std::string& document);
std::string new_engine_outcome_at(const std::string& schema, const std::string& ref, const std::string& document);
int new_engine_draft(const std::string& schema);
std::string old_engine_notices(const std::string& schema);
std::string new_engine_notices(const std::string& schema);
const char* new_engine_mend(const std::string& schema, const std::string& ref, const std::string& document,
                            const std::string& before, const std::string& after);

namespace {

struct Pair {
  std::string origin;
  std::string schema;
  std::string document;
  std::string ref = "#";  // where the schema is rooted (the batch path, json_schema(ref =))
};

struct Tally {
  size_t compared = 0;
  size_t differences = 0;
  std::map<std::string, size_t> allowed;  // by the mend that explains them (fuzz/mend_rules.h)
};

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

// The draft-06/07 "$schema" member that cases.py puts first, taken out.
std::string without_schema_uri(const std::string& schema) {
  static const char* const kPrefixes[] = {"{\"$schema\": \"http://json-schema.org/draft-06/schema#\", ",
                                          "{\"$schema\": \"http://json-schema.org/draft-07/schema#\", ",
                                          "{\"$schema\": \"http://json-schema.org/draft-06/schema#\"}",
                                          "{\"$schema\": \"http://json-schema.org/draft-07/schema#\"}"};
  for (const char* prefix : kPrefixes) {
    const size_t n = std::strlen(prefix);
    if (schema.compare(0, n, prefix) == 0) return prefix[n - 1] == '}' ? "{}" : "{" + schema.substr(n);
  }
  return std::string();
}

void read_suite(const std::string& path, std::vector<Pair>& pairs) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    const std::vector<std::string> f = split_tabs(line);
    if (f.size() < 7) continue;
    pairs.push_back(Pair{f[0] + " " + f[1] + ": " + f[2], f[3], f[5], f[4]});
    if (f[4] != "#") continue;
    const std::string draft04 = without_schema_uri(f[3]);
    if (!draft04.empty()) pairs.push_back(Pair{"as draft4, " + f[0] + " " + f[1] + ": " + f[2], draft04, f[5]});
  }
}

void read_corpus(const std::string& dir, std::vector<Pair>& pairs, bool rooted) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string all = bytes.str();
    const size_t nul = all.find('\0');
    if (rooted) {  // ref, NUL, schema, NUL, document
      const size_t second = nul == std::string::npos ? nul : all.find('\0', nul + 1);
      if (second == std::string::npos) continue;
      pairs.push_back(Pair{"rooted " + name, all.substr(nul + 1, second - nul - 1), all.substr(second + 1),
                           all.substr(0, nul)});
    } else if (nul == std::string::npos) {
      pairs.push_back(Pair{"corpus " + name, all, all});
    } else {
      pairs.push_back(Pair{"corpus " + name, all.substr(0, nul), all.substr(nul + 1)});
    }
  }
}

void read_table(const std::string& path, std::vector<Pair>& pairs) {
  std::ifstream in(path);
  std::string line;
  size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    pairs.push_back(Pair{path + ":" + std::to_string(number), line.substr(0, tab), line.substr(tab + 1)});
  }
}

std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\n') out += "\\n";
    else if (c < 32 || c == 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  return out.size() > 400 ? out.substr(0, 400) + "..." : out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The one known difference, kept on purpose: under drafts 06 and 07 a size
// keyword written as a whole number with a zero fraction ("maxItems": 2.0)
// is enforced by both engines, but today's notices call it ignored. The
// compiler's notices say nothing of it.
bool whole_size_allowance(const std::string& line, bool later_draft) {
  static const char* const kSizes[] = {"minLength", "maxLength", "minItems", "maxItems", "minProperties",
                                       "maxProperties"};
  static const char kTail[] = ", not a whole number from 0 to 4294967295, and is ignored";
  if (!later_draft || line.compare(0, 13, "not a schema\t") != 0) return false;
  const size_t detail = line.find('\t', 13);
  if (detail == std::string::npos) return false;
  const std::string d = line.substr(detail + 1);
  for (const char* size : kSizes) {
    const std::string head = "\"" + std::string(size) + "\" is the number ";
    const size_t tail = sizeof kTail - 1;
    if (d.compare(0, head.size(), head) != 0 || d.size() < head.size() + tail ||
        d.compare(d.size() - tail, tail, kTail) != 0)
      continue;
    const std::string number = d.substr(head.size(), d.size() - head.size() - tail);
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    return end && *end == '\0' && v >= 0 && v <= 4294967295.0 && v == static_cast<double>(static_cast<uint64_t>(v));
  }
  return false;
}

// The other difference asked for: the batch interface has the standard
// meta-schemas built in, so a "$ref" to one is followed, which the frozen
// engine notices as a remote reference.
bool metaschema_allowance(const std::string& line) {
  static const char kKind[] = "remote reference\t";
  if (line.compare(0, sizeof kKind - 1, kKind) != 0) return false;
  for (const char* head : {"\t\"$ref\" \"http://json-schema.org/", "\t\"$ref\" \"https://json-schema.org/"})
    if (line.find(head) != std::string::npos) return true;
  return false;
}

struct NoticeTally {
  size_t compared = 0, differences = 0, allowed = 0, annotated = 0;
};

// The compiler also lists annotations (kind "annotation"), which the frozen
// engine never did and which change no verdict: only the other kinds are
// compared. A name the frozen engine called an unknown keyword and the
// compiler calls an annotation (a vendor extension "x-...", an editor hint,
// an annotation of another draft) is allowed; its pointer is in `annotated`.
std::string without_annotations(const std::string& notices, std::set<std::string>* annotated) {
  std::string kept;
  for (const std::string& line : lines_of(notices)) {
    if (line.compare(0, 11, "annotation\t") == 0) {
      if (annotated) annotated->insert(line.substr(11, line.find('\t', 11) - 11));
      continue;
    }
    kept += (kept.empty() ? "" : "\n") + line;
  }
  return kept;
}

bool now_an_annotation(const std::string& line, const std::set<std::string>& annotated) {
  if (line.compare(0, 16, "unknown keyword\t") != 0) return false;
  return annotated.count(line.substr(16, line.find('\t', 16) - 16)) != 0;
}

// Every distinct schema text that both parsers read: the notices, line for
// line, and the draft in force.
size_t compare_notices(const std::vector<Pair>& pairs, size_t show) {
  std::map<std::string, NoticeTally> tallies;
  std::set<std::string> seen;
  size_t shown = 0;
  for (const Pair& p : pairs) {
    if (!seen.insert(p.schema).second) continue;
    if (new_engine_draft(p.schema) >= 2019) continue;
    const std::string before = old_engine_notices(p.schema), listed = new_engine_notices(p.schema);
    if (before.empty() || listed.empty()) continue;
    std::set<std::string> annotated;
    const std::string after = without_annotations(listed, &annotated);
    const std::vector<std::string> old_lines = lines_of(before);
    const std::string draft = old_lines.back();
    NoticeTally& t = tallies[draft];
    ++t.compared;
    if (before == after) continue;
    const bool later = draft != "draft: draft-04";
    std::string kept, unannotated;
    for (const std::string& line : old_lines) {
      if (now_an_annotation(line, annotated)) continue;
      unannotated += (unannotated.empty() ? "" : "\n") + line;
      if (!whole_size_allowance(line, later) && !metaschema_allowance(line)) kept += (kept.empty() ? "" : "\n") + line;
    }
    if (unannotated == after) {
      ++t.annotated;
      continue;
    }
    if (kept == after) {
      ++t.allowed;
      continue;
    }
    ++t.differences;
    if (shown++ < show)
      std::printf("NOTICES DIFFER %s\n  schema: %s\n  old:\n%s\n  new:\n%s\n", p.origin.c_str(),
                  printable(p.schema).c_str(), before.c_str(), after.c_str());
  }
  size_t differences = 0;
  for (const auto& t : tallies) {
    std::printf("notices %s: %zu schemas compared, %zu differences, %zu allowed (whole-number sizes, meta-schemas built in), "
                "%zu unknown keywords now annotations\n",
                t.first.substr(7).c_str(), t.second.compared, t.second.differences, t.second.allowed,
                t.second.annotated);
    differences += t.second.differences;
  }
  return differences;
}

// The compiler's notices of each schema of `path` against the kinds and
// pointers written beside it.
size_t expected_notices(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  size_t number = 0, wrong = 0, checked = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string found;
    for (const std::string& notice : lines_of(without_annotations(new_engine_notices(line.substr(0, tab)), nullptr))) {
      const std::vector<std::string> f = split_tabs(notice);
      if (f.size() == 3) found += (found.empty() ? "" : "|") + f[0] + " @ " + f[1];
    }
    ++checked;
    if (found == line.substr(tab + 1)) continue;
    ++wrong;
    std::printf("UNEXPECTED NOTICES %s:%zu\n  expected: %s\n  found:    %s\n", path.c_str(), number,
                line.substr(tab + 1).c_str(), found.c_str());
  }
  std::printf("expected notices: %zu schemas, %zu wrong\n", checked, wrong);
  return wrong;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Pair> pairs;
  size_t show = 20;
  bool wrap = false, verbose = false, notices = false;
  std::vector<std::string> expectations;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--wrap") wrap = true;
    else if (arg == "--verbose") verbose = true;
    else if (arg == "--notices") notices = true;
    else if (arg == "--expect" && i + 1 < argc) expectations.push_back(argv[++i]);
    else if (arg == "--show" && i + 1 < argc) show = std::stoul(argv[++i]);
    else if (arg == "--suite" && i + 1 < argc) read_suite(argv[++i], pairs);
    else if (arg == "--corpus" && i + 1 < argc) read_corpus(argv[++i], pairs, false);
    else if (arg == "--rooted" && i + 1 < argc) read_corpus(argv[++i], pairs, true);
    else if (arg == "--table" && i + 1 < argc) read_table(argv[++i], pairs);
    else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  if (wrap) {
    const size_t n = pairs.size();
    for (size_t i = 0; i < n; ++i) {
      if (pairs[i].schema.find("$ref") != std::string::npos || pairs[i].ref != "#") continue;
      pairs.push_back(Pair{"allOf-wrapped " + pairs[i].origin, "{\"allOf\": [" + pairs[i].schema + "]}", pairs[i].document});
      pairs.push_back(Pair{"not-not-wrapped " + pairs[i].origin, "{\"not\": {\"not\": " + pairs[i].schema + "}}",
                           pairs[i].document});
    }
  }
  std::map<int, Tally> tallies;
  size_t shown = 0, later_drafts = 0;
  for (const Pair& p : pairs) {
    const int draft = new_engine_draft(p.schema);
    if (draft >= 2019) {
      ++later_drafts;
      continue;
    }
    Tally& t = tallies[draft];
    ++t.compared;
    const bool whole = p.ref == "#";
    const std::string before =
        whole ? old_engine_outcome(p.schema, p.document) : old_engine_outcome_at(p.schema, p.ref, p.document);
    const std::string after =
        whole ? new_engine_outcome(p.schema, p.document) : new_engine_outcome_at(p.schema, p.ref, p.document);
    if (verbose) std::printf("%s\t%s\n", p.origin.c_str(), printable(after).c_str());
    if (before == after) continue;
    // The new engine's mends: additional_items_from_start, pattern_schema_holder.
    if (const char* mend = new_engine_mend(p.schema, p.ref, p.document, before, after)) {
      ++t.allowed[mend];
      continue;
    }
    ++t.differences;
    if (shown++ < show)
      std::printf("DIFFERENCE %s\n  schema:   %s (at %s)\n  document: %s\n  old: %s\n  new: %s\n", p.origin.c_str(),
                  printable(p.schema).c_str(), p.ref.c_str(), printable(p.document).c_str(), printable(before).c_str(),
                  printable(after).c_str());
  }
  std::printf("drafts 2019-09 and 2020-12: %zu pairs not compared\n", later_drafts);
  size_t differences = notices ? compare_notices(pairs, show) : 0;
  for (const std::string& path : expectations) differences += expected_notices(path);
  for (const auto& t : tallies) {
    std::printf("draft %02d: %zu compared, %zu differences\n", t.first, t.second.compared, t.second.differences);
    size_t allowed = 0;
    std::string by_mend;
    for (const auto& m : t.second.allowed) {
      allowed += m.second;
      by_mend += (by_mend.empty() ? "" : ", ") + m.first + " " + std::to_string(m.second);
    }
    std::printf("mends draft %02d: %zu allowed%s\n", t.first, allowed, by_mend.empty() ? "" : (" (" + by_mend + ")").c_str());
    differences += t.second.differences;
  }
  return differences ? 1 : 0;
}
