/*
 * Turns the references of a schema document into paths from its root, and paths into values or
 * fragment text. The constructor of Identifiers walks the schemas once, carrying the base URI
 * down, and notes which URI or name stands for which path and the base in force at each reference.
 * Afterwards target() resolves a reference against the base noted for its object, and locate()
 * looks the result up in those tables. local_reference() asks them first and falls back on reading
 * the text as a plain "#/..." pointer. The tables are keyed by the addresses of values, so the
 * document must stay in place while an Identifiers is used.
 */
#include "references.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {
namespace program {

namespace {

// The characters a pointer token may hold unescaped. '~' passes here because parse_fragment()
// reads "~0" and "~1" itself, and '/' is missing because it ends the token before this test.
bool unreserved(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

int hex_digit(char h) {
  if (h >= '0' && h <= '9') return h - '0';
  if (h >= 'A' && h <= 'F') return h - 'A' + 10;
  if (h >= 'a' && h <= 'f') return h - 'a' + 10;
  return -1;
}

// One "%XX" at `at`, or -1.
int percent_byte(const std::string& s, size_t at) {
  // The size test keeps both digits inside the string: in "ab%4" an escape at 2 would need 5
  // characters, so the answer is -1.
  if (at >= s.size() || s[at] != '%' || at + 3 > s.size()) return -1;
  const int high = hex_digit(s[at + 1]), low = hex_digit(s[at + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// One code point written as "%XX" bytes from `at`: its bytes into `out`, the
// text it took into `taken`. False when it is not well-formed UTF-8.
bool percent_code_point(const std::string& s, size_t at, std::string* out, size_t* taken) {
  const int first = percent_byte(s, at);
  if (first < 0) return false;
  out->assign(1, static_cast<char>(first));
  *taken = 3;
  if (first < 0x80) return true;
  // `low` and `high` bound the second byte alone, where UTF-8 is stricter after some first bytes:
  // E0 needs A0 or more and F0 needs 90 or more (no overlong forms), ED at most 9F (no
  // surrogates), F4 at most 8F (nothing above U+10FFFF). First bytes 80 to C1 and F5 to FF begin
  // nothing.
  int tail = 0;
  int low = 0x80, high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) tail = 1;
  else if (first == 0xE0) tail = 2, low = 0xA0;
  else if ((first >= 0xE1 && first <= 0xEC) || first == 0xEE || first == 0xEF) tail = 2;
  else if (first == 0xED) tail = 2, high = 0x9F;
  else if (first == 0xF0) tail = 3, low = 0x90;
  else if (first >= 0xF1 && first <= 0xF3) tail = 3;
  else if (first == 0xF4) tail = 3, high = 0x8F;
  else return false;
  // Each continuation byte must be an escape too. "%C3%A9" gives two bytes and `taken` 6; "%C3"
  // followed by a bare character fails.
  for (int k = 0; k < tail; ++k) {
    const int b = percent_byte(s, at + *taken);
    if (b < 0) return false;
    *taken += 3;
    out->push_back(static_cast<char>(b));
    if (k == 0 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return false;
  }
  return true;
}

// The array position a token stands for, or kNoIndex when it can only be a member name. A leading
// zero is refused, as JSON Pointer demands: "0" is 0 and "10" is 10, but "01" and the empty token
// are names.
uint32_t index_of(const std::string& name, bool digits) {
  if (!digits || name.empty() || (name.size() > 1 && name[0] == '0')) return kNoIndex;
  uint32_t n = 0;
  for (char c : name) {
    const uint32_t m = n * 10 + static_cast<uint32_t>(c - '0');
    if (m < n) return kNoIndex;
    n = m;
  }
  return n;
}

// The pointer text after '#', every character of the fragment set that a
// pointer would refuse written as its escape.
std::string escaped_fragment(const char* text, size_t length) {
  // These may stand bare in a URI fragment, yet unreserved() refuses them, so "#/a$b" is rewritten
  // as "#/a%24b" and then decoded like any other escape.
  static const char kLiteral[] = "$!&'()*+,;=:@?";
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(length + 16);
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    // strchr() also finds the terminating NUL of kLiteral, so without the first test a NUL in the
    // text would be taken for one of these characters.
    if (c != '\0' && std::strchr(kLiteral, c)) {
      out += '%';
      out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
      out += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// `text` must begin with '#', which is skipped unchecked. "#" gives the empty path, the root;
// "#/a~1b/3" gives the tokens "a/b" and "3", the second with index 3. Anything else than '/' after
// the '#' is refused, so a plain name is no pointer. `*out` is written only on success.
bool parse_fragment(const char* text, size_t length, Path* out) {
  const std::string s = escaped_fragment(text, length);
  size_t i = 1;  // past '#'
  if (i != s.size() && s[i] != '/') return false;
  Path path;
  while (i < s.size()) {
    ++i;  // the '/'
    Token token;
    bool digits = true;
    while (i < s.size() && s[i] != '/') {
      char c = s[i];
      if (c == '%') {
        std::string bytes;
        size_t taken;
        if (!percent_code_point(s, i, &bytes, &taken)) return false;
        // Leaves `i` on the last character of the escape, so that the ++i shared with unescaped
        // characters steps past it.
        i += taken - 1;
        // A code point of several bytes is neither a digit nor '~', so it joins the name whole and
        // skips the checks below.
        if (bytes.size() > 1) {
          token.name += bytes;
          digits = false;
          ++i;
          continue;
        }
        c = bytes[0];
      } else if (!unreserved(static_cast<unsigned char>(c))) {
        return false;
      }
      ++i;
      // Tested after percent-decoding, so "%7E1" means '/' just as "~1" does. A '/' that comes
      // from an escape joins the name and does not split the token. A '~' followed by anything but
      // 0 or 1 makes the whole fragment invalid.
      if (c == '~') {
        if (i >= s.size()) return false;
        if (s[i] == '0') c = '~';
        else if (s[i] == '1') c = '/';
        else return false;
        ++i;
      }
      if (c < '0' || c > '9') digits = false;
      token.name += c;
    }
    token.index = index_of(token.name, digits);
    path.push_back(std::move(token));
  }
  *out = std::move(path);
  return true;
}

// The container decides how a token is read: "0" is a member name in an object and a position in
// an array. Null when a step finds nothing, or when tokens remain at a value that is neither.
const rapidjson::Value* value_at(const rapidjson::Value& root, const Path& path) {
  const rapidjson::Value* v = &root;
  for (const Token& t : path) {
    if (v->IsObject()) {
      rapidjson::Value::ConstMemberIterator m =
          v->FindMember(rapidjson::Value(rapidjson::StringRef(t.name.data(), static_cast<rapidjson::SizeType>(t.name.size()))));
      v = m == v->MemberEnd() ? nullptr : &m->value;
    } else if (v->IsArray()) {
      v = t.index == kNoIndex || t.index >= v->Size() ? nullptr : &(*v)[t.index];
    } else {
      v = nullptr;
    }
    if (!v) return nullptr;
  }
  return v;
}

// The token gets no index even when the name is all digits, so this is for members of objects;
// value_at() would find nothing with it in an array. Elements need the overload that takes an
// index.
Path append(const Path& path, const char* name, size_t length) {
  Path out(path);
  out.push_back(Token{std::string(name, length), kNoIndex});
  return out;
}

Path append(const Path& path, uint32_t index) {
  Path out(path);
  out.push_back(Token{std::to_string(index), index});
  return out;
}

// The way back from parse_fragment(): the name "a/b c" is written "a~1b%20c". Bytes are escaped
// one by one, so a code point of two bytes becomes two escapes.
std::string fragment_of(const Path& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out("#");
  for (const Token& t : path) {
    out += '/';
    // Unsigned, so that a byte from 0x80 up gives an index from 0 to 15 in `hex` below.
    for (unsigned char c : t.name) {
      if (c == '~') {
        out += "~0";
      } else if (c == '/') {
        out += "~1";
      } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
  }
  return out;
}

// --- URIs (RFC 3986) ---------------------------------------------------------

namespace {

// The five parts of a URI reference, split but not decoded. The flags tell a part that is absent
// from one that is empty: "a?" has a query and "a" has none, and resolving treats them
// differently.
struct UriParts {
  bool has_scheme = false, has_authority = false, has_query = false, has_fragment = false;
  std::string scheme, authority, path, query, fragment;

  UriParts() {}
  explicit UriParts(const std::string& s) {
    size_t i = s.find_first_of(":/?#");
    // A ':' ends a scheme only if it comes before any '/', '?' or '#' and is not the first
    // character: "a/b:c" is all path.
    if (i != std::string::npos && i > 0 && s[i] == ':') {
      has_scheme = true;
      scheme = s.substr(0, i);
      i += 1;
    } else {
      i = 0;
    }
    if (s.compare(i, 2, "//") == 0) {
      has_authority = true;
      // find_first_of() gives npos, the largest size_t, when nothing is found, so the minimum is
      // then the end of the string.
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

  std::string without_fragment() const {
    std::string out;
    if (has_scheme) out += scheme + ":";
    if (has_authority) out += "//" + authority;
    out += path;
    if (has_query) out += "?" + query;
    return out;
  }
};

// Moves the path from `in` to `out` one segment at a time, each with its leading '/', and lets
// ".." take the last one back. "/a/b/../c" builds "/a/b", falls back to "/a" and ends as "/a/c".
// Every turn shortens `in`, so the loop ends.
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
      in = in.size() == 3 ? "/" : in.substr(3);
      // With nothing left in `out`, a ".." above the top is dropped: "/../a" becomes "/a".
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

// `reference` resolved against `base`, without its fragment, which goes
// to `fragment`.
std::string resolve_uri(const std::string& base, const std::string& reference, std::string* fragment) {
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
      // A reference such as "#x" or "?q" stays on the base's own path, and keeps the base's query
      // unless it brings one.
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
            // The last segment of the base gives way to the reference: "b.json" against "d/a.json"
            // is "d/b.json".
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
  return t.without_fragment();
}

const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
  rapidjson::Value::ConstMemberIterator m = object.FindMember(name);
  return m == object.MemberEnd() ? nullptr : &m->value;
}

}  // namespace

Identifiers::Identifiers(const rapidjson::Value& root, int draft, const std::string& base) : draft_(draft) {
  walk(root, Path(), base);
}

// Only the places that hold schemas are walked: an "$id" inside "enum" or an
// unknown keyword names nothing.
const rapidjson::Value* Identifiers::resource_of(const rapidjson::Value* object) const {
  // Null for an object the walk did not reach, and for every object before 2019-09, since only the
  // later drafts fill this table.
  std::unordered_map<const rapidjson::Value*, const rapidjson::Value*>::const_iterator r = resource_of_.find(object);
  return r == resource_of_.end() ? nullptr : r->second;
}

const Path& Identifiers::resource_path(const rapidjson::Value* resource) const {
  // `resource` must be one that resource_of() gave: the lookup is not checked, and walk() records
  // a path for each of those.
  return resource_paths_.find(resource)->second;
}

const Identifiers::Anchors* Identifiers::dynamic_anchors(const rapidjson::Value* resource) const {
  std::unordered_map<const rapidjson::Value*, Anchors>::const_iterator a = dynamic_anchors_.find(resource);
  return a == dynamic_anchors_.end() ? nullptr : &a->second;
}

// `base` is a copy, so an identifier changes it for this schema and those below it, not for its
// siblings. An empty path marks the root.
void Identifiers::walk(const rapidjson::Value& v, const Path& path, std::string base) {
  if (!v.IsObject()) {
    if (path.empty()) {  // a boolean document: its URI names it
      bases_.insert(std::make_pair(base, path));
      root_base_ = base;
    }
    return;
  }
  // The resource of the enclosing schema comes back when this one is walked.
  struct Restore {
    const rapidjson::Value*& resource;
    const rapidjson::Value* saved;
    // Runs on every way out of walk(), the early return for the older drafts included.
    ~Restore() { resource = saved; }
  } restore{resource_, resource_};
  const bool later = draft_ >= 2019;
  if (path.empty()) resource_ = &v;
  const rapidjson::Value* ref = member(v, "$ref");
  const bool refers = ref && ref->IsString();
  // Before 2019-09 a "$ref" replaces the whole object, so an identifier beside it is not read and
  // the enclosing base stays in force.
  if (refers && !later) {
    bases_at_.insert(std::make_pair(&v, base));
  } else if (const rapidjson::Value* id = member(v, draft_ == 4 ? "id" : "$id")) {
    if (id->IsString()) {
      std::string fragment;
      base = resolve_uri(base, std::string(id->GetString(), id->GetStringLength()), &fragment);
      // insert() keeps an entry that is there already, so the first schema walked under a URI
      // holds it. With base "a.json", the draft 04 id "#foo" leaves "a.json" with its earlier
      // schema and only adds the name "a.json#foo" below.
      bases_.insert(std::make_pair(base, path));
      resource_ = &v;
      if (!fragment.empty()) names_.insert(std::make_pair(base + "#" + fragment, path));
    }
  }
  if (later) {
    resource_of_[&v] = resource_;
    if (resource_ == &v) resource_paths_.insert(std::make_pair(resource_, path));
    const rapidjson::Value* dynamic = member(v, draft_ >= 2020 ? "$dynamicRef" : "$recursiveRef");
    if (dynamic) {
      dynamic_ = true;
      if (dynamic->IsString()) {
        const std::string text(dynamic->GetString(), dynamic->GetStringLength());
        const size_t hash = text.find('#');
        if (hash != std::string::npos) asked_anchors_.insert(text.substr(hash + 1));
      }
    }
    // Only objects with a reference get a base here, and that is how target() knows them.
    if (refers || dynamic) bases_at_.insert(std::make_pair(&v, base));
    if (const rapidjson::Value* name = member(v, "$dynamicAnchor"))
      if (name->IsString() && draft_ >= 2020)
        dynamic_anchors_[resource_].push_back(std::make_pair(std::string(name->GetString(), name->GetStringLength()), path));
    // Either anchor is also an ordinary name, so a plain "$ref" can reach a dynamic anchor too.
    for (const char* anchor : {"$anchor", "$dynamicAnchor"})
      if (const rapidjson::Value* name = member(v, anchor))
        if (name->IsString()) names_.insert(std::make_pair(base + "#" + std::string(name->GetString(), name->GetStringLength()), path));
  }
  // The root is entered under its base even without an identifier, so that "#/..." finds a
  // document there. This has to come after its own identifier has been resolved.
  if (path.empty()) {
    bases_.insert(std::make_pair(base, path));
    root_base_ = base;
  }

  static const char* const kSchemas[] = {"not", "additionalProperties", "additionalItems", "contains",
                                         "propertyNames", "if", "then", "else", "items"};
  static const char* const kArrays[] = {"allOf", "anyOf", "oneOf", "items"};
  // A value of "dependencies" may be a list of names; walk() returns at once for it, as for
  // anything below the root that is no object.
  static const char* const kMaps[] = {"properties", "patternProperties", "definitions", "$defs", "dependencies"};
  for (const char* keyword : kSchemas)
    if (const rapidjson::Value* s = member(v, keyword))
      if (s->IsObject()) walk(*s, append(path, keyword, std::strlen(keyword)), base);
  for (const char* keyword : kArrays)
    if (const rapidjson::Value* a = member(v, keyword))
      if (a->IsArray()) {
        const Path q = append(path, keyword, std::strlen(keyword));
        for (rapidjson::SizeType i = 0; i < a->Size(); ++i) walk((*a)[i], append(q, i), base);
      }
  for (const char* keyword : kMaps)
    if (const rapidjson::Value* m = member(v, keyword))
      if (m->IsObject()) {
        const Path q = append(path, keyword, std::strlen(keyword));
        for (rapidjson::Value::ConstMemberIterator i = m->MemberBegin(); i != m->MemberEnd(); ++i)
          walk(i->value, append(q, i->name.GetString(), i->name.GetStringLength()), base);
      }
  if (!later) return;
  static const char* const kLaterSchemas[] = {"unevaluatedProperties", "unevaluatedItems", "contentSchema"};
  for (const char* keyword : kLaterSchemas)
    if (const rapidjson::Value* s = member(v, keyword))
      if (s->IsObject()) walk(*s, append(path, keyword, std::strlen(keyword)), base);
  if (const rapidjson::Value* a = member(v, "prefixItems"))
    if (a->IsArray()) {
      const Path q = append(path, "prefixItems", 11);
      for (rapidjson::SizeType i = 0; i < a->Size(); ++i) walk((*a)[i], append(q, i), base);
    }
  if (const rapidjson::Value* m = member(v, "dependentSchemas"))
    if (m->IsObject()) {
      const Path q = append(path, "dependentSchemas", 16);
      for (rapidjson::Value::ConstMemberIterator i = m->MemberBegin(); i != m->MemberEnd(); ++i)
        walk(i->value, append(q, i->name.GetString(), i->name.GetStringLength()), base);
    }
}

// 1: found, with the path in `*out`; 0: it leads nowhere in this document, with the reason in
// `*why` if given; -1: no base is known for `object`, so the caller has to judge the reference
// another way. `ref` must be a string.
int Identifiers::target(const rapidjson::Value* object, const rapidjson::Value& ref, Path* out,
                        Unresolved* why) const {
  std::unordered_map<const rapidjson::Value*, std::string>::const_iterator at = bases_at_.find(object);
  if (at == bases_at_.end()) return -1;
  std::string fragment;
  const std::string uri = resolve_uri(at->second, std::string(ref.GetString(), ref.GetStringLength()), &fragment);
  return locate(uri, fragment, out, why);
}

int Identifiers::locate(const std::string& uri, const std::string& fragment, Path* out, Unresolved* why) const {
  Unresolved unused;
  Unresolved& reason = why ? *why : unused;
  reason.uri = uri;
  reason.fragment = fragment;
  std::unordered_map<std::string, Path>::const_iterator schema = bases_.find(uri);
  if (schema == bases_.end()) {
    reason.reason = Unresolved::kOtherDocument;
    return 0;
  }
  if (fragment.empty()) {
    *out = schema->second;
    return 1;
  }
  if (fragment[0] == '/') {
    Path within;
    // The '#' goes back on because parse_fragment() skips the first character.
    const std::string text = "#" + fragment;
    if (!parse_fragment(text.data(), text.size(), &within)) {
      reason.reason = Unresolved::kNoPointer;
      return 0;
    }
    // A pointer counts from the schema that owns the URI, not from the document's root:
    // "/properties/x" in a schema at "/$defs/a" is "/$defs/a/properties/x". Whether anything
    // stands there is not checked; value_at() tells.
    Path whole = schema->second;
    whole.insert(whole.end(), within.begin(), within.end());
    *out = std::move(whole);
    return 1;
  }
  // Names are compared as written, with no escapes decoded on either side.
  std::unordered_map<std::string, Path>::const_iterator named = names_.find(uri + "#" + fragment);
  if (named == names_.end()) {
    reason.reason = Unresolved::kNoName;
    return 0;
  }
  *out = named->second;
  return 1;
}

// The URIs that references name and no schema here holds. They come in no fixed order, and one
// that several references name is listed once for each.
std::vector<std::string> Identifiers::other_documents() const {
  std::vector<std::string> uris;
  for (const std::pair<const rapidjson::Value* const, std::string>& at : bases_at_)
    for (const char* keyword : {"$ref", "$dynamicRef", "$recursiveRef"}) {
      const rapidjson::Value* ref = member(*at.first, keyword);
      if (!ref || !ref->IsString()) continue;
      std::string fragment;
      std::string uri = resolve_uri(at.second, std::string(ref->GetString(), ref->GetStringLength()), &fragment);
      if (!bases_.count(uri)) uris.push_back(std::move(uri));
    }
  return uris;
}

bool local_reference(const rapidjson::Value& object, const Identifiers* identifiers, Path* target) {
  if (!object.IsObject()) return false;
  rapidjson::Value::ConstMemberIterator ref = object.FindMember("$ref");
  if (ref == object.MemberEnd() || !ref->value.IsString()) return false;
  if (identifiers) {
    const int found = identifiers->target(&object, ref->value, target);
    // An answer of 0 is final: the text is not tried again as a plain pointer, which would ignore
    // the base in force.
    if (found >= 0) return found == 1;
  }
  const char* s = ref->value.GetString();
  const size_t n = ref->value.GetStringLength();
  // Without a known base only text beginning with '#' can be local, and parse_fragment() then
  // refuses "#name", so pointers alone are followed.
  if (n == 0 || s[0] != '#') return false;
  return parse_fragment(s, n, target);
}

}  // namespace program
}  // namespace tarnwick
