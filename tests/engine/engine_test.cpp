// Checks of the R-free engine that the R suite cannot make: the refusal of
// inputs past the reader's 32-bit counts (with the limits lowered, so that
// nothing of gigabytes is written), read errors in the middle of a file, and
// the decimal rule of "multipleOf" against exact arithmetic. Prints one line
// per check, "ok <name>" or "FAIL <name>: <detail>"; tests/testthat/test-engine.R
// builds and runs it.
#define _GNU_SOURCE 1
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine.h"
#include "program/name_table.h"
#include "read_document.h"

namespace {

int failures = 0;

void check(bool ok, const std::string& name, const std::string& detail = "") {
  if (ok) {
    std::printf("ok %s\n", name.c_str());
  } else {
    std::printf("FAIL %s: %s\n", name.c_str(), detail.c_str());
    ++failures;
  }
}

// The verdict on `document` against `schema` under `limits`, or "too large"
// when validation_too_large was raised.
std::string judge_with(const std::string& schema, const std::string& document, const tarnwick::InputLimits& limits) {
  try {
    tarnwick::SchemaTree tree;
    tree.limits = limits;
    rapidjson::StringStream schema_stream(schema.c_str());
    tarnwick::parse_schema_tree(schema_stream, tree);
    if (tree.HasParseError()) return "schema 100";
    std::unique_ptr<tarnwick::CompiledSchema> compiled = tarnwick::compile_schema(tree.document);
    tarnwick::Validation validation(*compiled, 0, limits);
    rapidjson::StringStream stream(document.c_str());
    validation.read_stream(stream);
    return std::to_string(validation.verdict(tarnwick::kJsonStringValid).code);
  } catch (const tarnwick::validation_too_large&) {
    return "too large";
  }
}

std::string array_of(size_t n) {
  std::string s = "[";
  for (size_t i = 0; i < n; ++i) s += i ? ",0" : "0";
  return s + "]";
}

std::string object_of(size_t n) {
  std::string s = "{";
  for (size_t i = 0; i < n; ++i) s += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  return s + "}";
}

void limits() {
  tarnwick::InputLimits limits;
  limits.max_elements = 1000;
  limits.max_value_bytes = 5000;
  struct Case {
    const char* name;
    std::string schema, document, expected;
  } cases[] = {
      {"array at the element limit", "{\"maxItems\": 1000}", array_of(1000), "0"},
      {"array past the element limit", "{\"maxItems\": 5}", array_of(1001), "too large"},
      {"nested array past the element limit", "{}", "[[1]," + array_of(1001) + "]", "too large"},
      {"array past the limit after a wide sibling closed", "{}", "[" + array_of(1000) + "," + array_of(1001) + "]",
       "too large"},
      {"siblings each at the limit", "{\"items\": {\"maxItems\": 1000}}",
       "[" + array_of(1000) + "," + array_of(1000) + "]", "0"},
      {"object at the member limit", "{\"maxProperties\": 1000}", object_of(1000), "0"},
      {"object past the member limit", "{\"maxProperties\": 5}", object_of(1001), "too large"},
      {"string at the byte limit", "{\"maxLength\": 5000}", "\"" + std::string(5000, 'a') + "\"", "0"},
      {"string one byte shorter is judged", "{\"maxLength\": 4998}", "\"" + std::string(4999, 'a') + "\"", "200"},
      {"string past the byte limit", "{\"maxLength\": 10}", "\"" + std::string(5001, 'a') + "\"", "too large"},
      {"member name past the byte limit", "{}", "{\"" + std::string(5001, 'k') + "\": 1}", "too large"},
      {"number past the byte limit", "{}", "1." + std::string(5000, '1'), "too large"},
      {"schema array past the element limit", "{\"enum\": " + array_of(1001) + "}", "0", "too large"},
      {"schema string past the byte limit", "{\"pattern\": \"" + std::string(5001, 'a') + "\"}", "\"a\"",
       "too large"},
  };
  for (const Case& c : cases) {
    const std::string got = judge_with(c.schema, c.document, limits);
    check(got == c.expected, c.name, "got " + got + ", expected " + c.expected);
  }
  tarnwick::InputLimits defaults;
  check(defaults.max_elements == 4294967295u && defaults.max_value_bytes == 4294967295u,
        "default limits are the largest 32-bit counts");
}

// A FILE whose reads give `good` bytes of `text`, then fail with EIO.
struct FailingRead {
  std::string text;
  size_t good, at;
};

ssize_t failing_read(void* cookie, char* buf, size_t size) {
  FailingRead* f = static_cast<FailingRead*>(cookie);
  if (f->at >= f->good) {
    errno = EIO;
    return -1;
  }
  size_t n = std::min(size, f->good - f->at);
  std::memcpy(buf, f->text.data() + f->at, n);
  f->at += n;
  return static_cast<ssize_t>(n);
}

FILE* failing_file(FailingRead& f) {
  cookie_io_functions_t io = {failing_read, NULL, NULL, NULL};
  FILE* file = fopencookie(&f, "r", io);
  setvbuf(file, NULL, _IONBF, 0);
  return file;
}

void read_errors() {
  struct Case {
    const char* name;
    std::string text;
    size_t good;
  } cases[] = {
      {"error after a whole value", "{\"a\": 1}   {\"b\": 2}", 8},
      {"error inside a value", "[1, 2, 3, 4]", 5},
      {"error before any byte", "{}", 0},
      {"error after the first buffer", "[" + std::string(6000, ' ') + "1]", 4097},
  };
  for (const Case& c : cases) {
    FailingRead f = {c.text, c.good, 0};
    FILE* file = failing_file(f);
    char buffer[4096];
    tarnwick::FileStream stream(file, buffer, sizeof buffer);
    size_t taken = 0;
    while (stream.Peek() != '\0') {
      stream.Take();
      ++taken;
    }
    check(stream.read_failed() && taken == c.good && stream.Tell() == c.good, std::string("read error: ") + c.name,
          "taken " + std::to_string(taken));
    std::fclose(file);
  }
  // At the end of a file that reads well, nothing has failed and the stream
  // stays at its end.
  FILE* file = fmemopen(const_cast<char*>("[1]\0\0"), 5, "r");
  char buffer[4];
  tarnwick::FileStream stream(file, buffer, sizeof buffer);
  std::string seen;
  while (stream.Peek() != '\0') seen += stream.Take();
  check(!stream.read_failed() && seen == std::string("[1]\x01\x01") && stream.Tell() == 5 && stream.Take() == '\0' &&
            stream.Tell() == 5,
        "NUL bytes read as stand-ins up to the real end");
  std::fclose(file);
}

// multipleOf against exact arithmetic: a = ma * 10^ea and b = mb * 10^eb with
// small exponents, so a / b is decided on 128-bit integers.
void decimal_rule() {
  std::mt19937_64 random(7);
  int wrong = 0;
  std::string example;
  for (int i = 0; i < 200000; ++i) {
    const uint64_t ma = random() % 100000, mb = 1 + random() % 1000;
    const int ea = static_cast<int>(random() % 9) - 4, eb = static_cast<int>(random() % 9) - 4;
    // a / b = ma * 10^(ea - eb) / mb
    unsigned __int128 num = ma, den = mb;
    for (int k = 0; k < ea - eb; ++k) num *= 10;
    for (int k = 0; k < eb - ea; ++k) den *= 10;
    const bool exact = num % den == 0;
    const bool got = tarnwick::is_decimal_multiple(tarnwick::normalized(ma, ea), tarnwick::normalized(mb, eb));
    if (got != exact) {
      if (!wrong) example = std::to_string(ma) + "e" + std::to_string(ea) + " / " + std::to_string(mb) + "e" + std::to_string(eb);
      ++wrong;
    }
  }
  check(wrong == 0, "decimal multiples agree with exact arithmetic", example);
  struct Shortest {
    const char* text;
    double d;
    uint64_t m;
    int e;
  } shortest[] = {{"0.1", 0.1, 1, -1},
                  {"19.99", 19.99, 1999, -2},
                  {"1e308", 1e308, 1, 308},
                  {"5e-324", 5e-324, 5, -324},
                  {"0.6000000000000001", 0.6000000000000001, 6000000000000001, -16},
                  {"123456789.0", 123456789.0, 123456789, 0},
                  {"-2.5", -2.5, 25, -1}};
  // The quick path for short decimals against std::to_chars's digits.
  int differ = 0;
  std::string first;
  for (int i = 0; i < 300000; ++i) {
    double d;
    if (i % 3 == 0) {
      uint64_t bits = random();
      std::memcpy(&d, &bits, sizeof d);
      if (!std::isfinite(d)) continue;
    } else {
      char text[40];
      std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 8),
                    static_cast<double>(random() % 100000000) / std::pow(10.0, static_cast<double>(random() % 12)));
      d = std::strtod(text, NULL);
    }
    const tarnwick::Decimal quick = tarnwick::decimal_of(d), text = tarnwick::decimal_from_text(d);
    if (quick.m != text.m || quick.e != text.e) {
      if (!differ) first = std::to_string(d);
      ++differ;
    }
  }
  check(differ == 0, "shortest decimals agree with std::to_chars", first);
  for (const Shortest& s : shortest) {
    const tarnwick::Decimal d = tarnwick::decimal_of(s.d);
    check(d.m == s.m && d.e == s.e, std::string("shortest decimal of ") + s.text,
          std::to_string(d.m) + "e" + std::to_string(d.e));
  }
}

