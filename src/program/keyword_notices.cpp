// The notices rule of each keyword (the `notice` column of the keyword
// table): what in its value the compiler does not read.
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "keywords.h"
#include "notices.h"

namespace tarnwick {
namespace program {

namespace {

typedef rapidjson::Value Value;
typedef rapidjson::SizeType SizeType;

bool named(const Value& name, const char* text) {
  const size_t n = std::strlen(text);
  return name.GetStringLength() == n && std::memcmp(name.GetString(), text, n) == 0;
}

std::string key(const KeywordSite& s) { return quoted(s.name); }

// true and false became schemas in draft 06.
std::string boolean_hint(const KeywordSite& s, const Value& v) {
  return v.IsBool() && s.notices.draft() == kDraft04 ? " (true and false are schemas only in draft 06 and later)"
                                                     : "";
}

void position(const KeywordSite& s, const std::string& otherwise) {
  s.notices.position(s.value, s.value_path(), s.rank, otherwise);
}

void element_position(const KeywordSite& s, SizeType i, const std::string& otherwise) {
  s.notices.position(s.value[i], append(s.value_path(), i), i, otherwise);
}

void add_element(const KeywordSite& s, SizeType i, const char* kind, const std::string& detail) {
  s.notices.add(append(s.value_path(), i), i, kind, detail);
}

// The members of an object value whose name came first.
template <class Visit>
void each_member(const KeywordSite& s, Visit visit) {
  std::unordered_set<std::string_view> seen;  // views of the schema document's own names
  const Path q = s.value_path();
  uint32_t rank = 0;
  for (Value::ConstMemberIterator m = s.value.MemberBegin(); m != s.value.MemberEnd(); ++m, ++rank)
    visit(*m, append(q, m->name.GetString(), m->name.GetStringLength()), rank,
          seen.insert(std::string_view(m->name.GetString(), m->name.GetStringLength())).second);
}

void schema_elements(const KeywordSite& s) {
  for (SizeType i = 0; i < s.value.Size(); ++i)
    element_position(s, i, "element " + std::to_string(i) + " of " + key(s) + " is " + described(s.value[i]) +
                               ", not a schema object, and accepts every value" + boolean_hint(s, s.value[i]));
}

bool json_type(const Value& t) {
  static const char* const kTypes[] = {"null", "boolean", "object", "array", "string", "integer", "number"};
  if (!t.IsString()) return false;
  for (const char* name : kTypes)
    if (named(t, name)) return true;
  return false;
}

}  // namespace

void notice_unknown(const KeywordSite& s) {
  const std::string k = key(s);
  const std::string drafts = drafts_with(s.name.GetString(), s.name.GetStringLength());
  if (named(s.name, "$defs")) {
    s.notices.lacks(s.value_path(), s.rank, s.name);
    s.add(kUnknownKeyword, k + " is a keyword of draft 2019-09 and later, not of draft 04; a schema in it applies "
                               "only where a \"$ref\" names it");
  } else if (!drafts.empty()) {
    s.notices.lacks(s.value_path(), s.rank, s.name);
    s.add(kUnknownKeyword, k + " is a keyword of " + drafts + ", not of " + draft_words(s.notices.draft()) +
                               ", and is ignored");
  } else {
    s.add(kUnknownKeyword, k + " is not a keyword of " + draft_words(s.notices.draft()) + " and is ignored");
  }
}

// "format" as the mode of the program reads it: not implemented (the four
// operations, drafts 04 to 07), asserted (a name the validator does not
// know is noticed), not asserted (formats = FALSE), or an annotation (2019-09
// and later, unless the meta-schema asks for assertion).
void notice_format(const KeywordSite& s) {
  const NoticeRecorder& n = s.notices;
  const bool later = n.draft() >= kDraft2019;
  if (n.format_mode() == kFormatsIgnored) {
    if (!later) s.add(kUnknownKeyword, key(s) + " is not implemented and is ignored");
    return;
  }
  if (!later && n.local(s.object)) {
    s.add(kUnknownKeyword, key(s) + " beside a local \"$ref\" is ignored: in " + draft_words(n.draft()) +
                               " a reference replaces its whole schema object");
    return;
  }
  if (!s.value.IsString()) {
    s.add(kNotASchema, key(s) + " is " + described(s.value) + ", not the name of a format, and is ignored");
    return;
  }
  const std::string name = quoted(s.value);
  if (n.asserts_formats()) {
    if (!formats::checker(std::string_view(s.value.GetString(), s.value.GetStringLength())))
      s.add(kUnknownFormat, key(s) + " names " + name + ", a format the validator does not know, and is ignored");
  } else if (n.format_mode() == kFormatsNone) {
    s.add(kFormatNotAsserted, key(s) + " " + name + " is not checked: formats are not asserted (formats = FALSE)");
  } else {
    s.add(kAnnotationNotice, key(s) + " " + name + " is an annotation in " + draft_words(n.draft()) +
                                 " and is not checked (formats = TRUE asserts it)");
  }
}

void notice_type(const KeywordSite& s) {
  const Value& v = s.value;
  if (v.IsString()) {
    if (!json_type(v))
      s.add(kNotASchema, "\"type\" names " + quoted(v) + ", which is not a JSON type, so no value matches it");
  } else if (v.IsArray()) {
    if (v.Empty()) s.add(kNotASchema, "\"type\" lists no type, so no value matches it");
    for (SizeType i = 0; i < v.Size(); ++i)
      if (!json_type(v[i]))
        add_element(s, i, kNotASchema,
                    "element " + std::to_string(i) + " of \"type\" is " +
                        (v[i].IsString() ? quoted(v[i]) : described(v[i])) + ", not a JSON type, and matches no value");
  } else {
    s.add(kNotASchema,
          "\"type\" is " + described(v) + ", neither a type name nor an array of them, so no value matches it");
  }
}

void notice_enum(const KeywordSite& s) {
  if (!s.value.IsArray())
    s.add(kNotASchema, key(s) + " is " + described(s.value) + ", not an array, and is ignored");
  else if (s.value.Empty() && s.notices.draft() >= kDraft2019)
    s.add(kNotASchema, key(s) + " is an empty array, so no value matches it");
  else if (s.value.Empty())
    s.add(kNotASchema, key(s) + " is an empty array and is ignored");
}

void notice_schema_list(const KeywordSite& s) {
  if (!s.value.IsArray())
    s.add(kNotASchema, key(s) + " is " + described(s.value) + ", not an array of schemas, and is ignored");
  else if (s.value.Empty())
    s.add(kNotASchema, key(s) + " is an empty array and is ignored");
  else
    schema_elements(s);
}

void notice_not(const KeywordSite& s) {
  position(s, key(s) + " is " + described(s.value) + ", not a schema object, and is ignored" +
                  boolean_hint(s, s.value));
}

void notice_subschema(const KeywordSite& s) {
  const std::string k = key(s);
  if ((named(s.name, "then") || named(s.name, "else")) && !s.object.HasMember("if"))
    s.add(kUnknownKeyword, k + " without \"if\" in this schema object is ignored");
  position(s, k + " is " + described(s.value) + ", neither a schema object, true nor false, and is ignored");
}

// "properties", "patternProperties", "definitions" and "$defs": names to
// schemas.
void notice_schema_map(const KeywordSite& s) {
  const std::string k = key(s);
  if (!s.value.IsObject()) {
    s.add(kNotASchema, k + " is " + described(s.value) + ", not an object, and is ignored");
    return;
  }
  const bool definitions = named(s.name, "definitions") || named(s.name, "$defs");
  const bool patterns = named(s.name, "patternProperties");
  each_member(s, [&](const Value::Member& m, const Path& at, uint32_t rank, bool first) {
    // The common case, a schema where one belongs, composes no text.
    if (first && !(patterns && s.notices.ignored(m.name)) && s.notices.takes_schema(m.value)) {
      s.notices.position(m.value, at, rank, std::string());
      return;
    }
    const std::string name = quoted(m.name);
    if (!first) {
      s.notices.add(at, rank, kUnknownKeyword, k + " names " + name + " again; the later one is ignored");
      return;
    }
    if (patterns && s.notices.ignored(m.name))
      s.notices.add(at, rank, kInvalidPattern,
                    k + " name " + name +
                        " is not a regular expression the validator can compile; its schema never applies");
    s.notices.position(m.value, at, rank,
                       (definitions ? "definition " : "member ") + name + " of " + k + " is " + described(m.value) +
                           ", not a schema object, and " +
                           (definitions ? "a reference to it counts as the empty schema {}" : "accepts every value") +
                           boolean_hint(s, m.value));
  });
}

void notice_required(const KeywordSite& s) {
  const Value& v = s.value;
  if (!v.IsArray()) {
    s.add(kNotASchema, key(s) + " is " + described(v) + ", not an array of property names, and is ignored" +
                           (v.IsBool() ? " (true and false are draft 03's form of \"required\")" : ""));
    return;
  }
  for (SizeType i = 0; i < v.Size(); ++i)
    if (!v[i].IsString())
      add_element(s, i, kNotASchema,
                  "element " + std::to_string(i) + " of " + key(s) + " is " + described(v[i]) +
                      ", not a property name, and is ignored");
}

void notice_dependencies(const KeywordSite& s) {
  const std::string k = key(s);
  if (!s.value.IsObject()) {
    s.add(kNotASchema, k + " is " + described(s.value) + ", not an object, and is ignored");
    return;
  }
  each_member(s, [&](const Value::Member& m, const Path& at, uint32_t rank, bool first) {
    const std::string name = quoted(m.name);
    const Value& d = m.value;
    if (!first) {
      s.notices.add(at, rank, kUnknownKeyword, k + " names " + name + " again; the later one is ignored");
    } else if (d.IsArray()) {
      for (SizeType j = 0; j < d.Size(); ++j)
        if (!d[j].IsString())
          s.notices.add(append(at, j), j, kNotASchema,
                        "element " + std::to_string(j) + " of dependency " + name + " is " + described(d[j]) +
                            ", not a property name, and is ignored");
    } else {
      s.notices.position(d, at, rank,
                         "dependency " + name + " is " + described(d) +
                             ", neither an array of property names nor a schema object, and is ignored");
    }
  });
}

void notice_boolean_or_schema(const KeywordSite& s) {
  if (!s.value.IsBool())
    position(s, key(s) + " is " + described(s.value) + ", neither true, false nor a schema object, and is ignored");
}

void notice_count(const KeywordSite& s) {
  uint32_t unused;
  if (!read_count(s.value, s.notices.draft(), &unused))
    s.add(kNotASchema,
          key(s) + " is " + described(s.value) + ", not a whole number from 0 to 4294967295, and is ignored");
}

void notice_items(const KeywordSite& s) {
  if (s.value.IsArray())
    schema_elements(s);
  else
    position(s, key(s) + " is " + described(s.value) + ", neither a schema object nor an array of them, and is ignored" +
                    boolean_hint(s, s.value));
}

void notice_boolean(const KeywordSite& s) {
  if (!s.value.IsBool()) s.add(kNotASchema, key(s) + " is " + described(s.value) + ", not true or false, and is ignored");
}

void notice_pattern(const KeywordSite& s) {
  if (!s.value.IsString())
    s.add(kInvalidPattern, key(s) + " is " + described(s.value) + ", not a string, and is ignored");
  else if (s.notices.ignored(s.value))
    s.add(kInvalidPattern,
          key(s) + " " + quoted(s.value) + " is not a regular expression the validator can compile and is ignored");
}

void notice_number(const KeywordSite& s) {
  if (!s.value.IsNumber()) s.add(kNotASchema, key(s) + " is " + described(s.value) + ", not a number, and is ignored");
}

void notice_exclusive_flag(const KeywordSite& s) {
  const Value& v = s.value;
  if (v.IsNumber()) {
    s.notices.lacks(s.value_path(), s.rank, s.name);
    s.add(kUnknownKeyword, key(s) + " is " + described(v) +
                               ", its form in draft 06 and later; draft 04 reads only true or false, so it is ignored");
  } else if (!v.IsBool()) {
    s.add(kNotASchema, key(s) + " is " + described(v) + ", not true or false, and is ignored");
  }
}

void notice_exclusive_bound(const KeywordSite& s) {
  const Value& v = s.value;
  if (v.IsBool())
    s.add(kNotASchema, key(s) + " is " + described(v) + ", its form in draft 04; " + draft_words(s.notices.draft()) +
                           " reads only a number, so it is ignored");
  else if (!v.IsNumber())
    s.add(kNotASchema, key(s) + " is " + described(v) + ", not a number, and is ignored");
}

void notice_multiple_of(const KeywordSite& s) {
  if (!(s.value.IsNumber() && s.value.GetDouble() > 0.0))
    s.add(kNotASchema, key(s) + " is " + described(s.value) + ", not a number above 0, and is ignored");
}

void notice_id(const KeywordSite& s) {
  if (!s.value.IsString()) s.add(kNotASchema, key(s) + " is " + described(s.value) + ", not a URI, and is ignored");
}

// A "$ref" that is no local reference (the rule runs only then, but from
// draft 2019-09 on also for a local one beside other keywords, which has
// nothing to notice here): the rest of its object is an ordinary schema.
void notice_reference(const KeywordSite& s) {
  const Value& v = s.value;
  if (s.notices.draft() >= kDraft2019 && s.notices.local(s.object)) return;
  const char* rest = " and is ignored; the rest of this schema object applies";
  if (!v.IsString()) {
    s.add(kNotASchema, "\"$ref\" is " + described(v) + ", not a reference," + rest);
    return;
  }
  Unresolved why;
  if (s.notices.unusable_by_base(s.object, v, &why)) {
    if (why.reason == Unresolved::kOtherDocument)
      s.add(kRemoteReference, "\"$ref\" " + quoted(v) + " refers to " + quoted(why.uri.data(), why.uri.size()) +
                                  ", which is neither this document nor a schema with that \"$id\" in it and is "
                                  "never fetched," + rest);
    else if (why.reason == Unresolved::kNoName)
      s.add(kRemoteReference, "\"$ref\" " + quoted(v) + " names no schema with that \"$id\" in this document" + rest);
    else
      s.add(kRemoteReference, "\"$ref\" " + quoted(v) + " is not a JSON Pointer fragment" + rest);
    return;
  }
  if (v.GetStringLength() == 0)
    s.add(kRemoteReference, std::string("\"$ref\" is empty") + rest);
  else if (v.GetString()[0] != '#')
    s.add(kRemoteReference, "\"$ref\" " + quoted(v) + " refers to another document, which is never fetched," + rest);
  else
    s.add(kRemoteReference, "\"$ref\" " + quoted(v) + " is not a JSON Pointer fragment" + rest);
}

void notice_anchor(const KeywordSite& s) {
  if (!s.value.IsString())
    s.add(kNotASchema, key(s) + " is " + described(s.value) + ", not an anchor name, and is ignored");
}

void notice_not_built(const KeywordSite& s) {
  s.add(kUnknownKeyword, key(s) + " is not implemented in " + draft_words(s.notices.draft()) + " and is ignored");
}

// "$dynamicRef" and "$recursiveRef": noticed when they lead nowhere in this
// document.
void notice_dynamic_reference(const KeywordSite& s) {
  const Value& v = s.value;
  const char* rest = " and is ignored; the rest of this schema object applies";
  if (!v.IsString()) {
    s.add(kNotASchema, key(s) + " is " + described(v) + ", not a reference," + rest);
    return;
  }
  Unresolved why;
  if (s.notices.unusable_by_base(s.object, v, &why)) {
    if (why.reason == Unresolved::kOtherDocument)
      s.add(kRemoteReference, key(s) + " " + quoted(v) + " refers to " + quoted(why.uri.data(), why.uri.size()) +
                                  ", which is neither this document nor a schema with that \"$id\" in it and is "
                                  "never fetched," + rest);
    else if (why.reason == Unresolved::kNoName)
      s.add(kRemoteReference, key(s) + " " + quoted(v) + " names no schema with that \"$id\" or anchor in this document" + rest);
    else
      s.add(kRemoteReference, key(s) + " " + quoted(v) + " is not a JSON Pointer fragment" + rest);
  } else if (s.notices.names_nothing(s.object, v)) {
    s.add(kRemoteReference, key(s) + " " + quoted(v) + " names nothing in this schema" + rest);
  }
}

void notice_dependent_required(const KeywordSite& s) {
  const std::string k = key(s);
  if (!s.value.IsObject()) {
    s.add(kNotASchema, k + " is " + described(s.value) + ", not an object, and is ignored");
    return;
  }
  each_member(s, [&](const Value::Member& m, const Path& at, uint32_t rank, bool first) {
    const std::string name = quoted(m.name);
    const Value& d = m.value;
    if (!first) {
      s.notices.add(at, rank, kUnknownKeyword, k + " names " + name + " again; the later one is ignored");
    } else if (!d.IsArray()) {
      s.notices.add(at, rank, kNotASchema,
                    "member " + name + " of " + k + " is " + described(d) + ", not an array of property names, and is ignored");
    } else {
      for (SizeType j = 0; j < d.Size(); ++j)
        if (!d[j].IsString())
          s.notices.add(append(at, j), j, kNotASchema,
                        "element " + std::to_string(j) + " of " + k + " " + name + " is " + described(d[j]) +
                            ", not a property name, and is ignored");
    }
  });
}

void notice_items_2020(const KeywordSite& s) {
  if (s.value.IsArray())
    s.add(kNotASchema, "\"items\" is an array, its form before draft 2020-12, where \"prefixItems\" holds such a list; "
                       "draft 2020-12 reads only a schema, so it is ignored");
  else
    position(s, key(s) + " is " + described(s.value) + ", neither a schema object, true nor false, and is ignored");
}

}  // namespace program
}  // namespace tarnwick
