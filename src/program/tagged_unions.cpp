// Tagged unions: a oneOf or anyOf whose branches tell themselves apart by
// the value of one property. The evaluator (Evaluator::settle_union) makes
// the branches of such a union only when the object's first member has been
// read; when that member is the tag with a value no branch but one allows,
// the others would fail on that value, so they are counted failed there
// without being made.
//
// That shortcut is the same as evaluating every branch only if no branch can
// fail before the tag's value: on the start of the object or on the tag's
// name. A branch qualifies when it takes objects (its "type" allows them, it
// is not `false`, its "const", if any, is an object), judges names by
// nothing but "properties" (no "propertyNames"; the tag is listed, so
// "additionalProperties" never sees it), and its tag schema holds "const" or
// "enum", which reject every value whose canonical form they do not hold, on
// that value's event. Anything else the branch judges comes later or on
// evaluations of its own, which count only when the object ends.
#include "compiler.h"

namespace tarnwick {
namespace program {

namespace {

bool takes_objects(const Node& branch) {
  if (branch.rejects_all || !(branch.types & kObjectType)) return false;
  if (branch.has_const && branch.const_kind != 'o') return false;
  return branch.property_names == kNoNode || branch.property_names == kEmptyNode;
}

// The tag schema of `branch` for `tag`, or null.
const Node* tag_schema(const Program& program, const Node& branch, const std::string& tag) {
  std::unordered_map<std::string_view, uint32_t>::const_iterator found = branch.property_index.find(tag);
  if (found == branch.property_index.end()) return nullptr;
  const Property& p = branch.properties[found->second];
  if (!p.listed) return nullptr;
  const Node& schema = program.node(p.schema);
  return schema.has_const || schema.has_enum ? &schema : nullptr;
}

// Whether every branch of `branches` is told apart by `tag`; fills `out`.
bool tells_apart(const Program& program, const Node& node, const Range& branches, const std::string& tag,
                 TaggedUnion& out) {
  out.branch_of.clear();
  for (uint32_t slot = branches.begin; slot < branches.begin + branches.count; ++slot) {
    const Node& branch = program.node(node.slots[slot].node);
    if (node.slots[slot].node == kEmptyNode || !takes_objects(branch)) return false;
    const Node* schema = tag_schema(program, branch, tag);
    if (!schema) return false;
    std::vector<std::string> forms = schema->enum_forms;
    if (schema->has_const) forms.assign(1, schema->const_form);
    for (const std::string& form : forms) {
      std::pair<std::unordered_map<std::string, uint32_t>::iterator, bool> added = out.branch_of.emplace(form, slot);
      if (!added.second && added.first->second != slot) return false;
    }
  }
  out.branches = branches;
  out.tag = tag;
  return true;
}

bool find_tag(const Program& program, const Node& node, const Range& branches, TaggedUnion& out) {
  if (branches.count < 2) return false;
  const Node& first = program.node(node.slots[branches.begin].node);
  for (const Property& p : first.properties)
    if (p.listed && tells_apart(program, node, branches, p.name, out)) return true;
  out = TaggedUnion();
  return false;
}

}  // namespace

void note_tagged_unions(Program& program) {
  for (Node& node : program.nodes) {
    TaggedUnion found;
    if (find_tag(program, node, node.one_of, found) || find_tag(program, node, node.any_of, found))
      node.tagged_union = std::move(found);
  }
}

}  // namespace program
}  // namespace tarnwick
