// Cutting loops of references through in-place sub-schemas. Evaluating such
// a loop would apply the same schemas to the same value without end, so the
// reference that closes it becomes the empty schema. Schemas are walked
// depth first from the root and from every schema that judges a member or
// an element; a slot that leads back to a schema still on the walk closes a
// loop. When that slot is no reference, the newest reference on the loop is
// cut instead and the walk starts again.
#include <vector>

#include "compiler.h"

namespace tarnwick {
namespace program {

namespace {

// The in-place slots of a node in the order they are walked: a "$ref"
// beside other keywords, allOf, anyOf, oneOf, not, schema dependencies by
// property, if, then, else.
std::vector<uint32_t> walk_order(const Node& node) {
  std::vector<uint32_t> order;
  if (node.ref_slot != kNoSlot) order.push_back(node.ref_slot);
  if (node.dynamic_slot != kNoSlot) order.push_back(node.dynamic_slot);
  const Range* ranges[] = {&node.all_of, &node.any_of, &node.one_of};
  for (const Range* r : ranges)
    for (uint32_t i = 0; i < r->count; ++i) order.push_back(r->begin + i);
  if (node.not_slot != kNoSlot) order.push_back(node.not_slot);
  for (const Property& p : node.properties)
    if (p.dependency_slot != kNoSlot) order.push_back(p.dependency_slot);
  const uint32_t same[] = {node.if_slot, node.then_slot, node.else_slot};
  for (uint32_t s : same)
    if (s != kNoSlot) order.push_back(s);
  return order;
}

// The schemas that judge the members or elements of a node's value.
void add_children(const Node& node, std::vector<NodeId>& starts) {
  for (const Property& p : node.properties) starts.push_back(p.listed ? p.schema : kEmptyNode);
  for (const PatternProperty& p : node.pattern_properties) starts.push_back(p.schema);
  if (node.additional_properties_schema != kNoNode) starts.push_back(node.additional_properties_schema);
  if (node.items != kNoNode) starts.push_back(node.items);
  for (NodeId n : node.item_list) starts.push_back(n);
  if (node.additional_items_schema != kNoNode) starts.push_back(node.additional_items_schema);
  if (node.contains != kNoNode) starts.push_back(node.contains);
  if (node.property_names != kNoNode) starts.push_back(node.property_names);
  if (node.unevaluated_properties != kNoNode) starts.push_back(node.unevaluated_properties);
  if (node.unevaluated_items != kNoNode) starts.push_back(node.unevaluated_items);
}

struct SlotRef {
  NodeId node;
  uint32_t slot;  // kNoSlot: the walk's start
};

struct Step {
  NodeId node;
  SlotRef via;
  std::vector<uint32_t> next;
  size_t taken;
};

typedef std::vector<std::pair<NodeId, uint32_t> > Cuts;

void empty_slot(Program& program, SlotRef ref, Cuts* cut) {
  if (cut) cut->push_back(std::make_pair(ref.node, ref.slot));
  Slot& slot = program.nodes[ref.node].slots[ref.slot];
  slot.node = kEmptyNode;
  slot.reference = false;
  for (Property& p : program.nodes[ref.node].properties)
    if (p.dependency_slot == ref.slot) p.dependency = kEmptyNode;
}

bool is_reference(const Program& program, SlotRef ref) {
  return ref.slot != kNoSlot && program.nodes[ref.node].slots[ref.slot].reference;
}

// One walk over every start; true when it cut a reference further down the
// loop and must begin again.
bool walk_once(Program& program, Cuts* cut) {
  std::vector<char> state(program.nodes.size(), 0);  // by node: 1 on the walk, 2 done
  std::vector<NodeId> starts(1, program.root);
  for (size_t start = 0; start < starts.size(); ++start) {
    if (starts[start] == kEmptyNode || state[starts[start]]) continue;
    std::vector<Step> walk;
    NodeId enter = starts[start];
    SlotRef via = {kNoNode, kNoSlot};
    for (;;) {
      if (enter != kNoNode) {
        state[enter] = 1;
        Step step;
        step.node = enter;
        step.via = via;
        step.next = walk_order(program.nodes[enter]);
        step.taken = 0;
        walk.push_back(std::move(step));
        add_children(program.nodes[enter], starts);
        enter = kNoNode;
      }
      if (walk.empty()) break;
      Step& top = walk.back();
      if (top.taken == top.next.size()) {
        state[top.node] = 2;
        walk.pop_back();
        continue;
      }
      const SlotRef slot = {top.node, top.next[top.taken++]};
      const NodeId target = program.nodes[slot.node].slots[slot.slot].node;
      if (target == kEmptyNode) continue;
      if (!state[target]) {
        enter = target;
        via = slot;
        continue;
      }
      if (state[target] == 2) continue;
      if (is_reference(program, slot)) {
        empty_slot(program, slot, cut);
        continue;
      }
      for (size_t k = walk.size(); k-- > 0 && walk[k].node != target;)
        if (is_reference(program, walk[k].via)) {
          empty_slot(program, walk[k].via, cut);
          return true;
        }
      empty_slot(program, slot, cut);  // not reached: the tree itself has no loops
      break;
    }
  }
  return false;
}

}  // namespace

void cut_reference_loops(Program& program, Cuts* cut) {
  while (walk_once(program, cut)) {
  }
}

}  // namespace program
}  // namespace tarnwick
