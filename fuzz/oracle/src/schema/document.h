// The schema document: GetSchema() compares pointers by their tokens,
// CreateSchema() starts every position as the empty schema, HandleRefSchema()
// follows each "$ref" chain once, and the constructor compiles every schema
// of the tree and cuts reference loops.
//
// Included by schema/corrections.h only, in its place there.
#ifndef TARNWICK_SCHEMA_DOCUMENT_H
#define TARNWICK_SCHEMA_DOCUMENT_H

#include <rapidjson/schema.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "references.h"
#include "compiler.h"

RAPIDJSON_NAMESPACE_BEGIN

///////////////////////////////////////////////////////////////////////////////
// SchemaDocument: compiling the tree and resolving "$ref".

// GetSchema(): the library compares pointers token by token including the
// array index it parsed, so "#/definitions/0" (parsed with index 0) never
// equals the pointer of a member named "0" (built by name, without index),
// and such a reference was left unresolved. A position in the tree is named
// by its tokens alone, so only those are compared now. (The constructor below
// looks schemas up through an index keyed the same way; this member stays
// for any other caller.)
template <>
inline const tarnwick::SchemaDocument::SchemaType* tarnwick::SchemaDocument::GetSchema(
    const PointerType& pointer) const {
  const size_t n = pointer.GetTokenCount();
  const PointerType::Token* tokens = pointer.GetTokens();
  for (const SchemaEntry* target = schemaMap_.template Bottom<SchemaEntry>();
       target != schemaMap_.template End<SchemaEntry>(); ++target) {
    if (target->pointer.GetTokenCount() != n) continue;
    const PointerType::Token* other = target->pointer.GetTokens();
    size_t i = 0;
    while (i < n && tokens[i].length == other[i].length &&
           (tokens[i].length == 0 || std::memcmp(tokens[i].name, other[i].name, tokens[i].length) == 0))
      ++i;
    if (i == n) return target->schema;
  }
  return 0;
}

// CreateSchema(): the library writes a schema into the position only when
// the value is an object that is not a reference, so a position holding
// anything else, or a reference that is never resolved, kept a null or
// uninitialised pointer, which validation then followed. Now every position
// starts as the empty schema, which accepts every value.
// Under drafts 06 and 07 the boolean schema `true` is that empty schema,
// `false` is compiled to a schema that rejects every value, and every schema
// is allocated with its block of draft keywords after it (see drafts.h).
template <>
inline void tarnwick::SchemaDocument::CreateSchema(const SchemaType** schema, const PointerType& pointer,
                                                   const ValueType& v, const ValueType& document) {
  RAPIDJSON_ASSERT(pointer.IsValid());
  if (schema) *schema = SchemaType::GetTypeless();
  const bool drafts = allocator_->draft != tarnwick::kDraft04;
  if (v.IsObject() || (drafts && v.IsFalse())) {
    if (!v.IsObject() || !HandleRefSchema(pointer, schema, v, document)) {
      const size_t size = sizeof(SchemaType) + (drafts ? sizeof(tarnwick::fixes::DraftKeywords) : 0);
      SchemaType* s = new (allocator_->Malloc(size)) SchemaType(this, pointer, v, document, allocator_);
      new (schemaMap_.template Push<SchemaEntry>()) SchemaEntry(pointer, s, true, allocator_);
      if (schema) *schema = s;
    }
  }
}

