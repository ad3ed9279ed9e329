/*
 * Turns a parsed schema document, and registered documents it refers to, into the nodes and slots
 * of a Program. The constructor settles drafts, vocabularies and bases before any schema compiles.
 * Then compile_node() hands out a node id for each schema and queues its body, drain() takes
 * bodies off the queue, and the keyword functions called by compile_body() come back through
 * schema_at(), add_slot() and resolve() for more nodes. The members doc_ and scope_ say which
 * document and dynamic scope the current body belongs to, so whatever compiles elsewhere for a
 * moment must restore them. Name lookups, loop cutting and tagged unions come last.
 */
#include "compiler.h"

#include <atomic>

#include <cstring>
#include <unordered_set>

#include "../json/canonical_form.h"
#include "keywords.h"

namespace tarnwick {
namespace program {

typedef rapidjson::Value Value;

Draft declared_draft(const Value& root) {
  if (!root.IsObject()) return kDraftOfRoot;
  Value::ConstMemberIterator m = root.FindMember("$schema");
  if (m == root.MemberEnd() || !m->value.IsString()) return kDraftOfRoot;
  std::string uri(m->value.GetString(), m->value.GetStringLength());
  // compare() stops at the end of a shorter string, so a "$schema" of fewer than 8 characters is
  // merely unequal here.
  if (uri.compare(0, 8, "https://") == 0)
    uri.erase(0, 8);
  else if (uri.compare(0, 7, "http://") == 0)
    uri.erase(0, 7);
  else
    return kDraftOfRoot;
  if (!uri.empty() && uri[uri.size() - 1] == '#') uri.erase(uri.size() - 1);
  if (uri == "json-schema.org/draft-04/schema") return kDraft04;
  if (uri == "json-schema.org/draft-06/schema") return kDraft06;
  if (uri == "json-schema.org/draft-07/schema") return kDraft07;
  if (uri == "json-schema.org/draft/2019-09/schema") return kDraft2019;
  if (uri == "json-schema.org/draft/2020-12/schema") return kDraft2020;
  return kDraftOfRoot;
}

Draft draft_of_root(const Value& root) {
  const Draft declared = declared_draft(root);
  return declared == kDraftOfRoot ? kDraft04 : declared;
}

// Counting starts at 1, so 0 is not handed out short of the counter wrapping round. The atomic
// increment gives threads that ask at the same time different numbers.
uint64_t next_program_serial() {
  static std::atomic<uint64_t> serial(0);
  return ++serial;
}

// A null result is explained only through `state`, which is set to kRootFound first and
// overwritten on the two failing paths. A program half built when the root turns out missing is
// released with its unique_ptr.
std::unique_ptr<Program> compile_program(const Value& document, const std::string& ref, RootState* state,
                                         Draft requested, const Registry* registry, FormatMode formats) {
  std::unique_ptr<Program> program(new Program);
  Compiler compiler(document, *program, requested, registry, formats);
  if (state) *state = kRootFound;
  if (ref.empty() || ref == "#") {
    compiler.compile();
  } else {
    Path root;
    // The empty `ref` was taken by the branch above, so ref[0] exists. A `ref` such as
    // "definitions/a", without the leading '#', is answered with kRootNotPointer and not looked
    // up.
    if (ref[0] != '#' || !parse_fragment(ref.data(), ref.size(), &root)) {
      if (state) *state = kRootNotPointer;
      return nullptr;
    }
    if (!compiler.compile_root_at(root)) {
      if (state) *state = kRootMissing;
      return nullptr;
    }
  }
  // These steps need the finished node list: index_names() must see the last property name and
  // `required` flag, and tagged unions are noted on slots that the loop cutter has already
  // settled.
  compiler.index_names();
  cut_reference_loops(*program);
  note_tagged_unions(*program);
  return program;
}

Compiler::Compiler(const Value& document, Program& program, Draft requested, const Registry* registry,
                   FormatMode formats)
    : document_(document), program_(program), requested_(requested != kDraftOfRoot) {
  // A requested draft wins over "$schema" and also keeps meta_schema_rules() from running. The
  // vocabularies then stay kAllVocabularies and meta_uri stays empty.
  program_.draft = requested_ ? requested : draft_of_root(document);
  program_.format_mode = formats;
  program_.nodes.resize(1);  // kEmptyNode
  program_.nodes[0].pointer = "#";
  documents_.emplace_back();
  Document& main = documents_.back();
  main.root = &document;
  std::string meta_uri;
  if (registry && !requested_) meta_schema_rules(document, *registry, &program_.draft, &main.vocabularies, &meta_uri);
  // Copied only now because meta_schema_rules() receives a pointer to program_.draft and may have
  // changed it.
  main.draft = program_.draft;
  main.asserts_formats = document_asserts_formats(document, main.draft, registry, meta_uri);
  program_.asserts_formats = main.asserts_formats;
  if (program_.draft != kDraft04) {
    main.identifiers.reset(new Identifiers(document, program_.draft));
    dynamic_ = main.identifiers->dynamic();
    asked_anchors_ = main.identifiers->asked_anchors();
  } else if (registry) {
    main.bases.reset(new Identifiers(document, kDraft04));
  }
  // Must stay last: it reads the bases of document 0 made just above, and it appends to
  // documents_, which can move the element that `main` refers to.
  if (registry) open_registry(*registry);
}

Compiler::~Compiler() {}

// Under 2019-09 and 2020-12 by default, the meta-schema decides: one handed
// over in the registry, or the document itself when it is its own.
bool Compiler::document_asserts_formats(const Value& root, Draft draft, const Registry* registry,
                                        const std::string& meta_uri) const {
  if (formats_asserted(root, draft, program_.format_mode)) return true;
  // With an empty meta_uri, as under a requested draft, there is no meta-schema to consult and
  // formats_asserted() has had the last word.
  if (program_.format_mode != kFormatsByDraft || draft < kDraft2019 || !registry || meta_uri.empty()) return false;
  for (const RegisteredDocument& d : registry->documents())
    if (d.uri == meta_uri) return vocabulary_asserts_formats(*d.root);
  return false;
}

const Identifiers* Compiler::bases_of(uint32_t doc) const {
  const Document& d = documents_[doc];
  return d.identifiers ? d.identifiers.get() : d.bases.get();
}

// The documents of the registry take part only when the document compiled
// refers outside itself; then every document it reaches, directly or through
// another, is known before the first schema compiles, so that the dynamic
// scope covers them all.
void Compiler::open_registry(const Registry& registry) {
  // Not null here, because the constructor gives document 0 either identifiers or, under draft 04
  // with a registry, bases.
  const Identifiers* main = bases_of(0);
  std::vector<std::string> wanted = main->other_documents();
  if (wanted.empty()) return;
  // emplace() keeps the entry that is there first. Entering the compiled document's own bases
  // before the registry makes them win over a registered document of the same URI, and among
  // registered documents the earlier one wins.
  for (const std::pair<const std::string, Path>& b : main->bases())
    registered_.emplace(b.first, Registered{0, b.second, b.first});
  for (const RegisteredDocument& r : registry.documents()) {
    const Draft declared = declared_draft(*r.root);
    documents_.emplace_back();
    Document& d = documents_.back();
    d.root = r.root;
    // A registered document that declares no known draft takes over the program's, unless the
    // meta_schema_rules() call below chooses another.
    d.draft = declared == kDraftOfRoot ? program_.draft : declared;
    std::string meta_uri;
    if (declared == kDraftOfRoot) meta_schema_rules(*r.root, registry, &d.draft, &d.vocabularies, &meta_uri);
    d.asserts_formats = document_asserts_formats(*r.root, d.draft, &registry, meta_uri);
    d.uri = r.uri;
    if (d.draft != kDraft04)
      d.identifiers.reset(new Identifiers(*r.root, d.draft, r.uri));
    else
      d.bases.reset(new Identifiers(*r.root, kDraft04, r.uri));
    const uint32_t doc = static_cast<uint32_t>(documents_.size() - 1);
    const Identifiers* ids = bases_of(doc);
    registered_.emplace(r.uri, Registered{doc, Path(), ids->root_base()});
    for (const std::pair<const std::string, Path>& b : ids->bases())
      registered_.emplace(b.first, Registered{doc, b.second, b.first});
  }
  // A worklist over document numbers: each document is expanded once, so documents that refer to
  // each other do not keep the loop going. Registered documents that are not reached stay in
  // documents_ but neither turn on dynamic_ nor add anchor names.
  std::vector<bool> reached(documents_.size(), false);
  reached[0] = true;
  while (!wanted.empty()) {
    // Copied, since pop_back() destroys the element and the insert below may move the rest.
    const std::string uri = wanted.back();
    wanted.pop_back();
    std::unordered_map<std::string, Registered>::const_iterator r = registered_.find(uri);
    if (r == registered_.end()) r = registered_.find(other_scheme(uri));
    if (r == registered_.end() || reached[r->second.doc]) continue;
    reached[r->second.doc] = true;
    const Identifiers* ids = bases_of(r->second.doc);
    if (ids->dynamic()) dynamic_ = true;
    asked_anchors_.insert(ids->asked_anchors().begin(), ids->asked_anchors().end());
    std::vector<std::string> more = ids->other_documents();
    wanted.insert(wanted.end(), more.begin(), more.end());
  }
}

// `out` is written only on success. A result of locate() other than 1 counts as not found, and the
// fragment is read against the base by which the target document knows the place.
bool Compiler::registered_place(const std::string& uri, const std::string& fragment, Place* out) const {
  std::unordered_map<std::string, Registered>::const_iterator r = registered_.find(uri);
  if (r == registered_.end()) {
    const std::string other = other_scheme(uri);
    if (!other.empty()) r = registered_.find(other);
  }
  if (r == registered_.end()) return false;
  Path path;
  if (bases_of(r->second.doc)->locate(r->second.base, fragment, &path) != 1) return false;
  out->doc = r->second.doc;
  out->path = std::move(path);
  return true;
}

// A reference of a draft-04 document is local by its fragment alone, as
// before; only where that finds nothing are the "id" bases read, which
// lead into the document itself ("#name") or another.
bool Compiler::reference_place(const Value& object, const Value& ref, uint32_t doc, Place* out) const {
  if (!ref.IsString()) return false;
  const Document& d = documents_[doc];
  Unresolved why;
  // Result 1 is a place in this document and 0 ends the search here, apart from a place in a
  // registered document. Anything else falls through to the plain reading of the fragment below.
  if (d.identifiers) {
    const int found = d.identifiers->target(&object, ref, &out->path, &why);
    if (found == 1) {
      out->doc = doc;
      return true;
    }
    if (found == 0) return why.reason == Unresolved::kOtherDocument && registered_place(why.uri, why.fragment, out);
  }
  const char* s = ref.GetString();
  const size_t n = ref.GetStringLength();
  // parse_fragment() is not given the document, so "#/definitions/a" is accepted even if nothing
  // stands there. Whoever follows the place must check value_at() for null, as resolve() does.
  if (n != 0 && s[0] == '#' && parse_fragment(s, n, &out->path)) {
    out->doc = doc;
    return true;
  }
  // A document has identifiers or bases, not both, so one of draft 06 or later also ends here.
  if (!d.bases || n == 0) return false;  // an empty reference stays ignored, as before
  const int found = d.bases->target(&object, ref, &out->path, &why);
  if (found == 1) {
    out->doc = doc;
    return true;
  }
  return found == 0 && why.reason == Unresolved::kOtherDocument && registered_place(why.uri, why.fragment, out);
}

bool Compiler::follows(const Value& object) const {
  if (!object.IsObject()) return false;
  Value::ConstMemberIterator ref = object.FindMember("$ref");
  Place unused;
  return ref != object.MemberEnd() && reference_place(object, ref->value, doc_, &unused);
}

std::string Compiler::place_key(const Place& place) const {
  // The document number leads, so the same pointer in two documents gives two different keys.
  return std::to_string(place.doc) + fragment_of(place.path);
}

// Under draft 2019-09 and later a "$ref" beside keywords that judge the
// value is one keyword among them (a slot of its own, compile_reference);
// alone, or beside annotations and keywords the validator does not build,
// it stands for its target, as it does in every earlier draft.
bool Compiler::stands_for_target(const Value& v, uint32_t doc, Place* target) const {
  if (!v.IsObject()) return false;
  Value::ConstMemberIterator ref = v.FindMember("$ref");
  if (ref == v.MemberEnd() || !reference_place(v, ref->value, doc, target)) return false;
  const Draft draft = documents_[doc].draft;
  // Before 2019-09 the neighbours of a "$ref" do not matter: the whole object gives way to the
  // target.
  if (draft < kDraft2019) return true;
  for (Value::ConstMemberIterator m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
    const Keyword* row = keyword_of_draft(m->name.GetString(), m->name.GetStringLength(), draft);
    // Only a neighbour with a compile function keeps the object a schema of its own. Under 2020-12
    // a "title" beside "$ref" therefore still lets the object stand for its target, and "format"
    // counts only where the document asserts formats.
    if (row && row->compile && std::strcmp(row->name, "$ref") != 0 &&
        (documents_[doc].asserts_formats || std::strcmp(row->name, "format") != 0))
      return false;
  }
  return true;
}

void Compiler::reference_slot(NodeId id, const Value& object, const Path& path) {
  if (!follows(object)) return;
  Slot slot;
  // resolve() can append to program_.nodes, so the node is looked up by its id afterwards and not
  // held by reference across the call.
  slot.node = resolve(object, path, &slot.reference, true);
  program_.nodes[id].slots.push_back(slot);
  const uint32_t index = static_cast<uint32_t>(program_.nodes[id].slots.size() - 1);
  program_.nodes[id].ref_slot = index;
  if (notices_ && doc_ == 0 && slot.reference) notices_->reference_slot(id, index, object, path);
}

// Nodes are compiled from a queue, not by recursion: a chain of references
// may be as long as the schema.
void Compiler::compile() {
  program_.root = schema_at(document_, Path());
  drain();
}

void Compiler::drain() {
  while (!pending_.empty()) {
    // Copied before the pop, because compile_body() pushes onto pending_ while it runs. The entry
    // taken is the newest one; ids were given out when the nodes were made, so the order of bodies
    // does not change them.
    const Pending next = pending_.back();
    pending_.pop_back();
    scope_ = next.scope;
    doc_ = next.doc;
    compile_body(next.node, *next.value, next.path);
  }
  scope_ = 0;  // what is reached next starts from the document's root
  doc_ = 0;
}

// A schema stands at `path` when an object is there (a local reference
// that leads to a schema of its own counts as its target), or under drafts
// 06 and 07 a boolean.
bool Compiler::compile_root_at(const Path& path) {
  const Value* v = value_at(document_, path);
  if (!v) return false;
  bool found = true;
  if (v->IsObject()) {
    Place target;
    if (stands_for_target(*v, 0, &target)) {
      // resolve() sets `found` only when it makes or finds a node for the target, so a chain that
      // loops or leads to nothing makes this function answer false.
      found = false;
      program_.root = resolve(*v, path, &found);
    } else {
      program_.root = compile_node(*v, path);
    }
  } else if (v->IsBool() && program_.draft != kDraft04) {
    program_.root = v->IsFalse() ? compile_node(*v, path) : kEmptyNode;
  } else {
    return false;
  }
  drain();
  return found;
}

// `*reference` is cleared first, so it is set only by a resolve() that reached a node. Under draft
// 04 a boolean is no schema and gives kEmptyNode; in later drafts `false` needs a node that
// rejects, while `true` shares the empty one.
NodeId Compiler::schema_at(const Value& v, const Path& path, bool* reference) {
  if (reference) *reference = false;
  if (v.IsObject()) {
    Place target;
    if (stands_for_target(v, doc_, &target)) return resolve(v, path, reference);
    return compile_node(v, path);
  }
  if (v.IsFalse() && draft() != kDraft04) return compile_node(v, path);
  return kEmptyNode;
}

NodeId Compiler::schema_in(uint32_t doc, const Value& v, const Path& path, bool* reference) {
  // schema_at() takes the draft and the reference rules from doc_. Putting the old value back lets
  // the keyword that called go on in its own document.
  const uint32_t saved = doc_;
  doc_ = doc;
  const NodeId node = schema_at(v, path, reference);
  doc_ = saved;
  return node;
}

uint32_t Compiler::add_slot(NodeId id, const Value& v, const Path& path) {
  Slot slot;
  slot.node = schema_at(v, path, &slot.reference);
  program_.nodes[id].slots.push_back(slot);
  const uint32_t index = static_cast<uint32_t>(program_.nodes[id].slots.size() - 1);
  if (notices_ && doc_ == 0 && slot.reference) notices_->reference_slot(id, index, v, path);
  return index;
}

const Pattern* Compiler::pattern(const Value& v) {
  if (!v.IsString()) return nullptr;
  std::string text(v.GetString(), v.GetStringLength());
  const Pattern* compiled = nullptr;
  // Failures are remembered too: a text that does not compile is stored as null and tried once,
  // yet noticed at each place in document 0 that uses it.
  auto known = program_.pattern_of_text.find(text);
  if (known != program_.pattern_of_text.end()) {
    compiled = known->second;
  } else {
    auto lent = lender_ ? lender_->pattern_of_text.find(text) : program_.pattern_of_text.end();
    if (lender_ && lent != lender_->pattern_of_text.end()) {
      // A lent pattern stays owned by the lender and is only pointed to from here, whereas one
      // made below is handed to program_.patterns.
      compiled = lent->second;
    } else {
      Pattern* made = Pattern::compile(text.data(), text.size());
      if (made) program_.patterns.emplace_back(made);
      compiled = made;
    }
    program_.pattern_of_text.emplace(std::move(text), compiled);
  }
  if (!compiled && notices_ && doc_ == 0) notices_->pattern_ignored(v);
  return compiled;
}

// A chain of references is followed to the first value that is no local
// reference; a chain that comes back to a reference it passed, or leads to
// no schema, is the empty schema.
// `beside`: `object` holds keywords beside its "$ref", whose slot this is.
NodeId Compiler::resolve(const Value& object, const Path& path, bool* reference, bool beside) {
  std::unordered_set<const Value*> passed;
  std::vector<std::pair<const Value*, uint32_t> > in_order;
  std::vector<Link> links;
  const Value* current = &object;
  Place target;
  target.doc = doc_;
  target.path = path;
  ChainEnd end = kChainSchema;
  for (;;) {
    Place next;
    // `beside` holds for the first step only. If the chain comes back to `object`,
    // stands_for_target() is asked like for any other link, and keywords that judge beside the
    // "$ref" make it a schema where the chain ends.
    const bool first = current == &object && passed.empty();
    if (first && beside) {
      Value::ConstMemberIterator ref = current->FindMember("$ref");
      if (ref == current->MemberEnd() || !reference_place(*current, ref->value, target.doc, &next)) break;
    } else if (!stands_for_target(*current, target.doc, &next)) {
      break;
    }
    // Recorded before it is followed: with "a" referring to "b" and "b" to "a", the third step
    // meets "a" again, the insert fails, and the result is kEmptyNode.
    if (!passed.insert(current).second) {
      end = kChainLoop;
      break;
    }
    in_order.push_back(std::make_pair(current, target.doc));
    if (notices_ && target.doc == 0) links.push_back(Link{current, target.path, !(first && beside)});
    target = std::move(next);
    current = value_at(*documents_[target.doc].root, target.path);
    if (!current) {
      end = kChainMissing;
      break;
    }
  }
  NodeId node = kEmptyNode;
  const bool draft04 = documents_[target.doc].draft == kDraft04;
  if (end == kChainSchema) {
    if (current->IsObject() || (!draft04 && current->IsFalse())) {
      // The schemas the chain passed are in the dynamic scope of its target.
      const uint32_t scope = scope_, doc = doc_;
      // Links are entered in the order they were passed, since the outermost resource that has an
      // anchor binds it.
      if (dynamic_)
        for (const std::pair<const Value*, uint32_t>& link : in_order) scope_ = scope_entering(scope_, *link.first, link.second);
      doc_ = target.doc;
      node = compile_node(*current, target.path);
      scope_ = scope;
      doc_ = doc;
      if (reference) *reference = true;
    } else if (!(!draft04 && current->IsTrue())) {
      // A `true` under draft 06 or later also gives the empty node but is a proper end of the
      // chain; other values, and booleans under draft 04, are reported as no schema.
      end = kChainNotSchema;
    }
  }
  if (notices_ && doc_ == 0) notices_->chain(links, end, current);
  return node;
}

// The names of "properties", then of "required", then of "dependencies" and
// their lists ("dependentRequired", then "dependentSchemas"), each once.
void Compiler::gather_names(NodeId id, const Value& schema) {
  // The order fixes the property indexes: "properties" with a and b, then "required" with b and c,
  // gives a 0, b 1 and c 2. The reference to the node may be held because nothing here adds nodes.
  Node& node = program_.nodes[id];
  std::unordered_map<std::string, uint32_t>* index = nullptr;  // made for the first name
  auto add = [this, id, &node, &index](const Value& name) {
    if (!index) index = &names_[id];
    const std::string s(name.GetString(), name.GetStringLength());
    if (index->emplace(s, static_cast<uint32_t>(node.properties.size())).second) {
      node.properties.emplace_back();
      node.properties.back().name = s;
    }
  };
  Value::ConstMemberIterator m = schema.FindMember("properties");
  if (m != schema.MemberEnd() && m->value.IsObject())
    for (Value::ConstMemberIterator p = m->value.MemberBegin(); p != m->value.MemberEnd(); ++p) add(p->name);
  m = schema.FindMember("required");
  if (m != schema.MemberEnd() && m->value.IsArray())
    for (Value::ConstValueIterator r = m->value.Begin(); r != m->value.End(); ++r)
      if (r->IsString()) add(*r);
  // Draft 2019-09 split "dependencies" in two.
  static const char* const kDependencies[] = {"dependencies", nullptr};
  static const char* const kDependentKeywords[] = {"dependentRequired", "dependentSchemas"};
  // From 2019-09 on, names found only in "dependencies" are not gathered.
  const char* const* keywords = draft() >= kDraft2019 ? kDependentKeywords : kDependencies;
  for (size_t k = 0; k < 2 && keywords[k]; ++k) {
    m = schema.FindMember(keywords[k]);
    if (m != schema.MemberEnd() && m->value.IsObject())
      for (Value::ConstMemberIterator d = m->value.MemberBegin(); d != m->value.MemberEnd(); ++d) {
        add(d->name);
        if (d->value.IsArray())
          for (Value::ConstValueIterator t = d->value.Begin(); t != d->value.End(); ++t)
            if (t->IsString()) add(*t);
      }
  }
}

// Usable only between gather_names() and index_names(), which clears names_; after that every name
// gives kNoIndex. A node without names has no entry at all.
uint32_t Compiler::property_of(NodeId node, const Value& name) const {
  std::unordered_map<NodeId, std::unordered_map<std::string, uint32_t> >::const_iterator names = names_.find(node);
  if (names == names_.end()) return kNoIndex;
  std::unordered_map<std::string, uint32_t>::const_iterator i =
      names->second.find(std::string(name.GetString(), name.GetStringLength()));
  return i == names->second.end() ? kNoIndex : i->second;
}

namespace {

void index_enum_strings(Node& node) {
  // The stored number is the position in enum_forms, so skipping forms that are not strings leaves
  // gaps and does not renumber.
  for (uint32_t i = 0; i < node.enum_forms.size(); ++i) {
    const char* bytes;
    size_t length;
    if (string_of_form(node.enum_forms[i], &bytes, &length)) node.enum_strings.add(std::string_view(bytes, length), i);
  }
}

}  // namespace

void Compiler::index_names() {
  for (Node& node : program_.nodes) {
    // Walking the properties in index order leaves required_indexes ascending. Both tables are
    // sealed only after their last add().
    for (uint32_t i = 0; i < node.properties.size(); ++i) {
      node.property_index.emplace(std::string_view(node.properties[i].name), i);
      node.property_table.add(node.properties[i].name, i);
      if (node.properties[i].required) node.required_indexes.push_back(i);
    }
    index_enum_strings(node);
    node.property_table.seal();
    node.enum_strings.seal();
  }
  names_.clear();
}

// `v` must be an object or `false`; callers filter out the rest. The id is registered before the
// body is compiled, so a schema that refers to itself finds its own id instead of being compiled
// without end.
NodeId Compiler::compile_node(const Value& v, const Path& path) {
  const uint32_t scope = dynamic_ ? scope_entering(scope_, v, doc_) : 0;
  NodeId id;
  if (scope == 0) {
    std::unordered_map<const Value*, NodeId>::const_iterator known = compiled_.find(&v);
    if (known != compiled_.end()) return known->second;
    id = static_cast<NodeId>(program_.nodes.size());
    compiled_.emplace(&v, id);
  } else {
    std::map<std::pair<const Value*, uint32_t>, NodeId>::const_iterator known =
        compiled_in_scope_.find(std::make_pair(&v, scope));
    if (known != compiled_in_scope_.end()) return known->second;
    id = static_cast<NodeId>(program_.nodes.size());
    compiled_in_scope_.emplace(std::make_pair(&v, scope), id);
  }
  program_.nodes.emplace_back();
  Node& node = program_.nodes.back();
  // The uri of document 0 is empty, so its nodes carry a bare fragment, while those of a
  // registered document begin with its URI.
  node.pointer = documents_[doc_].uri + fragment_of(path);
  // These flags follow the draft of the document the schema stands in, so nodes of one program can
  // differ in them.
  node.draft_rules = draft() != kDraft04;
  node.dependent_keywords = draft() >= kDraft2019;
  node.contains_evaluates = draft() >= kDraft2020;
  if (!v.IsObject()) {  // the schema `false`
    node.rejects_all = true;
    node.types = 0;
    return id;
  }
  // Scope and document travel with the entry, because both members may have changed by the time
  // drain() reaches it.
  pending_.push_back(Pending{id, &v, path, scope, doc_});
  return id;
}

// The dynamic scope once the resource of `v` (in document `doc`) is entered
// from `scope`.
uint32_t Compiler::scope_entering(uint32_t scope, const Value& v, uint32_t doc) {
  const Identifiers* ids = documents_[doc].identifiers.get();
  // A value with no resource known for it leaves the scope as it is.
  const Value* resource = ids ? ids->resource_of(&v) : nullptr;
  if (!resource) return scope;
  std::map<std::pair<uint32_t, const Value*>, uint32_t>::const_iterator after =
      scope_after_.find(std::make_pair(scope, resource));
  if (after != scope_after_.end()) return after->second;
  Scope entered = scopes_[scope];
  // insert() does not replace an existing binding. If an outer resource and an inner one both have
  // the anchor "node", the outer one keeps it. Names no reference asks for are left out, so they
  // do not multiply scopes.
  if (const Identifiers::Anchors* anchors = ids->dynamic_anchors(resource))
    for (const std::pair<std::string, Path>& a : *anchors)
      if (asked_anchors_.count(a.first)) entered.anchors.insert(std::make_pair(a.first, Place{doc, a.second}));
  Value::ConstMemberIterator recursive = resource->FindMember("$recursiveAnchor");
  if (documents_[doc].draft == kDraft2019 && recursive != resource->MemberEnd() && recursive->value.IsTrue()) {
    // run_start moves only when a run begins; further resources with "$recursiveAnchor": true
    // prolong the run and leave its outermost place in force.
    if (!entered.run) entered.run_start = Place{doc, ids->resource_path(resource)};
    entered.run = true;
  } else {
    entered.run = false;
  }
  // The state is spelled out as text, with the anchors in the sorted order of the map, so equal
  // states reached by different routes share one scope id.
  std::string key = (entered.run ? "+" : "-") + place_key(entered.run_start);
  for (const std::pair<const std::string, Place>& a : entered.anchors) key += "\n" + a.first + "\t" + place_key(a.second);
  // Stays the scope come from when the limit is reached, and that answer is remembered below like
  // any other.
  uint32_t id = scope;
  std::map<std::string, uint32_t>::const_iterator known = scope_ids_.find(key);
  if (known != scope_ids_.end()) {
    id = known->second;
  } else if (scopes_.size() < kMaxScopes) {
    id = static_cast<uint32_t>(scopes_.size());
    scopes_.push_back(std::move(entered));
    scope_ids_.emplace(std::move(key), id);
  } else if (notices_ && !scopes_exhausted_) {
    scopes_exhausted_ = true;
    notices_->add(Path(), kNoIndex, kRemoteReference,
                  "the schema has more than " + std::to_string(kMaxScopes) +
                      " dynamic scopes; beyond them \"$dynamicRef\" and \"$recursiveRef\" go where the scope reached "
                      "last sends them");
  }
  scope_after_.emplace(std::make_pair(scope, resource), id);
  return id;
}

void Compiler::dynamic_slot(NodeId id, const Value& object, const Value& ref, const Path& path) {
  if (!ref.IsString() || !identifiers()) return;
  Place target;
  if (!reference_place(object, ref, doc_, &target)) return;  // leads nowhere: noticed, ignored
  const Value* initial = value_at(*documents_[target.doc].root, target.path);
  if (!initial) return;
  // Not to be used after the schema_in() call below, which can grow scopes_ and move its elements.
  const Scope& scope = scopes_[scope_];
  const bool recursive = draft() == kDraft2019;
  if (recursive) {
    Value::ConstMemberIterator anchor = initial->IsObject() ? initial->FindMember("$recursiveAnchor") : Value::ConstMemberIterator();
    // Without an anchor that is true at the first target, or without a run in force, the reference
    // goes where a plain "$ref" would.
    if (initial->IsObject() && anchor != initial->MemberEnd() && anchor->value.IsTrue() && scope.run)
      target = scope.run_start;
  } else {
    // Only a reference to a "$dynamicAnchor" of that name looks into the scope.
    const std::string text(ref.GetString(), ref.GetStringLength());
    const size_t hash = text.find('#');
    // "#node" gives the name "node" and may be rebound by the scope; "#/$defs/node" gives a name
    // starting with '/', a pointer, and keeps its first target.
    const std::string name = hash == std::string::npos ? std::string() : text.substr(hash + 1);
    Value::ConstMemberIterator anchor = initial->IsObject() ? initial->FindMember("$dynamicAnchor") : Value::ConstMemberIterator();
    if (!name.empty() && name[0] != '/' && initial->IsObject() && anchor != initial->MemberEnd() &&
        anchor->value.IsString() && name == std::string(anchor->value.GetString(), anchor->value.GetStringLength())) {
      std::map<std::string, Place>::const_iterator bound = scope.anchors.find(name);
      if (bound != scope.anchors.end()) target = bound->second;
    }
  }
  const Value* chosen = value_at(*documents_[target.doc].root, target.path);
  if (!chosen) return;
  Slot slot;
  slot.node = schema_in(target.doc, *chosen, target.path, &slot.reference);
  // schema_in() reports whether the chosen value was itself a reference. This slot is one in any
  // case, so the flag is set anew from whether there is a schema to enter.
  slot.reference = slot.node != kEmptyNode;
  program_.nodes[id].slots.push_back(slot);
  const uint32_t index = static_cast<uint32_t>(program_.nodes[id].slots.size() - 1);
  program_.nodes[id].dynamic_slot = index;
  if (notices_ && doc_ == 0 && slot.reference)
    notices_->reference_slot(id, index, object, path, recursive ? "$recursiveRef" : "$dynamicRef");
}

void Compiler::compile_body(NodeId id, const Value& v, const Path& path) {
  // Comes first so that the names have their indexes when a keyword's compile asks property_of().
  gather_names(id, v);
  size_t count;
  const Keyword* table = keyword_table(&count);
  // The rows in the table's order, each on the first member of its name.
  // (A keyword's compile never compiles a body: it only queues nodes.)
  std::vector<const Value*>& found = first_of_row_;
  found.assign(count, nullptr);
  // One name may belong to several rows of the table. Of a member that is repeated in the object,
  // the first one counts, because a row already filled is left alone.
  for (Value::ConstMemberIterator m = v.MemberBegin(); m != v.MemberEnd(); ++m)
    if (const KeywordRows* rows = keyword_rows(m->name.GetString(), m->name.GetStringLength()))
      for (uint16_t r = 0; r < rows->count; ++r)
        if (!found[rows->index[r]]) found[rows->index[r]] = &m->value;
  for (size_t k = 0; k < count; ++k) {
    const Keyword& keyword = table[k];
    if (!found[k] || !keyword.compile || draft() < keyword.first_draft || draft() > keyword.last_draft)
      continue;
    // A meta-schema that leaves a vocabulary out silences its keywords here: a row is skipped when
    // none of its vocabulary bits is in force.
    const unsigned vocabularies = documents_[doc_].vocabularies;
    if (vocabularies != kAllVocabularies && !(vocabulary_of(keyword.name, std::strlen(keyword.name)) & vocabularies))
      continue;
    keyword.compile(*this, id, *found[k], v, path);
  }
  // Has to follow the loop above, since it reads the slots the keywords have added to the node.
  note_early_stop(program_, program_.nodes[id], v);
  if (!program_.nodes[id].stop.dependencies.empty()) program_.any_dependency_stop = true;
  if (notices_ && doc_ == 0) notices_->schema_object(v, path, false);
}

}  // namespace program
}  // namespace tarnwick
