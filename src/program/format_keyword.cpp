// "format": whether a program asserts it, and its compile into the node of
// its schema (a name the checkers know; other names and values are left to
// the notices).
#include <cstring>

#include "compiler.h"
#include "keywords.h"

namespace tarnwick {
namespace program {

typedef rapidjson::Value Value;

bool vocabulary_asserts_formats(const Value& metaschema) {
  if (!metaschema.IsObject()) return false;
  Value::ConstMemberIterator v = metaschema.FindMember("$vocabulary");
  if (v == metaschema.MemberEnd() || !v->value.IsObject()) return false;
  for (Value::ConstMemberIterator m = v->value.MemberBegin(); m != v->value.MemberEnd(); ++m) {
    const std::string uri(m->name.GetString(), m->name.GetStringLength());
    if (uri == "https://json-schema.org/draft/2020-12/vocab/format-assertion" ||
        uri == "https://json-schema.org/draft/2019-09/vocab/format")
      return true;
  }
  return false;
}

// Under 2019-09 and 2020-12 the meta-schema decides; the one meta-schema a
// document holds is the root itself, when its "$schema" is its own "$id".
bool formats_asserted(const Value& root, Draft draft, FormatMode mode) {
  switch (mode) {
    case kFormatsIgnored:
    case kFormatsNone: return false;
    case kFormatsAll: return true;
    case kFormatsByDraft: break;
  }
  if (draft < kDraft2019) return true;
  if (!root.IsObject()) return false;
  Value::ConstMemberIterator schema = root.FindMember("$schema"), id = root.FindMember("$id");
  if (schema == root.MemberEnd() || id == root.MemberEnd() || !schema->value.IsString() || !id->value.IsString())
    return false;
  return schema->value == id->value && vocabulary_asserts_formats(root);
}

void compile_format(Compiler& c, NodeId id, const Value& v, const Value&, const Path&) {
  if (!c.asserts_formats() || !v.IsString()) return;
  const formats::FormatCheck check = formats::checker(std::string_view(v.GetString(), v.GetStringLength()));
  if (!check) return;
  Node& node = c.node(id);
  node.format_name.assign(v.GetString(), v.GetStringLength());
  node.format_check = check;
}

}  // namespace program
}  // namespace tarnwick
