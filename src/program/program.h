// The compiled program: every schema of a schema document as one node of a
// flat table, built once by the compiler (compiler.h) and read, never
// changed, by every evaluation. Nodes name each other by index; index 0 is
// the empty schema, which accepts every value.
#ifndef TARNWICK_PROGRAM_PROGRAM_H
#define TARNWICK_PROGRAM_PROGRAM_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../formats/formats.h"
#include "../patterns/pattern.h"
#include "name_table.h"

namespace tarnwick {
namespace program {

// kDraftOfRoot asks for the draft the root's "$schema" names.
enum Draft { kDraftOfRoot = 0, kDraft04 = 4, kDraft06 = 6, kDraft07 = 7, kDraft2019 = 2019, kDraft2020 = 2020 };

// How "format" is read. kFormatsIgnored: never asserted, noticed as a
// keyword not implemented (the four operations). The batch interface:
// kFormatsNone asserts it nowhere, kFormatsByDraft under drafts 04, 06 and
// 07 and where the meta-schema turns on the format-assertion vocabulary
// (formats_asserted()), kFormatsAll in every draft.
enum FormatMode { kFormatsIgnored, kFormatsNone, kFormatsByDraft, kFormatsAll };

typedef uint32_t NodeId;
const NodeId kEmptyNode = 0;
const NodeId kNoNode = UINT32_MAX;
const uint32_t kNoSlot = UINT32_MAX;
const uint32_t kUnbounded = UINT32_MAX;

// Type bits of "type", in the library's order; "number" sets both number
// bits.
enum TypeBit { kNullType = 1, kBooleanType = 2, kObjectType = 4, kArrayType = 8, kStringType = 16,
               kNumberType = 32, kIntegerType = 64, kAllTypes = 127 };

// A number written in a schema, with the kinds it fits (as rapidjson's
// Value: a non-negative integer is both int64 and uint64 when it fits).
struct Bound {
  bool present = false;
  bool is_int64 = false, is_uint64 = false;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
};

// One name of "properties", "required" or "dependencies", in the order they
// were gathered: the names of "properties", then those of "required", then
// those of "dependencies" and their lists.
struct Property {
  std::string name;
  NodeId schema = kEmptyNode;
  bool listed = false;    // named by "properties"
  bool required = false;
  bool has_list = false;  // a property dependency: the indexes of the names it needs
  std::vector<uint32_t> needs;
  NodeId dependency = kNoNode;  // a schema dependency
  uint32_t dependency_slot = kNoSlot;
};

struct PatternProperty {
  const Pattern* pattern;  // null: a pattern that is ignored
  NodeId schema;
};

// A sub-schema applied to the same value (allOf, anyOf, oneOf, not, schema
// dependencies, if/then/else): its slot gets an evaluation of its own.
struct Slot {
  NodeId node;
  bool reference = false;  // filled by a "$ref" (the loop cutter may empty it)
};

struct Range {
  uint32_t begin = 0, count = 0;
};

// Where a failed slot decides the value's verdict at once: the schema judges
// nothing that could be reported first (see early_stops.cpp).
struct EarlyStop {
  bool any = false;
  Range all_of, any_of, one_of;
  std::vector<std::pair<uint32_t, uint32_t> > dependencies;  // (slot, property index)
  bool const_outgrown = false;
  uint32_t if_slot = kNoSlot, else_slot = kNoSlot;
};

// A oneOf or anyOf whose every branch is an object schema fixing the value
// of one property it lists ("const" or "enum"), no value fixed by two
// branches: a tag value read first names the one branch that can hold
// (tagged_unions.cpp).
struct TaggedUnion {
  Range branches;  // the union's slots; count 0: none
  std::string tag;
  std::unordered_map<std::string, uint32_t> branch_of;  // canonical form of a tag value -> its slot
};

struct Node {
  std::string pointer;  // where the schema stands, in URI fragment form
  bool draft_rules = false;  // compiled under draft 06 or later
  bool dependent_keywords = false;  // "dependentRequired" and "dependentSchemas" (2019-09 and later)
  bool rejects_all = false;  // the schema `false`
  unsigned types = kAllTypes;