// read_number against strtod (glibc's is correctly rounded) on short and
// long decimals, with and without exponents.
void number_reading() {
  std::mt19937_64 random(11);
  int wrong = 0;
  std::string first;
  for (int i = 0; i < 300000; ++i) {
    char text[64];
    const double x = static_cast<double>(random() % 100000000000ull) / std::pow(10.0, static_cast<double>(random() % 14));
    switch (i % 4) {
      case 0: std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 10), x); break;
      case 1: std::snprintf(text, sizeof text, "%.*e", static_cast<int>(random() % 18), x); break;
      case 2: std::snprintf(text, sizeof text, "-%.*e", static_cast<int>(random() % 18), x * std::pow(10.0, static_cast<double>(random() % 60) - 30)); break;
      default: std::snprintf(text, sizeof text, "%.17g", x * std::pow(10.0, static_cast<double>(random() % 600) - 300));
    }
    const tarnwick::NumberValue v = tarnwick::read_number(text, std::strlen(text));
    const double expected = std::strtod(text, NULL);
    const bool integer_kind = v.kind != tarnwick::NumberValue::kDouble;
    const double got = integer_kind ? (text[0] == '-' ? -static_cast<double>(v.magnitude) : static_cast<double>(v.magnitude)) : v.d;
    if (v.kind == tarnwick::NumberValue::kOutOfRange || got != expected || std::signbit(got) != std::signbit(expected)) {
      if (!wrong) first = text;
      ++wrong;
    }
  }
  check(wrong == 0, "numbers read as strtod reads them", first);
}

