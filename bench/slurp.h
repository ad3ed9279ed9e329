// The whole of a file as a string, for the benchmark drivers; a file that
// cannot be read ends the driver with status 2.
#ifndef TARNWICK_BENCH_SLURP_H
#define TARNWICK_BENCH_SLURP_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// The file at `path` opened for reading; one that cannot be opened ends the
// driver with status 2.
inline std::FILE* open_or_die(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::perror(path);
    std::exit(2);
  }
  return file;
}

inline std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::perror(path);
    std::exit(2);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

#endif  // TARNWICK_BENCH_SLURP_H