  std::vector<std::string> enum_forms;  // canonical forms; empty: no "enum"
  bool has_enum = false;
  // The strings among them, as their bytes: a string is looked up without
  // its form.
  NameTable enum_strings;

  std::vector<Slot> slots;
  Range all_of, any_of, one_of;
  uint32_t not_slot = kNoSlot;

  std::vector<Property> properties;
  // Views of the names in `properties`, made once the table is complete.
  std::unordered_map<std::string_view, uint32_t> property_index;
  NameTable property_table;  // the same, for the evaluator's lookup of every member
  std::vector<uint32_t> required_indexes;  // of the required properties, in order
  bool has_required = false, has_dependencies = false, has_schema_dependencies = false;
  std::vector<PatternProperty> pattern_properties;
  bool additional_properties = true;
  NodeId additional_properties_schema = kNoNode;
  uint32_t min_properties = 0, max_properties = kUnbounded;

  NodeId items = kNoNode;        // one schema for every element
  std::vector<NodeId> item_list; // a schema per position
  bool has_item_list = false;    // "items" is a list, an empty one too
  bool additional_items = true;
  NodeId additional_items_schema = kNoNode;
  uint32_t min_items = 0, max_items = kUnbounded;
  bool unique_items = false;

  uint32_t min_length = 0, max_length = kUnbounded;
  const Pattern* pattern = nullptr;
  std::string format_name;  // "format" asserted: its name; empty: not asserted
  std::string pattern_source;  // the text of "pattern", for the details of errors
  formats::FormatCheck format_check = nullptr;  // the checker of format_name

  Bound minimum, maximum, multiple_of;
  bool exclusive_minimum = false, exclusive_maximum = false;  // draft 04's flags

  // Drafts 06 and 07.
  bool has_const = false;
  std::string const_form;
  char const_kind = 0;  // 'o' object, 'a' array, 's' anything else
  NodeId contains = kNoNode;
  // 2019-09 and later: how many elements "contains" must match.
  uint32_t min_contains = 1, max_contains = kUnbounded;
  bool has_min_contains = false;
  // 2019-09 and later: "unevaluatedProperties" (kEmptyNode for true), and
  // whether "additionalProperties" is there, which evaluates every member.
  NodeId unevaluated_properties = kNoNode;
  bool evaluates_all_members = false;
  // The same for arrays: "unevaluatedItems", whether "items" (a schema, or
  // in 2020-12 after "prefixItems") or "additionalItems" (after a list)
  // evaluates every element, and whether the elements "contains" accepts
  // count as evaluated (2020-12).
  NodeId unevaluated_items = kNoNode;
  bool evaluates_all_items = false;
  bool contains_evaluates = false;
  // 2019-09 and later: a "$ref" beside other keywords, judged in a slot of
  // its own.
  uint32_t ref_slot = kNoSlot;
  // "$dynamicRef" (2020-12) or "$recursiveRef" (2019-09), in a slot of its
  // own, judged after "$ref".
  uint32_t dynamic_slot = kNoSlot;
  NodeId property_names = kNoNode;
  uint32_t if_slot = kNoSlot, then_slot = kNoSlot, else_slot = kNoSlot;
  Bound exclusive_minimum_bound, exclusive_maximum_bound;

  EarlyStop stop;
  TaggedUnion tagged_union;

  bool has_slots() const { return !slots.empty(); }
};

// A number no other program of this process has had.
uint64_t next_program_serial();

class Program {
 public:
  const uint64_t serial = next_program_serial();
  Draft draft = kDraft04;
  FormatMode format_mode = kFormatsIgnored;
  bool asserts_formats = false;  // "format" is asserted in this program
  NodeId root = kEmptyNode;
  std::vector<Node> nodes;
  bool any_dependency_stop = false;
  std::vector<std::unique_ptr<Pattern> > patterns;
  // Every pattern text compiled, with its pattern (null: one that does not
  // compile), so that a text is compiled once per program, and a second
  // compiler of the same document (the notices) may borrow them.
  std::unordered_map<std::string, const Pattern*> pattern_of_text;

  const Node& node(NodeId id) const { return nodes[id]; }
};

}  // namespace program
}  // namespace tarnwick

#endif  // TARNWICK_PROGRAM_PROGRAM_H