// The length of the JSON number at the start of `text` (NUL-terminated), or
// 0 when no number starts there: the grammar, written out plainly.
size_t grammar_length(const char* text) {
  const char* p = text;
  auto digits = [&p]() {
    const char* start = p;
    while (*p >= '0' && *p <= '9') ++p;
    return p > start;
  };
  if (*p == '-') ++p;
  if (*p == '0')
    ++p;
  else if (!(*p >= '1' && *p <= '9') || !digits())
    return 0;
  if (*p == '.' && (++p, !digits())) return 0;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!digits()) return 0;
  }
  return static_cast<size_t>(p - text);
}

bool same_value(const tarnwick::NumberValue& a, const tarnwick::NumberValue& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == tarnwick::NumberValue::kDouble) return std::memcmp(&a.d, &b.d, sizeof a.d) == 0;  // -0.0 too
  return a.kind == tarnwick::NumberValue::kOutOfRange || a.magnitude == b.magnitude;
}

// scan_number, the reading in one pass from the reader's buffer: when it
// reads a number, its length is the grammar's and its value that of the
// long way (read_any_number); it leaves whatever is not a whole short
// number to the reader, and never reads a number that may go on past the
// end of the bytes it is shown.
void number_scanning() {
  struct Case {
    const char* text;
    size_t length;  // 0: left to the reader
  } cases[] = {
      {"0,", 1}, {"-0]", 2}, {"01", 1}, {"-01", 2}, {"0e0 ", 3}, {"-0.0}", 4}, {"1E+2,", 4}, {"2.5e-3,", 6},
      {"12345678,", 8}, {"1234567812345678,", 16}, {"12345678.12345678,", 17}, {"1234567890123456789,", 19},
      {"1234567890.123456789,", 20}, {"-9223372036854775809,", 20}, {"1e308,", 5}, {"1e-9999,", 7},
      {"1e-400,", 6}, {"9.9e308,", 7},
      // the shapes read on the short way, and their neighbours on the other
      {"1234567,", 7}, {"-1234567.1234567]", 16}, {"0.1234567}", 9}, {"0.12345678,", 10}, {"7.5e1,", 5},
      {"-7.5E-1,", 7}, {"1234567e2,", 9}, {"0.0e0,", 5},
      // errors: the reader reports them
      {"-,", 0}, {"-a", 0}, {"1.,", 0}, {"1.e5", 0}, {"1e,", 0}, {"1e+,", 0}, {".5", 0}, {"+1", 0}, {"--1", 0},
      // long forms: the reader's own pass
      {"12345678901234567890,", 0}, {"1234567890.1234567891,", 0}, {"0.1234567890123456789,", 0},
      {"1e309,", 0}, {"0.1e309,", 0}, {"1e00001,", 0}, {"1e-99999,", 0}};
  for (const Case& c : cases) {
    char bytes[64];
    std::memset(bytes, ' ', sizeof bytes);
    std::memcpy(bytes, c.text, std::strlen(c.text));
    tarnwick::NumberValue value;
    const size_t n = tarnwick::scan_number(bytes, bytes + sizeof bytes, &value);
    check(n == c.length, std::string("scan_number of ") + c.text, "read " + std::to_string(n));
  }
  // Shown only up to its last digit, a number may go on past the bytes
  // shown: nothing is read. Shown with the byte after it, it is read, from a
  // copy when the bytes shown are fewer than a scan may look at.
  char bytes[64];
  std::memset(bytes, ' ', sizeof bytes);
  std::memcpy(bytes, "-142221.8906,", 13);
  tarnwick::NumberValue value;
  size_t lengths[3];
  for (size_t shown : {size_t(12), size_t(13), sizeof bytes})
    lengths[shown == 12 ? 0 : shown == 13 ? 1 : 2] = tarnwick::scan_number(bytes, bytes + shown, &value);
  check(lengths[0] == 0 && lengths[1] == 12 && lengths[2] == 12 && value.d == -142221.8906,
        "scan_number reads a number whose end is shown, and no other");

  std::mt19937_64 random(13);
  const char alphabet[] = "0123456789-+.eE ";
  int wrong = 0;
  std::string first;
  for (int i = 0; i < 400000; ++i) {
    char bytes[48];
    const size_t length = 1 + random() % 30;
    for (size_t k = 0; k < sizeof bytes - 1; ++k)
      bytes[k] = k < length ? (random() % 4 ? char('0' + random() % 10) : alphabet[random() % 16]) : ' ';
    bytes[sizeof bytes - 1] = '\0';
    if (random() % 3 == 0) bytes[0] = '-';
    const size_t n = tarnwick::scan_number(bytes, bytes + sizeof bytes, &value);
    if (n == 0) continue;
    if (n != grammar_length(bytes) || !same_value(value, tarnwick::read_any_number(bytes, n))) {
      if (!wrong) first = std::string(bytes, length);
      ++wrong;
    }
  }
  check(wrong == 0, "numbers scanned in one pass as the long way reads them", first);
}

