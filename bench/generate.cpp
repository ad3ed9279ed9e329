// Writes the benchmark data, deterministically: the same arguments always give
// the same bytes. Output is streamed through a fixed buffer, so a 1 GB
// document costs no more memory than a small one.
//
//   generate records BYTES OUT [first-invalid]
//       a JSON array of records of at least BYTES bytes; with first-invalid
//       the first record breaks the schema (its "score" is above the maximum)
//       and every later record is the same as in the valid document
//   generate records07 BYTES OUT [first-invalid]
//       the same records in the form bench/schemas/records07.schema.json
//       (draft 07) describes: a "kind" of "customer", an address with a
//       "country" that decides between a ZIP code and a postcode, readings
//       that are sometimes written with a zero fraction (12.0); with
//       first-invalid the first record's "kind" is "supplier"
//   generate props-schema N OUT   an object schema of N properties
//   generate props-doc OUT        a small document for the props schemas
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class Writer {
 public:
  explicit Writer(const char* path) : file_(std::fopen(path, "wb")), used_(0), total_(0) {
    if (!file_) {
      std::perror(path);
      std::exit(2);
    }
  }
  ~Writer() {
    flush();
    if (std::fclose(file_) != 0) {
      std::perror("fclose");
      std::exit(2);
    }
  }
  void put(const char* s, size_t n) {
    if (used_ + n > sizeof buffer_) flush();
    std::memcpy(buffer_ + used_, s, n);
    used_ += n;
    total_ += n;
  }
  void put(const char* s) { put(s, std::strlen(s)); }
  void put(const std::string& s) { put(s.data(), s.size()); }
  void number(unsigned long long v) {
    char text[32];
    put(text, static_cast<size_t>(std::snprintf(text, sizeof text, "%llu", v)));
  }
  unsigned long long total() const { return total_; }

 private:
  void flush() {
    if (used_ && std::fwrite(buffer_, 1, used_, file_) != used_) {
      std::perror("fwrite");
      std::exit(2);
    }
    used_ = 0;
  }
  FILE* file_;
  char buffer_[1 << 16];
  size_t used_;
  unsigned long long total_;
};

// splitmix64: small, fast and the same on every platform.
class Random {
 public:
  explicit Random(unsigned long long seed) : state_(seed) {}
  unsigned long long next() {
    unsigned long long z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }

 private:
  unsigned long long state_;
};

const char* const kFirst[] = {"Alice", "Bruno", "Chiara", "Dmitri", "Elena", "Farid", "Greta", "Hiro",
                              "Ingrid", "Jonas", "Keiko", "Lars", "Marta", "Nils", "Olga", "Pavel"};
const char* const kLast[] = {"Smith", "Okafor", "Rossi", "Ivanov", "Garcia", "Haddad", "Berg", "Tanaka",
                             "Larsen", "Weber", "Sato", "Novak", "Silva", "Moreau", "Petrov", "Kowalski"};
const char* const kStatus[] = {"active", "inactive", "pending", "banned"};
const char* const kCity[] = {"Springfield", "Riverton", "Lakeside", "Fairview", "Greenville", "Oakdale"};
const char* const kStreet[] = {"Main Street", "Oak Avenue", "Elm Road", "Harbour Lane", "Mill Way", "Station Square"};
const char* const kCountry[] = {"US", "CA", "MX"};
const char* const kTag[] = {"red", "green", "blue", "amber", "violet", "teal", "ochre", "slate", "rose", "jade"};

template <size_t N>
const char* pick(Random& random, const char* const (&list)[N]) {
  return list[random.below(N)];
}

std::string lower(const char* s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  return out;
}

// The fields both record forms share, from the name to the status: one
// person drawn from the lists.
void person(Writer& out, Random& random, unsigned long long id) {
  const char* first = pick(random, kFirst);
  const char* last = pick(random, kLast);
  out.put(",\"name\":\"");
  out.put(first);
  out.put(" ");
  out.put(last);
  out.put("\",\"email\":\"");
  out.put(lower(first) + "." + lower(last));
  out.number(id % 1000);
  out.put("@example.org\",\"status\":\"");
  out.put(pick(random, kStatus));
}

