/*
 * Compiles the keywords of a JSON schema into the fields of a Node and answers which drafts know a
 * keyword. One table, kKeywords, ties a name and a span of drafts to a compile function. Such a
 * function checks the kind of the value, asks the Compiler for nodes, slots or property entries,
 * and stores what it gets under the node's id. The lookups in the second half go through an index
 * by name that is built from the table on first use. The order of the rows is part of the
 * behaviour: schemas compile and end keywords are judged in it, and the first row of a name speaks
 * for that name where no draft is given.
 */
#include "keywords.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "../json/canonical_form.h"
#include "notices.h"

namespace tarnwick {
namespace program {

namespace {

typedef rapidjson::Value Value;

Path key(const Path& path, const char* name) { return append(path, name, std::strlen(name)); }
// The length comes from the value, so a member name with a NUL character inside stays whole in the
// path.
Path key(const Path& path, const Value& name) { return append(path, name.GetString(), name.GetStringLength()); }

// Finds a sibling keyword. The pointer leads into the schema's own document and lasts no longer
// than it does; `schema` must be an object, as FindMember demands.
const Value* member(const Value& schema, const char* name) {
  Value::ConstMemberIterator m = schema.FindMember(name);
  return m == schema.MemberEnd() ? nullptr : &m->value;
}

// A sub-schema position of drafts 06 and 07: an object or a boolean.
bool schema_like(const Value& v) { return v.IsObject() || v.IsBool(); }

// Keeps a number in every form it has, so that a comparison need not go through a double: 5 fills
// i, u and d, -3 fills i and d, 9223372036854775808 fills u and d, and 2.5 fills d alone. The
// double can be inexact for large integers: 9007199254740993 becomes 9007199254740992 there.
// Callers check IsNumber first, since GetDouble demands a number.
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

// The result of read_count can be dropped because it writes to `out` only on success: a value it
// refuses leaves the field of the node as it was.
void compile_count(uint32_t& out, const Value& v, Draft draft) { read_count(v, draft, &out); }

// "number" yields two bits because an integer is a number as well, while "integer" yields its own
// bit alone. A name outside the seven, or a value that is no string, adds nothing.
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

// The bits of a list are or-ed together, so repeats and order do not matter: ["string", "number"]
// gives kStringType | kNumberType | kIntegerType. The field is written even when no name was
// recognised, and is then 0.
void compile_type(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  unsigned types = 0;
  if (v.IsString()) {
    types = type_bit(v);
  } else if (v.IsArray()) {
    for (Value::ConstValueIterator t = v.Begin(); t != v.End(); ++t) types |= type_bit(*t);
  }
  c.node(id).types = types;
}

// The one text form shared by "enum" and "const", so that both keywords store values in the same
// terms.
std::string canonical_form(const Value& v) {
  CanonicalForm form;
  add_canonical_form(form, v);
  return form.form();
}

// From draft 2019-09 on an empty "enum" holds no value, so none matches it;
// before, it is ignored.
void compile_enum(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (!v.IsArray() || (v.Size() == 0 && c.draft() < kDraft2019)) return;
  Node& node = c.node(id);
  // Set apart from the list, so that an empty "enum" (flag set, no forms) differs from a node
  // without the keyword.
  node.has_enum = true;
  for (Value::ConstValueIterator e = v.Begin(); e != v.End(); ++e) node.enum_forms.push_back(canonical_form(*e));
}

// Gives the list a run of neighbouring slots in the node. The start is read before the first
// add_slot, which has to append one slot per call to this node: with 2 slots present, a list of 3
// gets begin 2 and count 3, that is slots 2, 3 and 4. Anything but a filled array returns the
// default Range.
Range compile_slots(Compiler& c, NodeId id, const Value& v, const Path& path) {
  Range range;
  if (!v.IsArray() || v.Size() == 0) return range;
  range.begin = static_cast<uint32_t>(c.node(id).slots.size());
  range.count = v.Size();
  for (rapidjson::SizeType i = 0; i < v.Size(); ++i) c.add_slot(id, v[i], append(path, i));
  return range;
}

// The range is computed first and the node looked up afterwards, here and in the two functions
// below. A Node reference taken earlier would be held while compile_slots compiles sub-schemas,
// which can add nodes and move the ones already there.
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
  // Draft 04 has no boolean schemas, so there `"not": true` is skipped; the later drafts take it.
  if (!v.IsObject() && !(c.draft() != kDraft04 && v.IsBool())) return;
  const uint32_t slot = c.add_slot(id, v, key(p, "not"));
  c.node(id).not_slot = slot;
}

// The first member of each name counts.
template <class Visit>
void first_members(const Value& object, Visit visit) {
  // Names are compared by their full length, and the visits keep the order of the object: {"a": 1,
  // "b": 2, "a": 3} visits "a" with 1, then "b" with 2.
  std::unordered_map<std::string, bool> seen;
  for (Value::ConstMemberIterator m = object.MemberBegin(); m != object.MemberEnd(); ++m)
    if (seen.emplace(std::string(m->name.GetString(), m->name.GetStringLength()), true).second) visit(*m);
}

// "required" and the dependency keywords use the same entries, through property_of, for names that
// "properties" may not mention. `listed` marks the entries that have a schema from here; the loop
// cutter reads `schema` only where it is set.
void compile_properties(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (!v.IsObject()) return;
  const Path q = key(p, "properties");
  first_members(v, [&](const Value::Member& m) {
    const uint32_t index = c.property_of(id, m.name);
    const NodeId schema = c.schema_at(m.value, key(q, m.name));
    // Fetched by index after schema_at, because a reference to the entry taken before would not
    // survive growth of the nodes or of this list while the sub-schema compiles.
    Property& entry = c.node(id).properties[index];
    entry.schema = schema;
    entry.listed = true;
  });
}

void compile_pattern_properties(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (!v.IsObject()) return;
  const Path q = key(p, "patternProperties");
  first_members(v, [&](const Value::Member& m) {
    // Filled as a local and appended when the sub-schema is done, so no reference into the node is
    // held across schema_at. The entries stand in the order of the schema.
    PatternProperty entry;
    entry.pattern = c.pattern(m.name);
    entry.schema = c.schema_at(m.value, key(q, m.name));
    c.node(id).pattern_properties.push_back(entry);
  });
}

void compile_required(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (!v.IsArray()) return;
  // This reference is held across property_of, which therefore must not add nodes; the functions
  // that compile sub-schemas look the node up again instead. Only `properties` is indexed afresh
  // for each name, as property_of may lengthen it.
  Node& node = c.node(id);
  for (Value::ConstValueIterator r = v.Begin(); r != v.End(); ++r) {
    if (!r->IsString()) continue;
    const uint32_t index = c.property_of(id, *r);
    // A name without an entry is passed over, and has_required is raised only once a name has been
    // recorded. A repeated name sets the same flag again.
    if (index == kNoIndex) continue;
    node.properties[index].required = true;
    node.has_required = true;
  }
}

// The kind of each member's value picks its form. With {"a": ["b", "c"], "d": {"minProperties":
// 2}} the entry of "a" gets has_list and the indices of "b" and "c", and the entry of "d" gets a
// slot for its schema. Values of other kinds set neither form.
void compile_dependencies(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (!v.IsObject()) return;
  c.node(id).has_dependencies = v.MemberCount() > 0;
  const Path q = key(p, "dependencies");
  first_members(v, [&](const Value::Member& m) {
    const uint32_t source = c.property_of(id, m.name);
    if (m.value.IsArray()) {
      // Collected before the entry of the source is fetched, since each property_of call may
      // lengthen `properties` and leave an earlier reference dangling. The list holds indices into
      // the properties of this same node, not names.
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
      // The node is stored twice, in the slot and in the entry, and the two must agree. When
      // empty_slot in loop_cutter.cpp cuts a slot, it finds the entry by dependency_slot and
      // resets `dependency` with it.
      entry.dependency = c.node(id).slots[slot].node;
      entry.dependency_slot = slot;
    }
  });
}

void compile_additional_properties(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  // Raised for `false` as well as for `true` and a schema, since in each form the keyword decides
  // about every member that "properties" and "patternProperties" leave over.
  if (v.IsBool() || v.IsObject()) c.node(id).evaluates_all_members = true;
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
  // Under draft 04 a boolean fits neither branch and the keyword has no effect.
  if (v.IsObject() || (c.draft() != kDraft04 && v.IsBool())) {
    const NodeId schema = c.schema_at(v, q);
    c.node(id).items = schema;
    c.node(id).evaluates_all_items = true;
  } else if (v.IsArray()) {
    // After an empty list "additionalItems" judges every element.
    c.node(id).has_item_list = true;
    // The position in item_list is the position of the element judged, so a schema is pushed for
    // each entry of the list, in order. evaluates_all_items is not touched here: elements past the
    // list are the business of "additionalItems".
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

// Needs the whole schema because its reach depends on "items": with {"items": [{}],
// "additionalItems": false} every element is covered and evaluates_all_items is raised, while
// without an array in "items" the flag stays as it is. The value itself is stored in both cases.
void compile_additional_items(Compiler& c, NodeId id, const Value& v, const Value& schema, const Path& p) {
  const Value* items = member(schema, "items");
  if ((v.IsBool() || v.IsObject()) && items && items->IsArray()) c.node(id).evaluates_all_items = true;
  if (v.IsBool()) {
    c.node(id).additional_items = v.GetBool();
  } else if (v.IsObject()) {
    // A NodeId that hides the parameter of the same name for the rest of this block; the schema
    // object is not needed past this point.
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
  // Runs for a value of any kind, so Compiler::pattern has to accept one that is no string; only
  // the source text below is guarded.
  c.node(id).pattern = c.pattern(v);
  if (v.IsString()) c.node(id).pattern_source.assign(v.GetString(), v.GetStringLength());
}

// The IsNumber test is what bound_of requires, here and in the other functions that store a bound.
// A value of another kind leaves the bound unset.
void compile_minimum(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (v.IsNumber()) c.node(id).minimum = bound_of(v);
}
void compile_maximum(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (v.IsNumber()) c.node(id).maximum = bound_of(v);
}
// In draft 04 the exclusive keywords are booleans that change "minimum" and "maximum"; from draft
// 06 on they are bounds themselves. The two meanings have separate fields: {"minimum": 5,
// "exclusiveMinimum": true} fills minimum and exclusive_minimum, while {"exclusiveMinimum": 5}
// under draft 07 fills exclusive_minimum_bound alone. The spans of the table rows choose between
// them.
void compile_exclusive_minimum_flag(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (v.IsBool()) c.node(id).exclusive_minimum = v.GetBool();
}
void compile_exclusive_maximum_flag(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (v.IsBool()) c.node(id).exclusive_maximum = v.GetBool();
}
void compile_multiple_of(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  // Zero and negative divisors are dropped, so a multiple_of that is present is above zero.
  if (v.IsNumber() && v.GetDouble() > 0.0) c.node(id).multiple_of = bound_of(v);
}

// Any JSON value is legal here, null included, so has_const and not the value tells that the
// keyword was given.
void compile_const(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  Node& node = c.node(id);
  node.has_const = true;
  node.const_form = canonical_form(v);
  // Objects and arrays are told apart from everything else: 's' stands for strings, numbers,
  // booleans and null alike.
  node.const_kind = v.IsObject() ? 'o' : (v.IsArray() ? 'a' : 's');
}

void compile_contains(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  // No test of the draft is needed, as the row of this keyword starts at draft 06, where booleans
  // are schemas already.
  if (!schema_like(v)) return;
  const NodeId schema = c.schema_at(v, key(p, "contains"));
  c.node(id).contains = schema;
}

void compile_property_names(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (!schema_like(v)) return;
  const NodeId schema = c.schema_at(v, key(p, "propertyNames"));
  c.node(id).property_names = schema;
}

// "if" counts only with "then" or "else" beside it, and from draft 2019-09
// on alone too (what it evaluates counts for "unevaluatedProperties"); the
// three take slots in that order.
void compile_if(Compiler& c, NodeId id, const Value& v, const Value& schema, const Path& p) {
  const Value* then = member(schema, "then");
  const Value* otherwise = member(schema, "else");
  // A branch that cannot be a schema counts as missing. Under draft 07 {"if": {}, "then": 5} thus
  // compiles nothing, while draft 2019-09 still compiles the "if" alone.
  if (then && !schema_like(*then)) then = nullptr;
  if (otherwise && !schema_like(*otherwise)) otherwise = nullptr;
  if (!schema_like(v) || (!then && !otherwise && c.draft() < kDraft2019)) return;
  const uint32_t if_slot = c.add_slot(id, v, key(p, "if"));
  c.node(id).if_slot = if_slot;
  // The branches are compiled here because their own rows have no compile function. It follows
  // that a "then" or "else" without a usable "if" never reaches the node.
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

// Draft 2020-12: "items" judges the elements after "prefixItems", or all of
// them; its array form is gone.
void compile_items_2020(Compiler& c, NodeId id, const Value& v, const Value& schema, const Path& p) {
  if (!schema_like(v)) return;
  const NodeId node = c.schema_at(v, key(p, "items"));
  c.node(id).evaluates_all_items = true;
  // The result is laid out as the older drafts lay out theirs: {"prefixItems": [A], "items": B}
  // puts A in item_list and B in additional_items_schema, just as {"items": [A],
  // "additionalItems": B} does before 2020-12. An empty "prefixItems" counts as a list too, and B
  // then judges from the first element on.
  const Value* prefix = member(schema, "prefixItems");
  if (prefix && prefix->IsArray())
    c.node(id).additional_items_schema = node;
  else
    c.node(id).items = node;
}

void compile_prefix_items(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (!v.IsArray()) return;
  const Path q = key(p, "prefixItems");
  // Set even for an empty list, to match the choice compile_items_2020 makes by the kind of
  // "prefixItems" and not by its length.
  c.node(id).has_item_list = true;
  for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
    const NodeId schema = c.schema_at(v[i], append(q, i));
    c.node(id).item_list.push_back(schema);
  }
}

// "dependentRequired" and "dependentSchemas" fill the properties as the
// two forms of "dependencies" do; a name may have both.
void compile_dependent_required(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (!v.IsObject()) return;
  first_members(v, [&](const Value::Member& m) {
    // has_dependencies is raised only past this test, so an object without a single array in it
    // leaves the node without dependencies.
    if (!m.value.IsArray()) return;
    const uint32_t source = c.property_of(id, m.name);
    std::vector<uint32_t> needs;
    for (Value::ConstValueIterator t = m.value.Begin(); t != m.value.End(); ++t)
      if (t->IsString()) {
        const uint32_t target = c.property_of(id, *t);
        if (target != kNoIndex) needs.push_back(target);
      }
    c.node(id).has_dependencies = true;
    // Fetched after the last property_of call, for the reason given in compile_dependencies.
    // has_list and needs are separate from the dependency fields that compile_dependent_schemas
    // writes, so neither keyword overwrites the other for a name that has both, whichever compiles
    // first.
    Property& entry = c.node(id).properties[source];
    entry.has_list = true;
    entry.needs = std::move(needs);
  });
}

void compile_dependent_schemas(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (!v.IsObject()) return;
  const Path q = key(p, "dependentSchemas");
  first_members(v, [&](const Value::Member& m) {
    if (!schema_like(m.value)) return;
    const uint32_t source = c.property_of(id, m.name);
    // Both flags are needed: the first says that some property has a dependency, the second that
    // at least one is a schema with a slot.
    c.node(id).has_dependencies = true;
    c.node(id).has_schema_dependencies = true;
    const uint32_t slot = c.add_slot(id, m.value, key(q, m.name));
    Property& entry = c.node(id).properties[source];
    entry.dependency = c.node(id).slots[slot].node;
    entry.dependency_slot = slot;
  });
}

// "minContains" and "maxContains" count only beside "contains".
void compile_min_contains(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  // The flag separates an explicit 0, which lets "contains" match no element, from an absent
  // keyword, where one match is required. "maxContains" below has no such flag and leaves its
  // field alone when the value is refused.
  if (read_count(v, c.draft(), &c.node(id).min_contains)) c.node(id).has_min_contains = true;
}
void compile_max_contains(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  read_count(v, c.draft(), &c.node(id).max_contains);
}

// The sub-schema judges members and not the value itself, so it gets a node of its own through
// schema_at and no in-place slot; "unevaluatedItems" does the same for elements.
void compile_unevaluated_properties(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (!schema_like(v)) return;
  const NodeId schema = c.schema_at(v, key(p, "unevaluatedProperties"));
  c.node(id).unevaluated_properties = schema;
}

void compile_unevaluated_items(Compiler& c, NodeId id, const Value& v, const Value&, const Path& p) {
  if (!schema_like(v)) return;
  const NodeId schema = c.schema_at(v, key(p, "unevaluatedItems"));
  c.node(id).unevaluated_items = schema;
}

// Serves both "$recursiveRef" and "$dynamicRef". The path handed on is that of the schema, without
// the keyword added.
void compile_dynamic_reference(Compiler& c, NodeId id, const Value& v, const Value& schema, const Path& p) {
  c.dynamic_slot(id, schema, v, p);
}

// The value goes unused: reference_slot is given the whole schema that holds the "$ref".
void compile_reference(Compiler& c, NodeId id, const Value&, const Value& schema, const Path& p) {
  c.reference_slot(id, schema, p);
}

// The fields of a row follow the struct Keyword. Two rows of one name must cover separate drafts,
// as with "items" (4 to 2019, then 2020), so that a draft finds one row at most; the older row
// comes first, because find_keyword and drafts_with take `introduced` and `retired` from it.
// "properties" stands before "required" and the dependency keywords, so its names ask for their
// property entries first. Moving a row changes the order of compiling and of judging.
const Keyword kKeywords[] = {
    {"type", 4, 2020, compile_type, kAtValue, kNotInPlace, kChecked, notice_type, 0, false},
    {"enum", 4, 2020, compile_enum, kAtEnd, kNotInPlace, kChecked, notice_enum, 0, false},
    {"allOf", 4, 2020, compile_all_of, kAtEnd, kAllOf, kChecked, notice_schema_list, 0, false},
    {"anyOf", 4, 2020, compile_any_of, kAtEnd, kAnyOf, kChecked, notice_schema_list, 0, false},
    {"oneOf", 4, 2020, compile_one_of, kAtEnd, kOneOf, kChecked, notice_schema_list, 0, false},
    {"not", 4, 2020, compile_not, kAtEnd, kNot, kChecked, notice_not, 0, false},
    {"properties", 4, 2020, compile_properties, kAtMembers, kNotInPlace, kChecked, notice_schema_map, 0, false},
    {"patternProperties", 4, 2020, compile_pattern_properties, kAtMembers, kNotInPlace, kChecked, notice_schema_map, 0,
     false},
    {"required", 4, 2020, compile_required, kAtEnd, kNotInPlace, kChecked, notice_required, 0, false},
    {"dependencies", 4, 7, compile_dependencies, kAtEnd, kDependencies, kChecked, notice_dependencies, 0, true},
    {"additionalProperties", 4, 2020, compile_additional_properties, kAtMembers, kNotInPlace, kChecked,
     notice_boolean_or_schema, 0, false},
    {"minProperties", 4, 2020, compile_min_properties, kAtEnd, kNotInPlace, kChecked, notice_count, 0, false},
    {"maxProperties", 4, 2020, compile_max_properties, kAtEnd, kNotInPlace, kChecked, notice_count, 0, false},
    {"items", 4, 2019, compile_items, kAtMembers, kNotInPlace, kChecked, notice_items, 0, false},
    {"minItems", 4, 2020, compile_min_items, kAtEnd, kNotInPlace, kChecked, notice_count, 0, false},
    {"maxItems", 4, 2020, compile_max_items, kAtEnd, kNotInPlace, kChecked, notice_count, 0, false},
    {"additionalItems", 4, 2019, compile_additional_items, kAtMembers, kNotInPlace, kChecked, notice_boolean_or_schema,
     0, true},
    {"uniqueItems", 4, 2020, compile_unique_items, kAtMembers, kNotInPlace, kChecked, notice_boolean, 0, false},
    {"minLength", 4, 2020, compile_min_length, kAtValue, kNotInPlace, kChecked, notice_count, 0, false},
    {"maxLength", 4, 2020, compile_max_length, kAtValue, kNotInPlace, kChecked, notice_count, 0, false},
    {"pattern", 4, 2020, compile_pattern, kAtValue, kNotInPlace, kChecked, notice_pattern, 0, false},
    {"minimum", 4, 2020, compile_minimum, kAtValue, kNotInPlace, kChecked, notice_number, 0, false},
    {"maximum", 4, 2020, compile_maximum, kAtValue, kNotInPlace, kChecked, notice_number, 0, false},
    {"exclusiveMinimum", 4, 4, compile_exclusive_minimum_flag, kAtValue, kNotInPlace, kChecked,
     notice_exclusive_flag, 0, false},
    {"exclusiveMaximum", 4, 4, compile_exclusive_maximum_flag, kAtValue, kNotInPlace, kChecked,
     notice_exclusive_flag, 0, false},
    {"multipleOf", 4, 2020, compile_multiple_of, kAtValue, kNotInPlace, kChecked, notice_multiple_of, 0, false},
    {"const", 6, 2020, compile_const, kAfterEnd, kNotInPlace, kChecked, nullptr, 0, false},
    {"contains", 6, 2020, compile_contains, kAtMembers, kNotInPlace, kChecked, notice_subschema, 0, false},
    {"propertyNames", 6, 2020, compile_property_names, kAtMembers, kNotInPlace, kChecked, notice_subschema, 0, false},
    {"if", 7, 2020, compile_if, kAfterEnd, kNotInPlace, kChecked, notice_subschema, 0, false},
    {"then", 7, 2020, nullptr, kAfterEnd, kNotInPlace, kChecked, notice_subschema, 0, false},
    {"else", 7, 2020, nullptr, kAfterEnd, kNotInPlace, kChecked, notice_subschema, 0, false},
    {"exclusiveMinimum", 6, 2020, compile_exclusive_minimum_bound, kAtValue, kNotInPlace, kChecked,
     notice_exclusive_bound, 0, false},
    {"exclusiveMaximum", 6, 2020, compile_exclusive_maximum_bound, kAtValue, kNotInPlace, kChecked,
     notice_exclusive_bound, 0, false},
    // Read by the resolver (references.cpp), not compiled into a node; from
    // draft 2019-09 on a "$ref" beside keywords that judge the value is
    // judged at the value's end in a slot of its own (before "allOf").
    {"$ref", 4, 7, nullptr, kUnread, kNotInPlace, kReferenceRow, notice_reference, 0, false},
    {"$ref", 2019, 2020, compile_reference, kAtEnd, kNotInPlace, kReferenceRow, notice_reference, 0, false},
    {"$id", 6, 2020, nullptr, kAnnotation, kNotInPlace, kChecked, notice_id, 0, false},
    {"definitions", 4, 2020, nullptr, kAnnotation, kNotInPlace, kBesideRef, notice_schema_map, 0, false},
    {"$defs", 6, 2020, nullptr, kAnnotation, kNotInPlace, kBesideRef, notice_schema_map, 2019, false},
    {"format", 4, 7, compile_format, kAtValue, kNotInPlace, kBesideRef, notice_format, 0, false},
    // From draft 2019-09 on "format" is an annotation unless a vocabulary
    // asks for it to be asserted (or formats = TRUE).
    {"format", 2019, 2020, compile_format, kAtValue, kNotInPlace, kQuiet, notice_format, 0, false},
    {"$schema", 4, 2020, nullptr, kAnnotation, kNotInPlace, kQuiet, nullptr, 0, false},
    {"id", 4, 7, nullptr, kAnnotation, kNotInPlace, kQuiet, nullptr, 0, true},
    {"title", 4, 2020, nullptr, kAnnotation, kNotInPlace, kQuiet, nullptr, 0, false},
    {"description", 4, 2020, nullptr, kAnnotation, kNotInPlace, kQuiet, nullptr, 0, false},
    {"default", 4, 2020, nullptr, kAnnotation, kNotInPlace, kQuiet, nullptr, 0, false},
    {"$comment", 4, 2020, nullptr, kAnnotation, kNotInPlace, kQuiet, nullptr, 0, false},
    {"examples", 4, 2020, nullptr, kAnnotation, kNotInPlace, kQuiet, nullptr, 0, false},
    {"contentMediaType", 6, 2020, nullptr, kAnnotation, kNotInPlace, kQuiet, nullptr, 7, false},
    {"contentEncoding", 6, 2020, nullptr, kAnnotation, kNotInPlace, kQuiet, nullptr, 7, false},
    {"readOnly", 4, 2020, nullptr, kAnnotation, kNotInPlace, kQuiet, nullptr, 0, false},
    {"writeOnly", 4, 2020, nullptr, kAnnotation, kNotInPlace, kQuiet, nullptr, 0, false},
    {"deprecated", 4, 2020, nullptr, kUnread, kNotInPlace, kQuiet, nullptr, 0, false},
    // Keywords of drafts 03 and 2019-09 or later; those of the later drafts
    // that compile nothing are either read by the resolver, annotations, or
    // not built (their rule notices that they are ignored).
    {"extends", 3, 3, nullptr, kUnread, kNotInPlace, kChecked, nullptr, 0, true},
    {"disallow", 3, 3, nullptr, kUnread, kNotInPlace, kChecked, nullptr, 0, true},
    {"divisibleBy", 3, 3, nullptr, kUnread, kNotInPlace, kChecked, nullptr, 0, true},
    {"$anchor", 2019, 2020, nullptr, kAnnotation, kNotInPlace, kChecked, notice_anchor, 0, false},
    {"$vocabulary", 2019, 2020, nullptr, kAnnotation, kNotInPlace, kQuiet, nullptr, 0, false},
    {"$recursiveRef", 2019, 2019, compile_dynamic_reference, kAtEnd, kNotInPlace, kChecked, notice_dynamic_reference, 0,
     true},
    {"$recursiveAnchor", 2019, 2019, nullptr, kUnread, kNotInPlace, kQuiet, nullptr, 0, true},
    {"dependentRequired", 2019, 2020, compile_dependent_required, kAtEnd, kNotInPlace, kChecked,
     notice_dependent_required, 0, false},
    {"dependentSchemas", 2019, 2020, compile_dependent_schemas, kAtEnd, kNotInPlace, kChecked, notice_schema_map, 0,
     false},
    {"maxContains", 2019, 2020, compile_max_contains, kAtEnd, kNotInPlace, kChecked, notice_count, 0, false},
    {"minContains", 2019, 2020, compile_min_contains, kAtEnd, kNotInPlace, kChecked, notice_count, 0, false},

    // Judged when the object ends, after every other keyword.
    {"unevaluatedItems", 2019, 2020, compile_unevaluated_items, kAtEnd, kNotInPlace, kChecked, notice_subschema, 0,
     false},
    {"unevaluatedProperties", 2019, 2020, compile_unevaluated_properties, kAtEnd, kNotInPlace, kChecked,
     notice_subschema, 0, false},
    {"contentSchema", 2019, 2020, nullptr, kAnnotation, kNotInPlace, kQuiet, nullptr, 0, false},
    {"prefixItems", 2020, 2020, compile_prefix_items, kAtMembers, kNotInPlace, kChecked, notice_schema_list, 0, false},
    {"items", 2020, 2020, compile_items_2020, kAtMembers, kNotInPlace, kChecked, notice_items_2020, 0, false},
    {"$dynamicRef", 2020, 2020, compile_dynamic_reference, kAtEnd, kNotInPlace, kChecked, notice_dynamic_reference, 0,
     false},
    {"$dynamicAnchor", 2020, 2020, nullptr, kAnnotation, kNotInPlace, kQuiet, nullptr, 0, false},
};

}  // namespace

// `count` must not be null. The table is static, so the pointer stays good for the life of the
// program.
const Keyword* keyword_table(size_t* count) {
  *count = sizeof kKeywords / sizeof *kKeywords;
  return kKeywords;
}

bool read_count(const Value& v, Draft draft, uint32_t* out) {
  // The range is tested on 64 bits before the cast, so 4294967296 is refused and not wrapped to 0.
  if (v.IsUint64() && v.GetUint64() <= UINT32_MAX) {
    *out = static_cast<uint32_t>(v.GetUint64());
    return true;
  }
  // Integers that failed above, such as -1 or 5000000000, stop here too, since RapidJSON does not
  // hold them as doubles.
  if (draft == kDraft04 || !v.IsDouble()) return false;
  const double d = v.GetDouble();
  // Under draft 07, 3.0 gives 3, while 3.5, -1.0 and 4294967296.0 are refused. The conditions are
  // negated as a whole so that a NaN, for which every comparison is false, is refused as well. The
  // upper limit is exact as a double, and the cast after this test therefore loses nothing.
  if (!(d >= 0 && d <= static_cast<double>(UINT32_MAX) && d == std::floor(d))) return false;
  *out = static_cast<uint32_t>(d);
  return true;
}

namespace {

const size_t kRows = sizeof kKeywords / sizeof *kKeywords;

// The rows of each name, in the order of the table (a name has at most two:
// a keyword that changed its meaning between drafts).
class RowsByName {
 public:
  // Runs through the table once. The keys are views of the name literals in kKeywords, which
  // outlive the map, so no name is copied.
  RowsByName() {
    for (size_t i = 0; i < kRows; ++i) {
      KeywordRows& rows = rows_[std::string_view(kKeywords[i].name)];
      // A third row of the same name would be left out of the index without a word, so
      // KeywordRows::index has to grow before such a row is added. The cast holds while the table
      // has at most 65536 rows.
      if (rows.count < sizeof rows.index / sizeof *rows.index) rows.index[rows.count++] = static_cast<uint16_t>(i);
    }
  }
  // `name` needs no terminating NUL, as the length is given. The pointer leads into the map, which
  // does not change after the constructor, and so it stays good.
  const KeywordRows* find(const char* name, size_t length) const {
    std::unordered_map<std::string_view, KeywordRows>::const_iterator i = rows_.find(std::string_view(name, length));
    return i == rows_.end() ? nullptr : &i->second;
  }

 private:
  std::unordered_map<std::string_view, KeywordRows> rows_;
};

// Built on the first call, which C++ runs once even when several threads arrive together;
// afterwards the map is only read.
const RowsByName& rows_by_name() {
  static const RowsByName rows;
  return rows;
}

}  // namespace

const KeywordRows* keyword_rows(const char* name, size_t length) { return rows_by_name().find(name, length); }

const Keyword* find_keyword(const char* name, size_t length) {
  const KeywordRows* rows = keyword_rows(name, length);
  // Index 0 exists whenever the name was found, because an entry is made only along with its first
  // row. That row may not fit the draft in force: "items" gives the row of drafts 4 to 2019 even
  // under 2020-12. Use keyword_of_draft where the draft matters.
  return rows ? &kKeywords[rows->index[0]] : nullptr;
}

// Picks the row whose span holds the draft, both ends included: "exclusiveMinimum" gives the flag
// row for 4 and the bound row for 7. "const" with draft 4 gives null, though the name is known.
const Keyword* keyword_of_draft(const char* name, size_t length, int draft) {
  const KeywordRows* rows = keyword_rows(name, length);
  if (!rows) return nullptr;
  for (uint16_t r = 0; r < rows->count; ++r) {
    const Keyword& k = kKeywords[rows->index[r]];
    if (k.first_draft <= draft && draft <= k.last_draft) return &k;
  }
  return nullptr;
}

// The rows of the name say when it came and, for a keyword gone from the
// newest draft, the last draft that had it.
std::string drafts_with(const char* name, size_t length) {
  const Keyword* k = find_keyword(name, length);
  if (!k) return std::string();
  // `introduced` overrides the first draft for names that are read earlier than they came: "$defs"
  // is read from draft 06 on but counts from 2019.
  const int since = k->introduced ? k->introduced : k->first_draft;
  // The newest draft over all rows of the name; for "items" the first row alone would say 2019,
  // the second makes it 2020.
  int last = 0;
  const KeywordRows* rows = keyword_rows(name, length);
  for (uint16_t r = 0; r < rows->count; ++r) {
    const Keyword& row = kKeywords[rows->index[r]];
    if (row.last_draft > last) last = row.last_draft;
  }
  // "const" gets " and later" after draft 06, while "prefixItems", which came with the newest
  // draft, gets nothing added.
  if (!k->retired && last == kNewestDraft) return draft_words(since) + (since == kNewestDraft ? "" : " and later");
  if (since == last) return draft_words(since);
  // The six characters cut off are "draft " at the head of what draft_words returns, replaced by a
  // single "drafts " in front: "dependencies", with 4 and 7, reads "drafts 04 to 07".
  return "drafts " + draft_words(since).substr(6) + " to " + draft_words(last).substr(6);
}

}  // namespace program
}  // namespace tarnwick
