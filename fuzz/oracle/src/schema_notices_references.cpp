// Local "$ref"s as the schema compiler reads them, for the notices walk:
// the bases and names that "$id" gives (drafts 06 and 07), and where each
// reference leads. Nothing here knows R.
#include "schema_notices.h"

namespace tarnwick {

typedef rapidjson::Value Value;
typedef rapidjson::SizeType SizeType;

LocalReferences::LocalReferences(const Value& root, Draft draft)
    : root_(root), draft_(draft), references_(root), root_base_(0) {
  if (draft_ != kDraft04) gather_bases();
}

bool LocalReferences::local(const Value& object, const Value** target) {
  if (!object.IsObject()) return false;
  std::unordered_map<const Value*, const Value*>::const_iterator known = targets_.find(&object);
  if (known == targets_.end()) known = targets_.insert(std::make_pair(&object, target_of(object))).first;
  if (known->second == &unusable_) return false;
  *target = known->second;
  return true;
}

LocalReferences::Unusable LocalReferences::why(const Value& object) const {
  std::unordered_map<const Value*, Unusable>::const_iterator w = why_.find(&object);
  return w == why_.end() ? kNoString : w->second;
}

bool LocalReferences::by_base(const Value& object) const { return draft_ != kDraft04 && base_of_.count(&object); }

std::string LocalReferences::resolved(const Value& object, const Value& ref) const {
  std::string fragment;
  bool has_fragment = false;
  std::unordered_map<const Value*, size_t>::const_iterator base = base_of_.find(&object);
  return fixes::resolve_uri(bases_[base == base_of_.end() ? root_base_ : base->second],
                            std::string(ref.GetString(), ref.GetStringLength()), &fragment, &has_fragment);
}

const Value* LocalReferences::target_of(const Value& object) {
  Value::ConstMemberIterator ref = object.FindMember("$ref");
  if (ref == object.MemberEnd() || !ref->value.IsString()) return unusable(object, kNoString);
  const std::string text(ref->value.GetString(), ref->value.GetStringLength());
  SchemaDocument::PointerType pointer;
  std::unordered_map<const Value*, size_t>::const_iterator base = base_of_.find(&object);
  // Outside schema positions (a reference may lead there) a reference is
  // read as draft 04 reads it.
  if (draft_ == kDraft04 || base == base_of_.end()) {
    if (text.empty() || text[0] != '#') return unusable(object, kNotFragment);
    if (!fixes::parse_reference_fragment(text.data(), text.size(), &pointer, &allocator_))
      return unusable(object, kNoPointer);
    return references_.Get(pointer);
  }
  std::string fragment;
  bool has_fragment = false;
  const std::string uri = fixes::resolve_uri(bases_[base->second], text, &fragment, &has_fragment);
  std::unordered_map<std::string, const Value*>::const_iterator document = documents_.find(uri);
  if (document == documents_.end()) return unusable(object, kOtherDocument);
  if (fragment.empty()) return document->second;
  if (fragment[0] == '/') {
    const std::string within = "#" + fragment;
    if (!fixes::parse_reference_fragment(within.data(), within.size(), &pointer, &allocator_))
      return unusable(object, kNoPointer);
    if (document->second == &root_) return references_.Get(pointer);
    std::unique_ptr<fixes::References>& inside = inner_[document->second];
    if (!inside) inside.reset(new fixes::References(*document->second));
    return inside->Get(pointer);
  }
  std::unordered_map<std::string, const Value*>::const_iterator named = anchors_.find(uri + "#" + fragment);
  if (named == anchors_.end()) return unusable(object, kNoName);
  return named->second;
}

const Value* LocalReferences::unusable(const Value& object, Unusable why) {
  why_[&object] = why;
  return &unusable_;
}

// Bases of the schema objects and the schemas that "$id" names (drafts 06
// and 07), from one pass over the schema positions of the document: a
// schema's base is its "$id" resolved against the base of the schema that
// holds it. An "$id" beside a "$ref" counts for nothing, as does one in
// data ("enum", "const") or in other non-schema places.
void LocalReferences::gather_bases() {
  struct Pending {
    const Value* schema;
    size_t base;
  };
  bases_.push_back(std::string());
  root_base_ = identify(root_, 0);
  documents_.insert(std::make_pair(bases_[root_base_], &root_));
  std::vector<Pending> stack(1, Pending{&root_, root_base_});
  std::vector<const Value*> inner;
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    base_of_.insert(std::make_pair(p.schema, p.base));
    inner.clear();
    subschemas(*p.schema, inner);
    for (size_t i = inner.size(); i-- > 0;) stack.push_back(Pending{inner[i], identify(*inner[i], p.base)});
  }
}

// The base of `schema` held in a schema of base `enclosing`; registers
// the "$id" of `schema`.
size_t LocalReferences::identify(const Value& schema, size_t enclosing) {
  if (!schema.IsObject()) return enclosing;
  Value::ConstMemberIterator ref = schema.FindMember("$ref");
  if (ref != schema.MemberEnd() && ref->value.IsString()) return enclosing;
  Value::ConstMemberIterator id = schema.FindMember("$id");
  if (id == schema.MemberEnd() || !id->value.IsString()) return enclosing;
  std::string fragment;
  bool has_fragment = false;
  const std::string without = fixes::resolve_uri(
      bases_[enclosing], std::string(id->value.GetString(), id->value.GetStringLength()), &fragment, &has_fragment);
  documents_.insert(std::make_pair(without, &schema));
  if (!fragment.empty()) anchors_.insert(std::make_pair(without + "#" + fragment, &schema));
  if (without == bases_[enclosing]) return enclosing;
  bases_.push_back(without);
  return bases_.size() - 1;
}

// The schema objects directly inside `schema`, in document order.
void LocalReferences::subschemas(const Value& schema, std::vector<const Value*>& out) {
  if (!schema.IsObject()) return;
  const std::vector<char> first = fixes::first_occurrences(schema);
  size_t i = 0;
  for (Value::ConstMemberIterator m = schema.MemberBegin(); m != schema.MemberEnd(); ++m, ++i) {
    if (!first[i]) continue;
    const Value& v = m->value;
    // The engine takes "$id" from "if", "then" and "else" under draft 06 too.
    switch (reading_of(m->name, kDraft07)) {
      case kSchemaList:
      case kItems:
        if (v.IsArray())
          for (SizeType k = 0; k < v.Size(); ++k) out.push_back(&v[k]);
        else
          out.push_back(&v);
        break;
      case kNot:
      case kSubschema:
      case kBooleanOrSchema:
        out.push_back(&v);
        break;
      case kSchemaMap:
      case kDefinitions:
      case kPatternMap:
      case kDependencies:
        if (v.IsObject()) {
          const std::vector<char> once = fixes::first_occurrences(v);
          size_t k = 0;
          for (Value::ConstMemberIterator e = v.MemberBegin(); e != v.MemberEnd(); ++e, ++k)
            if (once[k]) out.push_back(&e->value);
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace tarnwick
