// Where a "$ref" leads: its fragment read as a JSON Pointer with the
// characters that RFC 3986 allows in a fragment, and, under drafts 06 and 07,
// its URI resolved against the base URIs that "$id" sets (RFC 3986 section
// 5) to a schema of the same document. References to anything else are
// remote and never fetched.
//
// Included by schema/corrections.h only, in its place there.
#ifndef TARNWICK_SCHEMA_IDENTIFIERS_H
#define TARNWICK_SCHEMA_IDENTIFIERS_H

#include <rapidjson/schema.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "budgets.h"
#include "drafts.h"

namespace tarnwick {
namespace fixes {

typedef rapidjson::GenericPointer<rapidjson::Value, SchemaAllocator> SchemaPointer;

// Reads `length` bytes at `fragment` (starting with "#") as a JSON Pointer in
// URI fragment form into `out`. The library's parser refuses every character
// outside the unreserved ones unless percent-encoded, so "#/$defs/x" was no
// pointer at all; the characters RFC 3986 allows in a fragment
// ($ ! & ' ( ) * + , ; = : @ ?) are taken literally here, as if encoded.
// False when the text is no pointer.
inline bool parse_reference_fragment(const char* fragment, size_t length, SchemaPointer* out,
                                     SchemaAllocator* allocator) {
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
  SchemaPointer pointer(text.data(), text.size(), allocator);
  if (!pointer.IsValid()) return false;
  *out = pointer;
  return true;
}

// A URI reference split into the five components of RFC 3986 (appendix B).
struct UriParts {
  UriParts() : has_scheme(false), has_authority(false), has_query(false), has_fragment(false) {}
  bool has_scheme, has_authority, has_query, has_fragment;
  std::string scheme, authority, path, query, fragment;

  explicit UriParts(const std::string& s) : has_scheme(false), has_authority(false), has_query(false), has_fragment(false) {
    size_t i = s.find_first_of(":/?#");
    if (i != std::string::npos && i > 0 && s[i] == ':') {
      has_scheme = true;
      scheme = s.substr(0, i);
      i += 1;
    } else {
      i = 0;
    }
    if (s.compare(i, 2, "//") == 0) {
      has_authority = true;
      const size_t end = std::min(s.find_first_of("/?#", i + 2), s.size());
      authority = s.substr(i + 2, end - i - 2);
      i = end;
    }
    size_t end = std::min(s.find_first_of("?#", i), s.size());
    path = s.substr(i, end - i);
    i = end;
    if (i < s.size() && s[i] == '?') {
      has_query = true;
      end = std::min(s.find('#', i), s.size());
      query = s.substr(i + 1, end - i - 1);
      i = end;
    }
    if (i < s.size() && s[i] == '#') {
      has_fragment = true;
      fragment = s.substr(i + 1);
    }
  }

  // The URI without its fragment.
  std::string WithoutFragment() const {
    std::string out;
    if (has_scheme) out += scheme + ":";
    if (has_authority) out += "//" + authority;
    out += path;
    if (has_query) out += "?" + query;
    return out;
  }
};

// RFC 3986 section 5.2.4.
inline std::string remove_dot_segments(std::string in) {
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
      in = in.size() == 3 ? "/" : in.substr(3);
      const size_t last = out.rfind('/');
      out.erase(last == std::string::npos ? 0 : last);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      const size_t next = in.find('/', 1);
      const size_t n = next == std::string::npos ? in.size() : next;
      out.append(in, 0, n);
      in.erase(0, n);
    }
  }
  return out;
}

