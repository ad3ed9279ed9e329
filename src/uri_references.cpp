// URI references as "$ref" and "$id" hold them: resolution against a base
// (RFC 3986 section 5) and the fragment read as a JSON Pointer or a name.
// Nothing here knows R or rapidjson.
#include <cstring>
#include <string>
#include <vector>

#include "schema_notices.h"

namespace tarnwick {

namespace {

// The five parts of RFC 3986 appendix B; a part that is absent differs from
// one that is empty ("x?" has an empty query, "x" none).
struct UriParts {
  bool has_scheme = false, has_authority = false, has_query = false, has_fragment = false;
  std::string scheme, authority, path, query, fragment;
};

UriParts split(const std::string& s) {
  UriParts u;
  size_t i = 0;
  const size_t colon = s.find_first_of(":/?#");
  if (colon != std::string::npos && colon > 0 && s[colon] == ':') {
    u.has_scheme = true;
    u.scheme = s.substr(0, colon);
    i = colon + 1;
  }
  if (s.compare(i, 2, "//") == 0) {
    const size_t end = s.find_first_of("/?#", i + 2);
    u.has_authority = true;
    u.authority = s.substr(i + 2, end == std::string::npos ? std::string::npos : end - i - 2);
    i = end == std::string::npos ? s.size() : end;
  }
  size_t end = s.find_first_of("?#", i);
  u.path = s.substr(i, end == std::string::npos ? std::string::npos : end - i);
  i = end == std::string::npos ? s.size() : end;
  if (i < s.size() && s[i] == '?') {
    end = s.find('#', i);
    u.has_query = true;
    u.query = s.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    i = end == std::string::npos ? s.size() : end;
  }
  if (i < s.size() && s[i] == '#') {
    u.has_fragment = true;
    u.fragment = s.substr(i + 1);
  }
  return u;
}

// RFC 3986 section 5.2.4.
std::string remove_dot_segments(std::string in) {
  std::string out;
  while (!in.empty()) {
    if (in.compare(0, 3, "../") == 0) {
      in.erase(0, 3);
    } else if (in.compare(0, 2, "./") == 0) {
      in.erase(0, 2);
    } else if (in.compare(0, 3, "/./") == 0) {
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.compare(0, 4, "/../") == 0 || in == "/..") {
      in = in.size() == 3 ? std::string("/") : in.substr(3);
      const size_t last = out.rfind('/');
      out.erase(last == std::string::npos ? 0 : last);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      const size_t next = in.find('/', 1);
      out += in.substr(0, next);
      in.erase(0, next == std::string::npos ? in.size() : next);
    }
  }
  return out;
}

std::string joined(const UriParts& u) {
  std::string s;
  if (u.has_scheme) s += u.scheme + ":";
  if (u.has_authority) s += "//" + u.authority;
  s += u.path;
  if (u.has_query) s += "?" + u.query;
  if (u.has_fragment) s += "#" + u.fragment;
  return s;
}

bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

}  // namespace

std::string resolve_uri(const std::string& base, const std::string& reference) {
  const UriParts r = split(reference);
  const UriParts b = split(base);
  UriParts t;
  if (r.has_scheme) {
    t = r;
    t.path = remove_dot_segments(r.path);
  } else {
    t.has_scheme = b.has_scheme;
    t.scheme = b.scheme;
    if (r.has_authority) {
      t.has_authority = true;
      t.authority = r.authority;
      t.path = remove_dot_segments(r.path);
      t.has_query = r.has_query;
      t.query = r.query;
    } else {
      t.has_authority = b.has_authority;
      t.authority = b.authority;
      if (r.path.empty()) {
        t.path = b.path;
        t.has_query = r.has_query || b.has_query;
        t.query = r.has_query ? r.query : b.query;
      } else {
        if (r.path[0] == '/') {
          t.path = remove_dot_segments(r.path);
        } else {
          // Merge (section 5.2.3): the base path up to its last "/".
          std::string merged;
          if (b.has_authority && b.path.empty()) {
            merged = "/" + r.path;
          } else {
            const size_t last = b.path.rfind('/');
            merged = (last == std::string::npos ? std::string() : b.path.substr(0, last + 1)) + r.path;
          }
          t.path = remove_dot_segments(merged);
        }
        t.has_query = r.has_query;
        t.query = r.query;
      }
    }
    t.has_fragment = r.has_fragment;
    t.fragment = r.fragment;
  }
  return joined(t);
}

void split_fragment(const std::string& uri, std::string* without, std::string* fragment, bool* has_fragment) {
  const size_t hash = uri.find('#');
  *has_fragment = hash != std::string::npos;
  *without = uri.substr(0, hash);
  *fragment = *has_fragment ? uri.substr(hash + 1) : std::string();
}

bool decode_fragment(const std::string& fragment, std::string* decoded) {
  static const char kAllowed[] = "-._~!$&'()*+,;=:@/?";
  decoded->clear();
  for (size_t i = 0; i < fragment.size(); ++i) {
    const char c = fragment[i];
    if (c == '%') {
      if (i + 2 >= fragment.size() || !hex(fragment[i + 1]) || !hex(fragment[i + 2])) return false;
      decoded->push_back(static_cast<char>(hex_value(fragment[i + 1]) * 16 + hex_value(fragment[i + 2])));
      i += 2;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               (c != '\0' && std::strchr(kAllowed, c))) {
      decoded->push_back(c);
    } else {
      return false;
    }
  }
  return true;
}

bool pointer_tokens(const std::string& decoded, std::vector<std::string>* tokens) {
  tokens->clear();
  if (decoded.empty()) return true;
  if (decoded[0] != '/') return false;
  std::string token;
  for (size_t i = 1; i <= decoded.size(); ++i) {
    if (i == decoded.size() || decoded[i] == '/') {
      tokens->push_back(token);
      token.clear();
    } else if (decoded[i] == '~') {
      if (i + 1 >= decoded.size() || (decoded[i + 1] != '0' && decoded[i + 1] != '1')) return false;
      token.push_back(decoded[i + 1] == '0' ? '~' : '/');
      ++i;
    } else {
      token.push_back(decoded[i]);
    }
  }
  return true;
}

}  // namespace tarnwick