// An array of `head`, then strings of 0 to 40 plain bytes with an escape or
// a quote after them, spaced by every kind of whitespace.
std::string spaced_strings(const std::string& head) {
  std::string text = "[ " + head;
  for (int n = 0; n <= 40; ++n) {
    text += "\"" + std::string(static_cast<size_t>(n), static_cast<char>('a' + n % 26)) + (n % 3 ? "\\n" : "") + "\"";
    text += n % 2 ? " ,\r\n\t" : ",";
  }
  return text + " \"\"\t]\n";
}

// The verdict on `document` read through `stream`, or "too large".
template <class Stream>
std::string verdict_through(const tarnwick::CompiledSchema& schema, const tarnwick::InputLimits& limits,
                            Stream& stream) {
  try {
    tarnwick::Validation validation(schema, 0, limits);
    validation.read_stream(stream);
    const tarnwick::Verdict v = validation.verdict(tarnwick::kJsonStringValid);
    return std::to_string(v.code) + " " + v.message;
  } catch (const tarnwick::validation_too_large&) {
    return "too large";
  }
}

// Documents read through rapidjson's StringStream, whose numbers the reader
// takes the usual way, and through the package's streams, which show the
// reader their buffers, give the same verdicts: with the file operations'
// buffer and with small ones that refill inside numbers, and with the limits
// lowered so far that the reader's stack may not grow (a document's first
// number or string is then refused, through every stream alike).
void streams_agree() {
  std::string many = "[";
  std::mt19937_64 random(17);
  for (int i = 0; i < 600; ++i) {
    static const char* const forms[] = {"%lld", "%.4f", "%.3e", "%.17g", "-%lld.%03lld", "%lldE+%d"};
    char text[64];
    const long long a = static_cast<long long>(random() % 100000000000ull), b = static_cast<long long>(random() % 1000);
    switch (random() % 6) {
      case 0: std::snprintf(text, sizeof text, forms[0], a); break;
      case 1: std::snprintf(text, sizeof text, forms[1], static_cast<double>(a) / 997); break;
      case 2: std::snprintf(text, sizeof text, forms[2], static_cast<double>(a) * 1e-200); break;
      case 3: std::snprintf(text, sizeof text, forms[3], static_cast<double>(a) / 7e9); break;
      case 4: std::snprintf(text, sizeof text, forms[4], a, b); break;
      default: std::snprintf(text, sizeof text, forms[5], a, static_cast<int>(b % 290)); break;
    }
    many += (i ? "," : "") + std::string(text);
  }
  many += "]";
  const char* const schemas[] = {"{\"items\": {\"maximum\": 1e300}}", "{\"items\": {\"type\": \"integer\"}}",
                                 "{\"items\": {\"multipleOf\": 0.001}}"};
  const std::string documents[] = {many, "[1, 2.5, -3e2]", "123", "-0.0", "1e309", "[1.e5]", "[1, 1.7976931348623159e308]",
                                   "{\"a\": 12345678.12345678, \"b\": \"x\"}", std::string(5000, ' ') + "[9007199254740993]",
                                   // whitespace of each kind, and strings whose runs stop at each offset of 16
                                   // bytes, across the buffers' edges; the same text cut by errors
                                   spaced_strings(""), spaced_strings("\"ab\x01" "cd\","), spaced_strings("x"), "[1 ,\n\t 2 x]"};
  tarnwick::InputLimits lowered;
  lowered.max_value_bytes = 100;  // a stack of at most 153 bytes: never the first 256
  int differ = 0, compared = 0;
  std::string first;
  for (const char* schema_text : schemas) {
    tarnwick::SchemaTree tree;
    rapidjson::StringStream schema_stream(schema_text);
    tarnwick::parse_schema_tree(schema_stream, tree);
    const std::unique_ptr<tarnwick::CompiledSchema> schema = tarnwick::compile_schema(tree.document);
    for (const std::string& document : documents) {
      for (const tarnwick::InputLimits& limits : {tarnwick::InputLimits(), lowered}) {
        rapidjson::StringStream text(document.c_str());
        const std::string expected = verdict_through(*schema, limits, text);
        std::vector<std::string> got;
        tarnwick::SpanStream span(document.data(), document.size());
        got.push_back(verdict_through(*schema, limits, span));
        for (size_t size : {size_t(4096), size_t(61), size_t(33), size_t(4)}) {
          FILE* file = fmemopen(const_cast<char*>(document.data()), document.size(), "r");
          std::vector<char> buffer(size);
          tarnwick::FileStream stream(file, buffer.data(), buffer.size());
          got.push_back(verdict_through(*schema, limits, stream));
          std::fclose(file);
        }
        for (const std::string& g : got) {
          ++compared;
          if (g != expected && !differ++) first = document.substr(0, 60) + ": " + expected + " / " + g;
        }
      }
    }
  }
  check(differ == 0 && compared > 0, "verdicts alike through StringStream and the package's streams", first);
}

}  // namespace