void record(Writer& out, Random& random, unsigned long long id, bool invalid) {
  char text[64];
  out.put("{\"id\":");
  out.number(id);
  person(out, random, id);
  unsigned cents = random.below(10001);
  // The invalid record draws the same numbers as the valid one, so every
  // record after it is the same in both documents.
  std::snprintf(text, sizeof text, "\",\"score\":%u.%02u", cents / 100 + (invalid ? 101 : 0), cents % 100);
  out.put(text);
  std::snprintf(text, sizeof text, ",\"ratio\":0.%04u", random.below(10000));
  out.put(text);
  out.put(random.below(2) ? ",\"active\":true" : ",\"active\":false");
  out.put(",\"address\":{\"street\":\"");
  out.number(1 + random.below(999));
  out.put(" ");
  out.put(pick(random, kStreet));
  out.put("\",\"city\":\"");
  out.put(pick(random, kCity));
  std::snprintf(text, sizeof text, "\",\"zip\":\"%05u\",\"country\":\"", random.below(100000));
  out.put(text);
  out.put(pick(random, kCountry));
  out.put("\"},\"tags\":[");
  unsigned ntags = random.below(4);
  unsigned start = random.below(10);
  for (unsigned i = 0; i < ntags; ++i) {
    if (i) out.put(",");
    out.put("\"");
    out.put(kTag[(start + i * 3) % 10]);  // distinct: uniqueItems holds
    out.put("\"");
  }
  out.put("],\"readings\":[");
  unsigned nreadings = 1 + random.below(5);
  for (unsigned i = 0; i < nreadings; ++i) {
    if (i) out.put(",");
    out.number(random.below(1001));
  }
  out.put("]}");
}

// A record of the draft-07 workload: the fields of record(), in the form
// that the draft-07 schema describes.
void record07(Writer& out, Random& random, unsigned long long id, bool invalid) {
  char text[64];
  out.put(invalid ? "{\"kind\":\"supplier\",\"id\":" : "{\"kind\":\"customer\",\"id\":");
  out.number(id + 1);
  person(out, random, id);
  unsigned cents = random.below(10000);
  std::snprintf(text, sizeof text, "\",\"score\":%u.%02u", cents / 100, cents % 100);
  out.put(text);
  std::snprintf(text, sizeof text, ",\"ratio\":0.%04u", random.below(10000));
  out.put(text);
  out.put(random.below(2) ? ",\"active\":true" : ",\"active\":false");
  const char* country = pick(random, kCountry);
  out.put(",\"address\":{\"street\":\"");
  out.number(1 + random.below(999));
  out.put(" ");
  out.put(pick(random, kStreet));
  out.put("\",\"city\":\"");
  out.put(pick(random, kCity));
  out.put("\",\"country\":\"");
  out.put(country);
  if (country[0] == 'U')
    std::snprintf(text, sizeof text, "\",\"zip\":\"%05u\"}", random.below(100000));
  else
    std::snprintf(text, sizeof text, "\",\"postcode\":\"K%uA %uB%u\"}", random.below(10), random.below(10),
                  random.below(10));
  out.put(text);
  out.put(",\"tags\":[");
  unsigned ntags = 1 + random.below(4);
  unsigned start = random.below(10);
  for (unsigned i = 0; i < ntags; ++i) {
    if (i) out.put(",");
    out.put("\"");
    out.put(kTag[(start + i * 3) % 10]);
    out.put("\"");
  }
  out.put("],\"readings\":[");
  unsigned nreadings = 1 + random.below(5);
  for (unsigned i = 0; i < nreadings; ++i) {
    if (i) out.put(",");
    out.number(random.below(1001));
    if (random.below(8) == 0) out.put(".0");
  }
  out.put("]}");
}

