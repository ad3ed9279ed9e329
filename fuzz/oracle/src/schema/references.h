// Local "$ref" while a schema compiles: the resolver that remembers the
// outcome of every reference and indexes the members of large objects (the
// library's followed each chain anew, in time cubic in its length), and the
// schema of names that "required" or "dependencies" list but "properties"
// does not (the library let such members escape "additionalProperties").
//
// Included by schema/corrections.h only, in its place there.
#ifndef TARNWICK_SCHEMA_REFERENCES_H
#define TARNWICK_SCHEMA_REFERENCES_H

#include <rapidjson/schema.h>

#include <string>
#include <unordered_map>
#include <utility>

#include "specializations.h"
#include "identifiers.h"

namespace tarnwick {
namespace fixes {

typedef rapidjson::internal::Schema<SchemaDocument> CompiledSchema;

// The schema of a name that "required" or "dependencies" lists but
// "properties" does not. The library keeps all three kinds of names in one
// table and gives each the empty schema, so a member named only in
// "required" or "dependencies" counted as declared by "properties" and
// escaped "additionalProperties" and "patternProperties": {"required": ["a"],
// "additionalProperties": false} accepted {"a": 1}. Such names now point to
// this second empty schema, which Key() tells apart from a declared one.
inline const CompiledSchema* unlisted_property() {
  static const CompiledSchema unlisted(0, CompiledSchema::PointerType(),
                                       rapidjson::Value(rapidjson::kObjectType).Move(),
                                       rapidjson::Value(rapidjson::kObjectType).Move(), 0);
  return &unlisted;
}

// Following local references while a schema compiles. The library follows a
// chain of "$ref" objects anew from every object on it, and looks each name
// up by a linear search of its object, so a chain of n references through
// "definitions" took time in n cubed (seconds for a thousand). Here each
// "$ref" object's outcome is remembered once it is known, and the members of
// large objects are indexed on first use, which makes a chain cost time
// linear in its length.
class References {
 public:
  typedef rapidjson::Value Value;
  typedef CompiledSchema::PointerType Pointer;

  // What following a "$ref" object to the end of its chain gives: a loop, or
  // the last "$ref" object of the chain (whose reference names the target).
  struct Outcome {
    bool loop;
    const Value* last;
  };

  explicit References(const Value& document) : identifiers(0), document_(document) {}

  // Under drafts 06 and 07, the base URIs of the document (see local_reference()).
  const Identifiers* identifiers;

  // The value that `pointer` names in the document, as Pointer::Get() finds it.
  const Value* Get(const Pointer& pointer) {
    const Value* v = &document_;
    for (size_t i = 0; i < pointer.GetTokenCount(); ++i) {
      const Pointer::Token& t = pointer.GetTokens()[i];
      if (v->IsObject()) {
        v = Member(*v, t.name, t.length);
      } else if (v->IsArray()) {
        v = t.index == rapidjson::kPointerInvalidIndex || t.index >= v->Size() ? 0 : &(*v)[t.index];
      } else {
        v = 0;
      }
      if (!v) return 0;
    }
    return v;
  }

  const Outcome* Known(const Value* ref) const {
    std::unordered_map<const Value*, Outcome>::const_iterator i = outcomes_.find(ref);
    return i == outcomes_.end() ? 0 : &i->second;
  }
  void Remember(const Value* ref, const Outcome& outcome) { outcomes_.insert(std::make_pair(ref, outcome)); }

 private:
  // FindMember(), which takes the first member of a name.
  const Value* Member(const Value& object, const char* name, rapidjson::SizeType length) {
    const rapidjson::SizeType kLinear = 16;
    if (object.MemberCount() <= kLinear) {
      Value::ConstMemberIterator m = object.FindMember(rapidjson::StringRef(name, length));
      return m == object.MemberEnd() ? 0 : &m->value;
    }
    std::unordered_map<std::string, const Value*>& index = members_[&object];
    if (index.empty())
      for (Value::ConstMemberIterator m = object.MemberBegin(); m != object.MemberEnd(); ++m)
        index.insert(std::make_pair(std::string(m->name.GetString(), m->name.GetStringLength()), &m->value));
    std::unordered_map<std::string, const Value*>::const_iterator i = index.find(std::string(name, length));
    return i == index.end() ? 0 : i->second;
  }

  const Value& document_;
  std::unordered_map<const Value*, Outcome> outcomes_;
  std::unordered_map<const Value*, std::unordered_map<std::string, const Value*> > members_;
};

// The local reference that `object` makes: its "$ref" value when that names a
// schema of the same document, with `pointer` set to where it leads; else
// null. Under draft 04 (no identifiers) a local reference is a string
// starting with "#" that reads as a pointer (parse_reference_fragment());
// under drafts 06 and 07 it is resolved against the base URI in force.
inline const rapidjson::Value* local_reference(const rapidjson::Value& object, SchemaPointer* pointer,
                                               SchemaAllocator* allocator) {
  if (!object.IsObject()) return 0;
  rapidjson::Value::ConstMemberIterator itr = object.FindMember("$ref");
  if (itr == object.MemberEnd() || !itr->value.IsString()) return 0;
  const References* references = allocator ? allocator->references : 0;
  if (references && references->identifiers) {
    const int found = references->identifiers->Target(&object, itr->value, pointer);
    if (found >= 0) return found ? &itr->value : 0;
  }
  const rapidjson::SizeType len = itr->value.GetStringLength();
  const char* s = itr->value.GetString();
  if (len == 0 || s[0] != '#') return 0;  // not a local reference
  if (!parse_reference_fragment(s, len, pointer, allocator)) return 0;
  return &itr->value;
}

}  // namespace fixes
}  // namespace tarnwick

#endif  // TARNWICK_SCHEMA_REFERENCES_H