// The table of member names and enum strings against a map, sealed or not,
// on sets of every size up to past the one-place form's limit: random names
// of 0 to 12 bytes, and names alike in length and outer bytes, which that
// form cannot tell apart by its hash. Every name is found with its value;
// absent names (the names with a middle byte changed, longer, shorter) are
// not.
void name_tables() {
  std::mt19937 random(7);
  const char alphabet[] = "abcxyz_-09.A\xc3\xa9";
  std::string detail;
  for (int round = 0; round < 300 && detail.empty(); ++round) {
    const size_t count = round % 41;
    const bool alike = round % 3 == 0;
    std::map<std::string, uint32_t> expected;
    std::vector<std::string> names;
    while (names.size() < count) {
      std::string name;
      if (alike) {
        name = "abcd" + std::string(1, alphabet[random() % (sizeof alphabet - 1)]) + "wxyz";
        name += std::string(random() % 3, 'q');
      } else {
        for (size_t len = random() % 13; len > 0; --len) name += alphabet[random() % (sizeof alphabet - 1)];
      }
      if (expected.count(name)) continue;
      expected[name] = static_cast<uint32_t>(names.size());
      names.push_back(name);
    }
    for (int sealed = 0; sealed < 2 && detail.empty(); ++sealed) {
      tarnwick::program::NameTable table;
      for (size_t i = 0; i < names.size(); ++i) table.add(names[i], static_cast<uint32_t>(i));
      if (sealed) table.seal();
      std::vector<std::string> probes(names);
      for (const std::string& n : names) {
        probes.push_back(n + "a");
        if (!n.empty()) probes.push_back(n.substr(0, n.size() - 1));
        if (n.size() > 2) probes.push_back(n.substr(0, n.size() / 2) + "#" + n.substr(n.size() / 2 + 1));
      }
      probes.push_back("");
      for (const std::string& p : probes) {
        const std::map<std::string, uint32_t>::const_iterator e = expected.find(p);
        const uint32_t want = e == expected.end() ? uint32_t(tarnwick::program::NameTable::kMissing) : e->second;
        if (table.find(p.data(), p.size()) != want) {
          detail = "\"" + p + "\" among " + std::to_string(count) + (sealed ? " names, sealed" : " names");
          break;
        }
      }
    }
  }
  check(detail.empty(), "name tables find every name and no other", detail);
}

int main() {
  limits();
  read_errors();
  decimal_rule();
  number_reading();
  number_scanning();
  streams_agree();
  name_tables();
  return failures ? 1 : 0;
}