int records(unsigned long long bytes, const char* path, bool first_invalid, bool draft07 = false) {
  Writer out(path);
  Random random(20241222);
  out.put("[\n");
  unsigned long long id = 0;
  do {
    if (id) out.put(",\n");
    if (draft07)
      record07(out, random, id, first_invalid && id == 0);
    else
      record(out, random, id, first_invalid && id == 0);
    ++id;
  } while (out.total() + 2 < bytes);
  out.put("\n]\n");
  return 0;
}

// Property i of the props schemas; the kinds cycle so that every schema size
// has the same mix of keywords.
void property_schema(Writer& out, unsigned i) {
  switch (i % 6) {
    case 0: out.put("{\"type\":\"integer\",\"minimum\":0,\"maximum\":1000000}"); break;
    case 1: out.put("{\"type\":\"string\",\"pattern\":\"^[a-z]+[0-9]*$\",\"maxLength\":32}"); break;
    case 2: out.put("{\"enum\":[\"north\",\"south\",\"east\",\"west\"]}"); break;
    case 3: out.put("{\"type\":\"number\",\"minimum\":0,\"exclusiveMaximum\":true,\"maximum\":1}"); break;
    case 4: out.put("{\"type\":\"boolean\"}"); break;
    default:
      out.put("{\"type\":\"object\",\"additionalProperties\":false,\"required\":[\"x\",\"y\"],"
              "\"properties\":{\"x\":{\"type\":\"integer\"},\"y\":{\"type\":\"integer\"}}}");
  }
}

void property_value(Writer& out, unsigned i) {
  switch (i % 6) {
    case 0: out.number(1000 + i); break;
    case 1: out.put("\"value"); out.number(i); out.put("\""); break;
    case 2: out.put("\"east\""); break;
    case 3: out.put("0.25"); break;
    case 4: out.put("true"); break;
    default: out.put("{\"x\":1,\"y\":2}");
  }
}

const unsigned kDocumentProperties = 10;

int props_schema(unsigned n, const char* path) {
  Writer out(path);
  out.put("{\"$schema\":\"http://json-schema.org/draft-04/schema#\",\"type\":\"object\",\"properties\":{");
  for (unsigned i = 0; i < n; ++i) {
    if (i) out.put(",");
    out.put("\n\"p");
    out.number(i);
    out.put("\":");
    property_schema(out, i);
  }
  out.put("},\n\"required\":[");
  unsigned required = n < kDocumentProperties ? n : kDocumentProperties;
  for (unsigned i = 0; i < required; ++i) {
    if (i) out.put(",");
    out.put("\"p");
    out.number(i);
    out.put("\"");
  }
  out.put("]}\n");
  return 0;
}

int props_doc(const char* path) {
  Writer out(path);
  out.put("{");
  for (unsigned i = 0; i < kDocumentProperties; ++i) {
    if (i) out.put(",");
    out.put("\"p");
    out.number(i);
    out.put("\":");
    property_value(out, i);
  }
  out.put("}\n");
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: generate records BYTES OUT [first-invalid]\n"
               "       generate records07 BYTES OUT [first-invalid]\n"
               "       generate props-schema N OUT\n"
               "       generate props-doc OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string what = argv[1];
  if (what == "records" && (argc == 4 || argc == 5))
    return records(std::strtoull(argv[2], NULL, 10), argv[3],
                   argc == 5 && std::string(argv[4]) == "first-invalid");
  if (what == "records07" && (argc == 4 || argc == 5))
    return records(std::strtoull(argv[2], NULL, 10), argv[3],
                   argc == 5 && std::string(argv[4]) == "first-invalid", true);
  if (what == "props-schema" && argc == 4)
    return props_schema(static_cast<unsigned>(std::strtoul(argv[2], NULL, 10)), argv[3]);
  if (what == "props-doc" && argc == 3) return props_doc(argv[2]);
  return usage();
}
