#include "keywords.h"

#include <cmath>
#include <cstring>

#include "../json/canonical_form.h"

namespace tarnwick {
namespace program {

namespace {

typedef rapidjson::Value Value;

Path key(const Path& path, const char* name) { return append(path, name, std::strlen(name)); }
Path key(const Path& path, const Value& name) { return append(path, name.GetString(), name.GetStringLength()); }

const Value* member(const Value& schema, const char* name) {
  Value::ConstMemberIterator m = schema.FindMember(name);
  return m == schema.MemberEnd() ? nullptr : &m->value;
}

// A sub-schema position of drafts 06 and 07: an object or a boolean.
bool schema_like(const Value& v) { return v.IsObject() || v.IsBool(); }

Bound bound_of(const Value& v) {
  Bound b;
  b.present = true;
  b.is_int64 = v.IsInt64();
  b.is_uint64 = v.IsUint64();
  if (b.is_int64) b.i = v.GetInt64();
  if (b.is_uint64) b.u = v.GetUint64();
  b.d = v.GetDouble();
  return b;
}

// A size limit: an unsigned integer of 32 bits; under drafts 06 and 07 also
// a double with a zero fraction in that range.
void compile_count(uint32_t& out, const Value& v, Draft draft) {
  if (v.IsUint64() && v.GetUint64() <= UINT32_MAX) {
    out = static_cast<uint32_t>(v.GetUint64());
  } else if (draft != kDraft04 && v.IsDouble()) {
    const double d = v.GetDouble();
    if (d >= 0 && d <= static_cast<double>(UINT32_MAX) && d == std::floor(d)) out = static_cast<uint32_t>(d);
  }
}

unsigned type_bit(const Value& name) {
  if (!name.IsString()) return 0;
  const std::string s(name.GetString(), name.GetStringLength());
  if (s == "null") return kNullType;
  if (s == "boolean") return kBooleanType;
  if (s == "object") return kObjectType;
  if (s == "array") return kArrayType;
  if (s == "string") return kStringType;
  if (s == "integer") return kIntegerType;
  if (s == "number") return kNumberType | kIntegerType;
  return 0;
}

void compile_type(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  unsigned types = 0;
  if (v.IsString()) {
    types = type_bit(v);
  } else if (v.IsArray()) {
    for (Value::ConstValueIterator t = v.Begin(); t != v.End(); ++t) types |= type_bit(*t);
  }
  c.node(id).types = types;
}

std::string canonical_form(const Value& v) {
  CanonicalForm form;
  add_canonical_form(form, v);
  return form.form();
}

void compile_enum(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (!v.IsArray() || v.Size() == 0) return;
  Node& node = c.node(id);
  node.has_enum = true;
  for (Value::ConstValueIterator e = v.Begin(); e != v.End(); ++e) node.enum_forms.push_back(canonical_form(*e));
}

Range compile_slots(Compiler& c, NodeId id, const Value& v, const Path& path) {
  Range range;
  if (!v.IsArray() || v.Size() == 0) return range;
  range.begin = static_cast<uint32_t>(c.node(id).slots.size());
  range.count = v.Size();
  for (rapidjson::SizeType i = 0; i < v.Size(); ++i) c.add_slot(id, v[i], append(path, i));
  return range;
}

void compile_all_of(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  const Range r = compile_slots(c, id, v, key(p, "allOf"));
  c.node(id).all_of = r;
}
void compile_any_of(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  const Range r = compile_slots(c, id, v, key(p, "anyOf"));
  c.node(id).any_of = r;
}
void compile_one_of(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  const Range r = compile_slots(c, id, v, key(p, "oneOf"));
  c.node(id).one_of = r;
}

void compile_not(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (!v.IsObject() && !(c.draft() != kDraft04 && v.IsBool())) return;
  const uint32_t slot = c.add_slot(id, v, key(p, "not"));
  c.node(id).not_slot = slot;
}

// The first member of each name counts.
template <class Visit>
void first_members(const Value& object, Visit visit) {
  std::unordered_map<std::string, bool> seen;
  for (Value::ConstMemberIterator m = object.MemberBegin(); m != object.MemberEnd(); ++m)
    if (seen.emplace(std::string(m->name.GetString(), m->name.GetStringLength()), true).second) visit(*m);
}

void compile_properties(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (!v.IsObject()) return;
  const Path q = key(p, "properties");
  first_members(v, [&](const Value::Member& m) {
    const uint32_t index = c.property_of(id, m.name);
    const NodeId schema = c.schema_at(m.value, key(q, m.name));
    Property& entry = c.node(id).properties[index];
    entry.schema = schema;
    entry.listed = true;
  });
}

void compile_pattern_properties(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (!v.IsObject()) return;
  const Path q = key(p, "patternProperties");
  first_members(v, [&](const Value::Member& m) {
    PatternProperty entry;
    entry.pattern = c.pattern(m.name);
    entry.schema = c.schema_at(m.value, key(q, m.name));
    c.node(id).pattern_properties.push_back(entry);
  });
}

void compile_required(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (!v.IsArray()) return;
  Node& node = c.node(id);
  for (Value::ConstValueIterator r = v.Begin(); r != v.End(); ++r) {
    if (!r->IsString()) continue;
    const uint32_t index = c.property_of(id, *r);
    if (index == kNoIndex) continue;
    node.properties[index].required = true;
    node.has_required = true;
  }
}

void compile_dependencies(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (!v.IsObject()) return;
  c.node(id).has_dependencies = v.MemberCount() > 0;
  const Path q = key(p, "dependencies");
  first_members(v, [&](const Value::Member& m) {
    const uint32_t source = c.property_of(id, m.name);
    if (m.value.IsArray()) {
      std::vector<uint32_t> needs;
      for (Value::ConstValueIterator t = m.value.Begin(); t != m.value.End(); ++t)
        if (t->IsString()) {
          const uint32_t target = c.property_of(id, *t);
          if (target != kNoIndex) needs.push_back(target);
        }
      Property& entry = c.node(id).properties[source];
      entry.has_list = true;
      entry.needs = std::move(needs);
    } else if (m.value.IsObject() || (c.draft() != kDraft04 && m.value.IsBool())) {
      c.node(id).has_schema_dependencies = true;
      const uint32_t slot = c.add_slot(id, m.value, key(q, m.name));
      Property& entry = c.node(id).properties[source];
      entry.dependency = c.node(id).slots[slot].node;
      entry.dependency_slot = slot;
    }
  });
}

void compile_additional_properties(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (v.IsBool()) {
    c.node(id).additional_properties = v.GetBool();
  } else if (v.IsObject()) {
    const NodeId schema = c.schema_at(v, key(p, "additionalProperties"));
    c.node(id).additional_properties_schema = schema;
  }
}

void compile_min_properties(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  compile_count(c.node(id).min_properties, v, c.draft());
}
void compile_max_properties(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  compile_count(c.node(id).max_properties, v, c.draft());
}

void compile_items(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  const Path q = key(p, "items");
  if (v.IsObject() || (c.draft() != kDraft04 && v.IsBool())) {
    const NodeId schema = c.schema_at(v, q);
    c.node(id).items = schema;
  } else if (v.IsArray()) {
    // An empty list compiles to no list at all: every element passes.
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
      const NodeId schema = c.schema_at(v[i], append(q, i));
      c.node(id).item_list.push_back(schema);
    }
  }
}

void compile_min_items(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  compile_count(c.node(id).min_items, v, c.draft());
}
void compile_max_items(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  compile_count(c.node(id).max_items, v, c.draft());
}

void compile_additional_items(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (v.IsBool()) {
    c.node(id).additional_items = v.GetBool();
  } else if (v.IsObject()) {
    const NodeId schema = c.schema_at(v, key(p, "additionalItems"));
    c.node(id).additional_items_schema = schema;
  }
}

void compile_unique_items(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (v.IsBool()) c.node(id).unique_items = v.GetBool();
}

void compile_min_length(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  compile_count(c.node(id).min_length, v, c.draft());
}
void compile_max_length(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  compile_count(c.node(id).max_length, v, c.draft());
}

void compile_pattern(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  c.node(id).pattern = c.pattern(v);
}

void compile_minimum(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (v.IsNumber()) c.node(id).minimum = bound_of(v);
}
void compile_maximum(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (v.IsNumber()) c.node(id).maximum = bound_of(v);
}
void compile_exclusive_minimum_flag(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (v.IsBool()) c.node(id).exclusive_minimum = v.GetBool();
}
void compile_exclusive_maximum_flag(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (v.IsBool()) c.node(id).exclusive_maximum = v.GetBool();
}
void compile_multiple_of(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (v.IsNumber() && v.GetDouble() > 0.0) c.node(id).multiple_of = bound_of(v);
}

void compile_const(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  Node& node = c.node(id);
  node.has_const = true;
  node.const_form = canonical_form(v);
  node.const_kind = v.IsObject() ? 'o' : (v.IsArray() ? 'a' : 's');
}

void compile_contains(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (!schema_like(v)) return;
  const NodeId schema = c.schema_at(v, key(p, "contains"));
  c.node(id).contains = schema;
}

void compile_property_names(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (!schema_like(v)) return;
  const NodeId schema = c.schema_at(v, key(p, "propertyNames"));
  c.node(id).property_names = schema;
}

// "if" counts only with "then" or "else" beside it; the three take slots in
// that order.
void compile_if(Compiler& c, NodeId id, const Value& v, const Value& schema, const Path& p) {
  const Value* then = member(schema, "then");
  const Value* otherwise = member(schema, "else");
  if (then && !schema_like(*then)) then = nullptr;
  if (otherwise && !schema_like(*otherwise)) otherwise = nullptr;
  if (!schema_like(v) || (!then && !otherwise)) return;
  const uint32_t if_slot = c.add_slot(id, v, key(p, "if"));
  c.node(id).if_slot = if_slot;
  if (then) {
    const uint32_t slot = c.add_slot(id, *then, key(p, "then"));
    c.node(id).then_slot = slot;
  }
  if (otherwise) {
    const uint32_t slot = c.add_slot(id, *otherwise, key(p, "else"));
    c.node(id).else_slot = slot;
  }
}

void compile_exclusive_minimum_bound(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (v.IsNumber()) c.node(id).exclusive_minimum_bound = bound_of(v);
}
void compile_exclusive_maximum_bound(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (v.IsNumber()) c.node(id).exclusive_maximum_bound = bound_of(v);
}

const Keyword kKeywords[] = {
    {"type", 4, 7, compile_type, kAtValue, kNotInPlace},
    {"enum", 4, 7, compile_enum, kAtEnd, kNotInPlace},
    {"allOf", 4, 7, compile_all_of, kAtEnd, kAllOf},
    {"anyOf", 4, 7, compile_any_of, kAtEnd, kAnyOf},
    {"oneOf", 4, 7, compile_one_of, kAtEnd, kOneOf},
    {"not", 4, 7, compile_not, kAtEnd, kNot},
    {"properties", 4, 7, compile_properties, kAtMembers, kNotInPlace},
    {"patternProperties", 4, 7, compile_pattern_properties, kAtMembers, kNotInPlace},
    {"required", 4, 7, compile_required, kAtEnd, kNotInPlace},
    {"dependencies", 4, 7, compile_dependencies, kAtEnd, kDependencies},
    {"additionalProperties", 4, 7, compile_additional_properties, kAtMembers, kNotInPlace},
    {"minProperties", 4, 7, compile_min_properties, kAtEnd, kNotInPlace},
    {"maxProperties", 4, 7, compile_max_properties, kAtEnd, kNotInPlace},
    {"items", 4, 7, compile_items, kAtMembers, kNotInPlace},
    {"minItems", 4, 7, compile_min_items, kAtEnd, kNotInPlace},
    {"maxItems", 4, 7, compile_max_items, kAtEnd, kNotInPlace},
    {"additionalItems", 4, 7, compile_additional_items, kAtMembers, kNotInPlace},
    {"uniqueItems", 4, 7, compile_unique_items, kAtMembers, kNotInPlace},
    {"minLength", 4, 7, compile_min_length, kAtValue, kNotInPlace},
    {"maxLength", 4, 7, compile_max_length, kAtValue, kNotInPlace},
    {"pattern", 4, 7, compile_pattern, kAtValue, kNotInPlace},
    {"minimum", 4, 7, compile_minimum, kAtValue, kNotInPlace},
    {"maximum", 4, 7, compile_maximum, kAtValue, kNotInPlace},
    {"exclusiveMinimum", 4, 4, compile_exclusive_minimum_flag, kAtValue, kNotInPlace},
    {"exclusiveMaximum", 4, 4, compile_exclusive_maximum_flag, kAtValue, kNotInPlace},
    {"multipleOf", 4, 7, compile_multiple_of, kAtValue, kNotInPlace},
    {"const", 6, 7, compile_const, kAfterEnd, kNotInPlace},
    {"contains", 6, 7, compile_contains, kAtMembers, kNotInPlace},
    {"propertyNames", 6, 7, compile_property_names, kAtMembers, kNotInPlace},
    {"if", 7, 7, compile_if, kAfterEnd, kNotInPlace},
    {"then", 7, 7, nullptr, kAfterEnd, kNotInPlace},
    {"else", 7, 7, nullptr, kAfterEnd, kNotInPlace},
    {"exclusiveMinimum", 6, 7, compile_exclusive_minimum_bound, kAtValue, kNotInPlace},
    {"exclusiveMaximum", 6, 7, compile_exclusive_maximum_bound, kAtValue, kNotInPlace},
    {"$schema", 4, 7, nullptr, kAnnotation, kNotInPlace},
    {"id", 4, 7, nullptr, kAnnotation, kNotInPlace},
    {"$id", 4, 7, nullptr, kAnnotation, kNotInPlace},
    {"title", 4, 7, nullptr, kAnnotation, kNotInPlace},
    {"description", 4, 7, nullptr, kAnnotation, kNotInPlace},
    {"default", 4, 7, nullptr, kAnnotation, kNotInPlace},
    {"definitions", 4, 7, nullptr, kAnnotation, kNotInPlace},
    {"$defs", 4, 7, nullptr, kAnnotation, kNotInPlace},
    {"format", 4, 7, nullptr, kAnnotation, kNotInPlace},
    {"$comment", 4, 7, nullptr, kAnnotation, kNotInPlace},
    {"examples", 4, 7, nullptr, kAnnotation, kNotInPlace},
    {"contentMediaType", 4, 7, nullptr, kAnnotation, kNotInPlace},
    {"contentEncoding", 4, 7, nullptr, kAnnotation, kNotInPlace},
    {"readOnly", 4, 7, nullptr, kAnnotation, kNotInPlace},
    {"writeOnly", 4, 7, nullptr, kAnnotation, kNotInPlace},
};

}  // namespace

const Keyword* keyword_table(size_t* count) {
  *count = sizeof kKeywords / sizeof *kKeywords;
  return kKeywords;
}

const Keyword* find_keyword(const char* name, size_t length) {
  for (const Keyword& k : kKeywords)
    if (std::strlen(k.name) == length && std::memcmp(k.name, name, length) == 0) return &k;
  return nullptr;
}

}  // namespace program
}  // namespace tarnwick