// HandleRefSchema(): a local "$ref" whose target is itself a "$ref" object is
// followed to the end of the chain, which the library does by recursion with
// no check for a chain that comes back on itself: {"$ref": "#"}, or two
// definitions naming each other, recursed until the stack ran out. Now the
// chain is followed in a loop that remembers the objects it passed; the
// reference that closes a loop counts as the empty schema (the position keeps
// the empty schema and no resolution is queued). Otherwise as the library:
// a chain ending at a missing value or at an object that is not a usable
// reference queues the last pointer for resolution after compilation; a
// "$ref" that is not a string, is empty, is not a valid URI fragment, or is
// remote (no provider is ever given) makes the object an ordinary schema.
// The outcome of every "$ref" object on a chain is remembered, and targets
// are looked up through an index (tarnwick::fixes::References), so that each
// chain is followed once.
template <>
inline bool tarnwick::SchemaDocument::HandleRefSchema(const PointerType& source, const SchemaType** schema,
                                                      const ValueType& v, const ValueType& document) {
  typedef tarnwick::fixes::References References;
  References* references = allocator_->references;

  PointerType pointer;
  if (!tarnwick::fixes::local_reference(v, &pointer, allocator_)) return false;

  std::set<const ValueType*> passed;
  std::vector<const ValueType*> path;  // the "$ref" objects followed
  References::Outcome outcome = {false, 0};
  const ValueType* current = &v;
  for (;;) {
    PointerType next;
    if (!tarnwick::fixes::local_reference(*current, &next, allocator_))
      break;  // the chain ends at an object that is no usable reference
    if (const References::Outcome* known = references ? references->Known(current) : 0) {
      outcome = *known;
      break;
    }
    if (!passed.insert(current).second) {  // a loop: the empty schema
      outcome.loop = true;
      break;
    }
    path.push_back(current);
    outcome.last = current;
    current = references ? references->Get(next) : next.Get(document);
    if (!current) break;  // a missing target: resolved, and found missing, later
  }
  if (references)
    for (size_t i = 0; i < path.size(); ++i) references->Remember(path[i], outcome);
  if (outcome.loop) return true;
  PointerType target;
  tarnwick::fixes::local_reference(*outcome.last, &target, allocator_);
  new (schemaRef_.template Push<SchemaRefEntry>()) SchemaRefEntry(source, target, schema, allocator_);
  return true;
}

