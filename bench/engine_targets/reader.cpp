// The bare rapidjson Reader over a file, the floor the engine targets are
// measured against: default parse flags, a handler that accepts every event,
// a FileReadStream with a 4096-byte buffer. Built on its own, -O2 -DNDEBUG,
// against the vendored rapidjson (none of the package's code).
//
//   reader read FILE    parses the file; prints "seconds=S code=C"
//                       (code 0 well-formed, 100 not)
//   reader count FILE   the values in the file: every scalar, object and
//                       array the reader reports (member names not counted);
//                       prints "values=N"
#include <rapidjson/filereadstream.h>
#include <rapidjson/reader.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Counter : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Counter> {
  unsigned long long values = 0;
  bool Default() {
    ++values;
    return true;
  }
  bool Key(const char*, rapidjson::SizeType, bool) { return true; }
  bool EndObject(rapidjson::SizeType) { return true; }
  bool EndArray(rapidjson::SizeType) { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "read") != 0 && std::strcmp(argv[1], "count") != 0)) {
    std::fprintf(stderr, "usage: reader read|count FILE\n");
    return 2;
  }
  std::vector<char> buffer(4096);
  std::FILE* file = std::fopen(argv[2], "rb");
  if (!file) {
    std::perror(argv[2]);
    return 2;
  }
  rapidjson::FileReadStream stream(file, buffer.data(), buffer.size());
  rapidjson::Reader reader;
  if (std::strcmp(argv[1], "count") == 0) {
    Counter counter;
    reader.Parse(stream, counter);
    std::fclose(file);
    if (reader.HasParseError()) return 1;
    std::printf("values=%llu\n", counter.values);
    return 0;
  }
  const auto start = std::chrono::steady_clock::now();
  rapidjson::BaseReaderHandler<> handler;
  reader.Parse(stream, handler);
  std::fclose(file);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds=%.9f code=%d\n", seconds, reader.HasParseError() ? 100 : 0);
  return 0;
}
