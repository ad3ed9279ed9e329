// Where a failed in-place sub-schema decides its value's verdict before the
// value ends. The end of a value judges its keywords in the table's order
// ("required", "minProperties", "maxProperties", "dependencies", "minItems",
// "maxItems", then "patternProperties", "enum", "allOf", "anyOf", "oneOf",
// "not", then "const" and "if"/"then"/"else"), and the first failure is
// reported. A failed branch therefore decides the report only when the
// schema has nothing that could fail first: no keyword that judges members
// or elements (their failure would come inside the value) and none judged at
// the end before it. Keywords the table does not know keep the order of the
// end, and so does a "$ref" beside other keywords (drafts 2019-09 and later,
// judged before "allOf"): the first row of "$ref" is read by the resolver.
#include "compiler.h"
#include "keywords.h"

namespace tarnwick {
namespace program {

void note_early_stop(const Program& program, Node& node, const rapidjson::Value& schema) {
  const bool drafts = program.draft != kDraft04;
  bool all = false, any = false, one = false, dependencies = false, negation = false;
  for (rapidjson::Value::ConstMemberIterator m = schema.MemberBegin(); m != schema.MemberEnd(); ++m) {
    const Keyword* k = find_keyword(m->name.GetString(), m->name.GetStringLength());
    if (!k || k->when == kUnread) return;
    switch (k->in_place) {
      case kAllOf: all = true; continue;
      case kAnyOf: any = true; continue;
      case kOneOf: one = true; continue;
      case kDependencies: dependencies = true; continue;
      case kNot: negation = true; continue;
      case kNotInPlace: break;
    }
    if (k->when == kAfterEnd && drafts) continue;
    if (k->when != kAnnotation && k->when != kAtValue) return;
  }
  EarlyStop stop;
  const bool judged_before_drafts = all || any || one || dependencies || negation;
  if (drafts && !judged_before_drafts) {
    stop.const_outgrown = node.has_const;
    if (node.if_slot != kNoSlot && node.else_slot != kNoSlot && !node.has_const) {
      stop.if_slot = node.if_slot;
      stop.else_slot = node.else_slot;
    }
  }
  // "dependencies" is judged before all three, "allOf" before "anyOf", and
  // both before "oneOf".
  if (!dependencies && node.all_of.count) stop.all_of = node.all_of;
  if (!dependencies && !all && node.any_of.count) stop.any_of = node.any_of;
  if (!dependencies && !all && !any && node.one_of.count) stop.one_of = node.one_of;
  for (uint32_t i = 0; i < node.properties.size(); ++i)
    if (!node.properties[i].has_list && node.properties[i].dependency_slot != kNoSlot)
      stop.dependencies.push_back(std::make_pair(node.properties[i].dependency_slot, i));
  stop.any = stop.all_of.count || stop.any_of.count || stop.one_of.count || !stop.dependencies.empty() ||
             stop.const_outgrown || stop.else_slot != kNoSlot;
  if (stop.any) node.stop = stop;
}

}  // namespace program
}  // namespace tarnwick
