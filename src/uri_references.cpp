// URI references as "$ref" and "$id" hold them, for the notices walk of an
// engine that does not resolve them itself: resolution against a base
// (RFC 3986 section 5) and the fragment read as a JSON Pointer with the
// characters a URI fragment allows. When the engine's schema code has its own
// (schema/identifiers.h), this file compiles to nothing and the walk uses
// those. Nothing here knows R.
#include "schema_notices.h"

#ifndef TARNWICK_SCHEMA_IDENTIFIERS_H

#include <algorithm>
#include <cstring>
#include <string>

namespace tarnwick {
namespace fixes {

namespace {

// The five parts of RFC 3986 appendix B; a part that is absent differs from
// one that is empty ("x?" has an empty query, "x" none).
struct UriParts {
  bool has_scheme = false, has_authority = false, has_query = false, has_fragment = false;
  std::string scheme, authority, path, query, fragment;

  explicit UriParts(const std::string& s) {
    size_t i = 0;
    const size_t colon = s.find_first_of(":/?#");
    if (colon != std::string::npos && colon > 0 && s[colon] == ':') {
      has_scheme = true;
      scheme = s.substr(0, colon);
      i = colon + 1;
    }
    if (s.compare(i, 2, "//") == 0) {
      const size_t end = std::min(s.find_first_of("/?#", i + 2), s.size());
      has_authority = true;
      authority = s.substr(i + 2, end - i - 2);
      i = end;
    }
    size_t end = std::min(s.find_first_of("?#", i), s.size());
    path = s.substr(i, end - i);
    i = end;
    if (i < s.size() && s[i] == '?') {
      end = std::min(s.find('#', i), s.size());
      has_query = true;
      query = s.substr(i + 1, end - i - 1);
      i = end;
    }
    if (i < s.size() && s[i] == '#') {
      has_fragment = true;
      fragment = s.substr(i + 1);
    }
  }
  UriParts() {}

  std::string WithoutFragment() const {
    std::string s;
    if (has_scheme) s += scheme + ":";
    if (has_authority) s += "//" + authority;
    s += path;
    if (has_query) s += "?" + query;
    return s;
  }
};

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
      const size_t next = std::min(in.find('/', 1), in.size());
      out.append(in, 0, next);
      in.erase(0, next);
    }
  }
  return out;
}

}  // namespace

std::string resolve_uri(const std::string& base, const std::string& reference, std::string* fragment,
                        bool* has_fragment) {
  const UriParts r(reference), b(base);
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
  }
  *fragment = r.fragment;
  *has_fragment = r.has_fragment;
  return t.WithoutFragment();
}

bool parse_reference_fragment(const char* fragment, size_t length, SchemaDocument::PointerType* out,
                              SchemaAllocator* allocator) {
  // The library's parser takes only unreserved characters literally: the
  // others that a fragment may hold are encoded for it.
  static const char kLiteral[] = "$!&'()*+,;=:@?";
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(length + 16);
  for (size_t i = 0; i < length; ++i) {
    const char c = fragment[i];
    if (c != '\0' && std::strchr(kLiteral, c)) {
      text += '%';
      text += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
      text += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      text += c;
    }
  }
  SchemaDocument::PointerType pointer(text.data(), text.size(), allocator);
  if (!pointer.IsValid()) return false;
  *out = pointer;
  return true;
}

}  // namespace fixes
}  // namespace tarnwick

#endif  // TARNWICK_SCHEMA_IDENTIFIERS_H
