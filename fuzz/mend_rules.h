// Where the new engine (src/program/, src/evaluate/) reports on purpose what
// the frozen engine does not: the rules that explain such a difference, for
// the fuzz target (fuzz/fuzz_engine.cpp) and tests/engine/compare_engines.
// Header only; the includer has declared rapidjson's Document and
// tarnwick::Pattern, and passes the schema already parsed (numbers read
// exactly, as the engines read them, so that writing the tree back keeps
// every number).
//
//   additional_items_from_start: after an empty "items" list, "additionalItems"
//     judges every element from index 0, where the frozen engine takes the
//     empty list for no list and accepts every element. The frozen engine
//     judges the schema with each such "items": [] replaced by the
//     "additionalItems" schema (false: by {"type": []}, which refuses every
//     value where it starts); its outcome, with the pointers of those
//     replacements written back as the new engine reports them, must be the
//     new engine's outcome byte for byte.
//   pattern_schema_holder: a member refused by a "patternProperties" schema is
//     reported at the schema holding "patternProperties", where the frozen
//     engine names the empty schema "#" the member's value was judged on.
//     Allowed only where the keyword and the document pointer are the frozen
//     engine's, the frozen schema pointer is "#", and the new one names an
//     object of the schema text holding "patternProperties" with a pattern
//     that finds the member's name.
#ifndef TARNWICK_FUZZ_MEND_RULES_H
#define TARNWICK_FUZZ_MEND_RULES_H

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace mend_rules {

typedef std::vector<std::string> Tokens;

// A violation report "200 Invalid schema point: S" "Invalid keyword: K"
// " Invalid document point: D", its pointers decoded.
struct Report {
  Tokens schema;
  std::string keyword;
  Tokens document;
  std::string document_text;
};

inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#", then "/token" per level; ~0, ~1 and %XX escapes.
inline bool decode(const std::string& text, Tokens& tokens) {
  tokens.clear();
  if (text.empty() || text[0] != '#') return false;
  size_t i = 1;
  while (i < text.size()) {
    if (text[i++] != '/') return false;
    std::string token;
    while (i < text.size() && text[i] != '/') {
      const char c = text[i];
      if (c == '~') {
        if (i + 1 >= text.size() || (text[i + 1] != '0' && text[i + 1] != '1')) return false;
        token += text[i + 1] == '0' ? '~' : '/';
        i += 2;
      } else if (c == '%') {
        if (i + 2 >= text.size()) return false;
        const int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        token += static_cast<char>(high * 16 + low);
        i += 3;
      } else {
        token += c;
        ++i;
      }
    }
    tokens.push_back(token);
  }
  return true;
}

inline bool parse_report(const std::string& outcome, Report& r) {
  static const std::string lead = "200 Invalid schema point: ", middle = "Invalid keyword: ",
                           tail = " Invalid document point: ";
  if (outcome.compare(0, lead.size(), lead) != 0) return false;
  const size_t keyword = outcome.find(middle, lead.size());
  const size_t document = outcome.rfind(tail);
  if (keyword == std::string::npos || document == std::string::npos || document < keyword + middle.size())
    return false;
  r.keyword = outcome.substr(keyword + middle.size(), document - keyword - middle.size());
  r.document_text = outcome.substr(document + tail.size());
  return decode(outcome.substr(lead.size(), keyword - lead.size()), r.schema) && decode(r.document_text, r.document);
}

inline bool same_report(const Report& a, const Report& b) {
  return a.schema == b.schema && a.keyword == b.keyword && a.document_text == b.document_text;
}

// --- additional_items_from_start ----------------------------------------------

struct EmptyList {
  Tokens holder;  // the object holding "items": []
  bool refuses;   // "additionalItems": false
};

inline std::string index_token(size_t i) { return std::to_string(i); }

// Replaces, bottom up, every "items": [] beside an "additionalItems" that is
// false or an object; the first member of each name counts, as in both
// engines. Every object is visited, schema or not: a replacement in a value
// that is no schema changes the verdict and so shows as a finding.
inline void replace_empty_lists(rapidjson::Value& v, Tokens& at, rapidjson::Document::AllocatorType& allocator,
                                std::vector<EmptyList>& found) {
  typedef rapidjson::Value Value;
  if (v.IsArray()) {
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
      at.push_back(index_token(i));
      replace_empty_lists(v[i], at, allocator, found);
      at.pop_back();
    }
    return;
  }
  if (!v.IsObject()) return;
  for (Value::MemberIterator m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
    at.push_back(std::string(m->name.GetString(), m->name.GetStringLength()));
    replace_empty_lists(m->value, at, allocator, found);
    at.pop_back();
  }
  Value::MemberIterator items = v.FindMember("items"), additional = v.FindMember("additionalItems");
  if (items == v.MemberEnd() || additional == v.MemberEnd() || !items->value.IsArray() || items->value.Size() != 0)
    return;
  if (additional->value.IsFalse()) {
    Value none(rapidjson::kArrayType);
    items->value.SetObject();
    items->value.AddMember("type", none, allocator);
    found.push_back(EmptyList{at, true});
  } else if (additional->value.IsObject()) {
    items->value.CopyFrom(additional->value, allocator);
    found.push_back(EmptyList{at, false});
  }
}