// The constructor: the library's, plus one step after the references are
// resolved. A reference can lead back to its own schema without going down
// into the document: {"allOf": [{"$ref": "#"}]}, or a "not" or a dependency
// schema naming an enclosing schema. The library's validator creates the
// sub-validators of "allOf", "anyOf", "oneOf", "not" and schema dependencies
// for every value it sees, each of which does the same, without end. Such
// loops are found by a depth-first walk over those edges, started at the root
// and then at every schema reached by going down through "properties",
// "patternProperties", "additionalProperties", "items" or "additionalItems"
// (recursion through those is bounded by the document and keeps working), in
// the order the validator would meet them. The reference that closes a loop,
// the last reference on it as the walk meets it, is set to the empty schema.
template <>
inline tarnwick::SchemaDocument::GenericSchemaDocument(const ValueType& document,
                                                       IRemoteSchemaDocumentProviderType* remoteProvider,
                                                       tarnwick::SchemaAllocator* allocator)
    : remoteProvider_(remoteProvider),
      allocator_(allocator),
      ownAllocator_(),
      root_(),
      schemaMap_(allocator, kInitialSchemaMapSize),
      schemaRef_(allocator, kInitialSchemaRefSize) {
  if (!allocator_) ownAllocator_ = allocator_ = RAPIDJSON_NEW(tarnwick::SchemaAllocator());

  // The compiled schemas by pointer, the first one of a pointer winning, as
  // GetSchema() finds it. The library searches its list of schemas from the
  // start for every object and every reference, which makes compiling a
  // schema of n objects take time in n squared (seconds for ten thousand).
  struct Index {
    GenericSchemaDocument* doc;
    std::unordered_map<std::string, const SchemaType*> schemas;
    size_t indexed;  // entries of schemaMap_ taken in so far

    static std::string Key(const PointerType& pointer) {
      std::string key;
      for (size_t i = 0; i < pointer.GetTokenCount(); ++i) {
        const PointerType::Token& token = pointer.GetTokens()[i];
        key.append(reinterpret_cast<const char*>(&token.length), sizeof token.length);
        key.append(token.name, token.length);
      }
      return key;
    }
    void Update() {
      const SchemaEntry* begin = doc->schemaMap_.template Bottom<SchemaEntry>();
      const SchemaEntry* end = doc->schemaMap_.template End<SchemaEntry>();
      for (const SchemaEntry* e = begin + indexed; e != end; ++e)
        schemas.insert(std::make_pair(Key(e->pointer), static_cast<const SchemaType*>(e->schema)));
      indexed = static_cast<size_t>(end - begin);
    }
    const SchemaType* Find(const PointerType& pointer) const {
      std::unordered_map<std::string, const SchemaType*>::const_iterator i = schemas.find(Key(pointer));
      return i == schemas.end() ? 0 : i->second;
    }

    // The library's CreateSchemaRecursive(): compiles every object of the
    // tree that is not compiled yet, so that "$ref" may point anywhere. The
    // library walks every member, duplicates included; a later member of a
    // duplicated name shares its pointer with the first, so its objects were
    // compiled under the first one's pointers (never reached by any lookup,
    // but compiled all the same: "not": true followed by "not": {...} ran
    // into the crash of "not": true). Now later members of a duplicated name
    // are skipped. Objects that are data, not schemas (members of "enum",
    // values of unknown keywords), are still compiled, since a "$ref" may
    // name them; the mended Schema constructor makes that harmless.
    void Compile(const SchemaType** schema, const PointerType& pointer, const ValueType& v, const ValueType& document) {
      if (schema) *schema = SchemaType::GetTypeless();

      if (schema && v.IsFalse() && doc->allocator_->draft != tarnwick::kDraft04) {  // the root `false`
        doc->CreateSchema(schema, pointer, v, document);
        Update();
      } else if (v.GetType() == kObjectType) {
        if (!Find(pointer)) {
          doc->CreateSchema(schema, pointer, v, document);
          Update();
        }

        std::vector<char> first = tarnwick::fixes::first_occurrences(v);
        size_t member = 0;
        for (ValueType::ConstMemberIterator itr = v.MemberBegin(); itr != v.MemberEnd(); ++itr, ++member)
          if (first[member]) Compile(0, pointer.Append(itr->name, doc->allocator_), itr->value, document);
      } else if (v.GetType() == kArrayType)
        for (SizeType i = 0; i < v.Size(); i++) Compile(0, pointer.Append(i, doc->allocator_), v[i], document);
    }
  };
  // A reference to a boolean schema (drafts 06 and 07), which the walk above
  // does not compile: the empty schema for `true`, a compiled `false`.
  struct Booleans {
    static const SchemaType* Schema(GenericSchemaDocument& doc, Index& index, tarnwick::fixes::References& references,
                                    const PointerType& target, const ValueType& document) {
      const ValueType* t = references.Get(target);
      if (!t || !t->IsBool()) return 0;
      if (t->IsTrue()) return SchemaType::GetTypeless();
      doc.CreateSchema(0, target, *t, document);
      index.Update();
      return index.Find(target);
    }
  };
  Index index;
  index.doc = this;
  index.indexed = 0;
  tarnwick::fixes::References references(document);
  allocator_->references = &references;
  allocator_->draft = tarnwick::draft_of_root(document);
  std::unique_ptr<tarnwick::fixes::Identifiers> identifiers;
  if (allocator_->draft != tarnwick::kDraft04) {
    identifiers.reset(new tarnwick::fixes::Identifiers(document, allocator_));
    references.identifiers = identifiers.get();
  }

  // Generate root schema, it will call CreateSchema() to create sub-schemas,
  // And call AddRefSchema() if there are $ref.
  index.Compile(&root_, PointerType(), document, document);

  // Resolve $ref, remembering the positions that a reference filled.
  std::set<const SchemaType**> referenceSlots;
  while (!schemaRef_.Empty()) {
    SchemaRefEntry* refEntry = schemaRef_.template Pop<SchemaRefEntry>(1);
    const SchemaType* s = index.Find(refEntry->target);
    if (!s && allocator_->draft != tarnwick::kDraft04) s = Booleans::Schema(*this, index, references, refEntry->target, document);
    if (s == SchemaType::GetTypeless()) {
      if (refEntry->schema) *refEntry->schema = s;
    } else if (s) {
      if (refEntry->schema) {
        *refEntry->schema = s;
        referenceSlots.insert(refEntry->schema);
      }

      // Create entry in map if not exist
      if (!index.Find(refEntry->source)) {
        new (schemaMap_.template Push<SchemaEntry>())
            SchemaEntry(refEntry->source, const_cast<SchemaType*>(s), false, allocator_);
        index.Update();
      }
    }
    refEntry->~SchemaRefEntry();
  }

  allocator_->references = 0;
  RAPIDJSON_ASSERT(root_ != 0);

  schemaRef_.ShrinkToFit();  // Deallocate all memory for ref

  if (allocator_->root) {
    const SchemaType* chosen = GetSchema(*allocator_->root);
    if (!chosen && allocator_->draft != tarnwick::kDraft04) chosen = Booleans::Schema(*this, index, references, *allocator_->root, document);
    allocator_->root_found = chosen != 0;
    if (chosen) root_ = chosen;
  }

  // Break the loops of references that do not go down into the document.
  const SchemaType* const typeless = SchemaType::GetTypeless();
  struct Frame {
    const SchemaType* schema;
    const SchemaType** via;             // the position that led here
    std::vector<const SchemaType**> next;  // "allOf", "anyOf", "oneOf", "not", dependencies
    size_t taken;
  };
  bool again = true;
  while (again) {
    again = false;
    std::map<const SchemaType*, char> state;  // absent: not met; 1: on the walk; 2: done
    std::vector<const SchemaType*> starts(1, root_);
    for (size_t start = 0; start < starts.size() && !again; ++start) {
      if (starts[start] == typeless || starts[start] == tarnwick::fixes::unlisted_property() ||
          state.count(starts[start]))
        continue;
      std::vector<Frame> walk;
      const SchemaType* enter = starts[start];
      const SchemaType** via = 0;
      for (;;) {
        if (enter) {
          SchemaType* s = const_cast<SchemaType*>(enter);
          state[enter] = 1;
          walk.push_back(Frame());
          Frame& f = walk.back();
          f.schema = enter;
          f.via = via;
          f.taken = 0;
          const SchemaType::SchemaArray* arrays[] = {&s->allOf_, &s->anyOf_, &s->oneOf_};
          for (int a = 0; a < 3; ++a)
            if (arrays[a]->schemas)
              for (SizeType i = 0; i < arrays[a]->count; ++i) f.next.push_back(&arrays[a]->schemas[i]);
          if (s->not_) f.next.push_back(&s->not_);
          for (SizeType i = 0; i < s->propertyCount_; ++i)
            if (s->properties_[i].dependenciesSchema) f.next.push_back(&s->properties_[i].dependenciesSchema);
          tarnwick::fixes::DraftKeywords* d =
              (s->type_ & tarnwick::fixes::kDraftRules) ? reinterpret_cast<tarnwick::fixes::DraftKeywords*>(s + 1) : 0;
          if (d) {
            const SchemaType** same[] = {&d->if_schema, &d->then_schema, &d->else_schema};
            for (int k = 0; k < 3; ++k)
              if (*same[k]) f.next.push_back(same[k]);
          }
          // Schemas met by going down: started later, in this order.
          for (SizeType i = 0; i < s->propertyCount_; ++i) starts.push_back(s->properties_[i].schema);
          for (SizeType i = 0; i < s->patternPropertyCount_; ++i) starts.push_back(s->patternProperties_[i].schema);
          if (s->additionalPropertiesSchema_) starts.push_back(s->additionalPropertiesSchema_);
          if (s->itemsList_) starts.push_back(s->itemsList_);
          for (SizeType i = 0; i < s->itemsTupleCount_; ++i) starts.push_back(s->itemsTuple_[i]);
          if (s->additionalItemsSchema_) starts.push_back(s->additionalItemsSchema_);
          if (d && d->contains) starts.push_back(d->contains);
          if (d && d->property_names) starts.push_back(d->property_names);
          enter = 0;
        }
        if (walk.empty()) break;
        Frame& top = walk.back();
        if (top.taken == top.next.size()) {
          state[top.schema] = 2;
          walk.pop_back();
          continue;
        }
        const SchemaType** slot = top.next[top.taken++];
        const SchemaType* t = *slot;
        if (!t || t == typeless || t == tarnwick::fixes::unlisted_property()) continue;
        std::map<const SchemaType*, char>::const_iterator seen = state.find(t);
        if (seen == state.end()) {
          enter = t;
          via = slot;
          continue;
        }
        if (seen->second == 2) continue;
        // A loop: t is on the walk.
        if (referenceSlots.count(slot)) {
          *slot = typeless;
          continue;
        }
        // The loop closes through a position that is not a reference, so a
        // reference earlier on the loop led into it: cut the last one and
        // walk again from the start, since the walk so far is stale.
        for (size_t k = walk.size(); k-- > 0 && walk[k].schema != t;)
          if (walk[k].via && referenceSlots.count(walk[k].via)) {
            *walk[k].via = typeless;
            again = true;
            break;
          }
        if (!again) *slot = typeless;  // not reached: the tree itself has no loops
        break;
      }
    }
  }
}

// Reads the draft a compiled schema document follows from its allocator,
// where the constructor above left it. The library's schema validator is the
// one friend of the document class; this specialization of it for a tag of
// the package's own is no validator, only that reader.
template <>
class GenericSchemaValidator<tarnwick::SchemaDocument, tarnwick::fixes::DraftReader, tarnwick::fixes::DraftReader> {
 public:
  static int Draft(const tarnwick::SchemaDocument& schema) { return schema.allocator_->draft; }
};

RAPIDJSON_NAMESPACE_END

inline tarnwick::Draft tarnwick::draft_in_force(const SchemaDocument& schema) {
  return static_cast<Draft>(
      rapidjson::GenericSchemaValidator<SchemaDocument, fixes::DraftReader, fixes::DraftReader>::Draft(schema));
}

#endif  // TARNWICK_SCHEMA_DOCUMENT_H
