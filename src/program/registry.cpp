/*
 * Pure string work on URIs, with no lookup: one function accepts an absolute URI and strips its
 * empty fragment, the other swaps the scheme of a json-schema.org URI.
 */
#include "registry.h"

#include <cctype>

namespace tarnwick {
namespace program {

bool absolute_uri(const std::string& uri, std::string* without_fragment) {
  size_t i = 0;
  while (i < uri.size() && (std::isalnum(static_cast<unsigned char>(uri[i])) ||
                            (i > 0 && (uri[i] == '+' || uri[i] == '-' || uri[i] == '.'))))
    ++i;
  if (i == 0 || i >= uri.size() || uri[i] != ':' || !std::isalpha(static_cast<unsigned char>(uri[0]))) return false;
  const size_t hash = uri.find('#');
  // A '#' passes only as the last character: "a:b#" gives "a:b", while "a:b#c" is refused. Without
  // one, hash is npos and substr(0, npos) below keeps the whole text.
  if (hash != std::string::npos && hash + 1 != uri.size()) return false;
  for (unsigned char c : uri)
    if (c <= ' ' || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' || c == '|' ||
        c == '}' || c == 0x7F)
      return false;
  *without_fragment = uri.substr(0, hash);
  return true;
}

std::string other_scheme(const std::string& uri) {
  static const std::string http = "http://json-schema.org/", https = "https://json-schema.org/";
  if (uri.compare(0, http.size(), http) == 0) return https + uri.substr(http.size());
  if (uri.compare(0, https.size(), https) == 0) return http + uri.substr(https.size());
  return std::string();
}

}  // namespace program
}  // namespace tarnwick