// The schema text with the empty lists replaced, and where they were; false
// when there is none.
inline bool without_empty_lists(const rapidjson::Value& root, std::string& text, std::vector<EmptyList>& found) {
  rapidjson::Document copy;
  copy.CopyFrom(root, copy.GetAllocator());
  Tokens at;
  found.clear();
  replace_empty_lists(static_cast<rapidjson::Value&>(copy), at, copy.GetAllocator(), found);
  if (found.empty()) return false;
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  if (!copy.Accept(writer)) return false;
  text.assign(buffer.GetString(), buffer.GetSize());
  // Outer holders first: the pointers inside a copy become those of its original.
  std::sort(found.begin(), found.end(),
            [](const EmptyList& a, const EmptyList& b) { return a.holder.size() < b.holder.size(); });
  return true;
}

inline bool has_prefix(const Tokens& t, const Tokens& prefix) {
  return t.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), t.begin());
}

// The frozen engine's report on the replaced schema as the new engine gives
// it on the original: "P/items" of a copied schema is "P/additionalItems",
// and the refusing {"type": []} at "P/items" is keyword "items" of P.
inline void write_back(Report& r, const std::vector<EmptyList>& found) {
  for (const EmptyList& e : found) {
    Tokens items = e.holder;
    items.push_back("items");
    if (!has_prefix(r.schema, items)) continue;
    if (e.refuses) {
      if (r.schema.size() == items.size() && r.keyword == "type") {
        r.schema = e.holder;
        r.keyword = "items";
      }
    } else {
      r.schema[e.holder.size()] = "additionalItems";
    }
  }
}

// `frozen_of(text)` is the frozen engine's outcome for another schema text
// and the same document.
template <class FrozenOf>
bool additional_items_from_start(const rapidjson::Value& root, const std::string& mended, FrozenOf frozen_of) {
  std::string text;
  std::vector<EmptyList> found;
  if (!without_empty_lists(root, text, found)) return false;
  const std::string frozen = frozen_of(text);
  if (frozen == mended) return true;
  Report expected, got;
  if (!parse_report(frozen, expected) || !parse_report(mended, got)) return false;
  write_back(expected, found);
  return same_report(expected, got);
}

// --- pattern_schema_holder -----------------------------------------------------

inline const rapidjson::Value* resolve(const rapidjson::Value& root, const Tokens& tokens) {
  typedef rapidjson::Value Value;
  const Value* at = &root;
  for (const std::string& token : tokens) {
    if (at->IsObject()) {
      const Value* next = nullptr;
      for (Value::ConstMemberIterator m = at->MemberBegin(); m != at->MemberEnd() && !next; ++m)
        if (token.size() == m->name.GetStringLength() && std::memcmp(token.data(), m->name.GetString(), token.size()) == 0)
          next = &m->value;
      if (!next) return nullptr;
      at = next;
    } else if (at->IsArray()) {
      if (token.empty() || token.size() > 9 || token.find_first_not_of("0123456789") != std::string::npos) return nullptr;
      const size_t index = std::stoul(token);
      if (index >= at->Size()) return nullptr;
      at = &(*at)[static_cast<rapidjson::SizeType>(index)];
    } else {
      return nullptr;
    }
  }
  return at;
}

inline bool pattern_schema_holder(const rapidjson::Value& root, const std::string& mended, const std::string& frozen) {
  typedef rapidjson::Value Value;
  Report before, after;
  if (!parse_report(frozen, before) || !parse_report(mended, after)) return false;
  if (before.keyword != "patternProperties" || after.keyword != before.keyword || !before.schema.empty() ||
      after.schema.empty() || after.document_text != before.document_text || after.document.empty())
    return false;
  const Value* holder = resolve(root, after.schema);
  if (!holder || !holder->IsObject()) return false;
  Value::ConstMemberIterator patterns = holder->FindMember("patternProperties");
  if (patterns == holder->MemberEnd() || !patterns->value.IsObject()) return false;
  const std::string& name = after.document.back();
  for (Value::ConstMemberIterator m = patterns->value.MemberBegin(); m != patterns->value.MemberEnd(); ++m) {
    std::unique_ptr<tarnwick::Pattern> p(tarnwick::Pattern::compile(m->name.GetString(), m->name.GetStringLength()));
    try {
      if (p && p->search(name.data(), name.size())) return true;
    } catch (const std::exception&) {
    }
  }
  return false;
}

// The rule that explains why `mended` (the new engine) differs from `frozen`
// on the schema `root`, or null. Both mends may meet in one input: the
// holder rule is also tried on the frozen outcome of the replaced schema.
template <class FrozenOf>
const char* explained(const rapidjson::Value& root, const std::string& mended, const std::string& frozen, FrozenOf frozen_of) {
  if (pattern_schema_holder(root, mended, frozen)) return "pattern_schema_holder";
  if (additional_items_from_start(root, mended, frozen_of)) return "additional_items_from_start";
  std::string text;
  std::vector<EmptyList> found;
  if (without_empty_lists(root, text, found) && pattern_schema_holder(root, mended, frozen_of(text)))
    return "additional_items_from_start+pattern_schema_holder";
  return nullptr;
}

}  // namespace mend_rules

#endif  // TARNWICK_FUZZ_MEND_RULES_H