// `reference` resolved against `base` (RFC 3986 section 5.2.2), without its
// fragment; `fragment` gets the result's fragment and `has_fragment` whether
// it has one.
inline std::string resolve_uri(const std::string& base, const std::string& reference, std::string* fragment,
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
          std::string merged;
          if (b.has_authority && b.path.empty()) {
            merged = "/" + r.path;
          } else {
            const size_t slash = b.path.rfind('/');
            merged = (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + r.path;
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

// The base URIs and names that "$id" gives the schemas of one document
// (drafts 06 and 07), and the base URI in force at every "$ref" object, so
// that a reference is resolved against the schema that holds it. Only schema
// positions count: an "$id" inside "enum" or "const", or in the value of an
// unknown keyword, names nothing. A "$ref" object's own "$id" is ignored,
// like every other keyword beside a "$ref".
class Identifiers {
 public:
  typedef rapidjson::Value Value;

  Identifiers(const Value& root, SchemaAllocator* allocator) : allocator_(allocator) {
    Walk(root, SchemaPointer(), std::string());
  }

  // Where the "$ref" of `object` leads: 1 with `target` set to a pointer into
  // the document for a local reference; 0 for a reference to anything else
  // (remote, or a name or pointer that is not there to be named); -1 for an
  // object that no schema position holds, whose reference is read as under
  // draft 04.
  int Target(const Value* object, const Value& ref, SchemaPointer* target) const {
    std::unordered_map<const Value*, std::string>::const_iterator at = bases_at_.find(object);
    if (at == bases_at_.end()) return -1;
    std::string fragment;
    bool has_fragment;
    const std::string uri = resolve_uri(at->second, std::string(ref.GetString(), ref.GetStringLength()), &fragment,
                                        &has_fragment);
    std::unordered_map<std::string, SchemaPointer>::const_iterator schema = bases_.find(uri);
    if (schema == bases_.end()) return 0;
    if (fragment.empty()) {
      *target = schema->second;
      return 1;
    }
    if (fragment[0] == '/') {
      SchemaPointer within;
      const std::string text = "#" + fragment;
      if (!parse_reference_fragment(text.data(), text.size(), &within, allocator_)) return 0;
      SchemaPointer whole = schema->second;
      for (size_t i = 0; i < within.GetTokenCount(); ++i) whole = whole.Append(within.GetTokens()[i], allocator_);
      *target = whole;
      return 1;
    }
    std::unordered_map<std::string, SchemaPointer>::const_iterator named = names_.find(uri + "#" + fragment);
    if (named == names_.end()) return 0;
    *target = named->second;
    return 1;
  }

 private:
  static const Value* Member(const Value& object, const char* name) {
    Value::ConstMemberIterator m = object.FindMember(name);
    return m == object.MemberEnd() ? 0 : &m->value;
  }

  void Walk(const Value& v, const SchemaPointer& pointer, std::string base) {
    if (!v.IsObject()) return;
    const Value* ref = Member(v, "$ref");
    if (ref && ref->IsString()) {
      bases_at_.insert(std::make_pair(&v, base));
    } else if (const Value* id = Member(v, "$id")) {
      if (id->IsString()) {
        std::string fragment;
        bool has_fragment;
        base = resolve_uri(base, std::string(id->GetString(), id->GetStringLength()), &fragment, &has_fragment);
        bases_.insert(std::make_pair(base, pointer));
        if (!fragment.empty()) names_.insert(std::make_pair(base + "#" + fragment, pointer));
      }
    }
    if (pointer.GetTokenCount() == 0) bases_.insert(std::make_pair(base, pointer));

    static const char* const kSchemas[] = {"not", "additionalProperties", "additionalItems", "contains",
                                           "propertyNames", "if", "then", "else", "items"};
    static const char* const kArrays[] = {"allOf", "anyOf", "oneOf", "items"};
    static const char* const kMaps[] = {"properties", "patternProperties", "definitions", "$defs", "dependencies"};
    for (size_t k = 0; k < sizeof kSchemas / sizeof *kSchemas; ++k)
      if (const Value* s = Member(v, kSchemas[k]))
        if (s->IsObject()) Walk(*s, pointer.Append(kSchemas[k], static_cast<rapidjson::SizeType>(std::strlen(kSchemas[k])), allocator_), base);
    for (size_t k = 0; k < sizeof kArrays / sizeof *kArrays; ++k)
      if (const Value* a = Member(v, kArrays[k]))
        if (a->IsArray()) {
          const SchemaPointer q = pointer.Append(kArrays[k], static_cast<rapidjson::SizeType>(std::strlen(kArrays[k])), allocator_);
          for (rapidjson::SizeType i = 0; i < a->Size(); ++i) Walk((*a)[i], q.Append(i, allocator_), base);
        }
    for (size_t k = 0; k < sizeof kMaps / sizeof *kMaps; ++k)
      if (const Value* m = Member(v, kMaps[k]))
        if (m->IsObject()) {
          const SchemaPointer q = pointer.Append(kMaps[k], static_cast<rapidjson::SizeType>(std::strlen(kMaps[k])), allocator_);
          for (Value::ConstMemberIterator i = m->MemberBegin(); i != m->MemberEnd(); ++i)
            Walk(i->value, q.Append(i->name, allocator_), base);
        }
  }

  SchemaAllocator* allocator_;
  std::unordered_map<std::string, SchemaPointer> bases_;  // base URI -> the schema it is the base of
  std::unordered_map<std::string, SchemaPointer> names_;  // base URI # name -> the schema so named
  std::unordered_map<const Value*, std::string> bases_at_;  // "$ref" object -> the base it resolves against
};

}  // namespace fixes
}  // namespace tarnwick

#endif  // TARNWICK_SCHEMA_IDENTIFIERS_H
