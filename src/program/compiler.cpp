#include "compiler.h"

#include <atomic>

#include <cstring>
#include <unordered_set>

#include "keywords.h"

namespace tarnwick {
namespace program {

typedef rapidjson::Value Value;

Draft draft_of_root(const Value& root) {
  if (!root.IsObject()) return kDraft04;
  Value::ConstMemberIterator m = root.FindMember("$schema");
  if (m == root.MemberEnd() || !m->value.IsString()) return kDraft04;
  std::string uri(m->value.GetString(), m->value.GetStringLength());
  if (uri.compare(0, 8, "https://") == 0)
    uri.erase(0, 8);
  else if (uri.compare(0, 7, "http://") == 0)
    uri.erase(0, 7);
  else
    return kDraft04;
  if (!uri.empty() && uri[uri.size() - 1] == '#') uri.erase(uri.size() - 1);
  if (uri == "json-schema.org/draft-06/schema") return kDraft06;
  if (uri == "json-schema.org/draft-07/schema") return kDraft07;
  if (uri == "json-schema.org/draft/2019-09/schema") return kDraft2019;
  if (uri == "json-schema.org/draft/2020-12/schema") return kDraft2020;
  return kDraft04;
}

uint64_t next_program_serial() {
  static std::atomic<uint64_t> serial(0);
  return ++serial;
}

std::unique_ptr<Program> compile_program(const Value& document, const std::string& ref, RootState* state,
                                         Draft requested, FormatMode formats) {
  std::unique_ptr<Program> program(new Program);
  Compiler compiler(document, *program, requested, formats);
  if (state) *state = kRootFound;
  if (ref.empty() || ref == "#") {
    compiler.compile();
  } else {
    Path root;
    if (ref[0] != '#' || !parse_fragment(ref.data(), ref.size(), &root)) {
      if (state) *state = kRootNotPointer;
      return nullptr;
    }
    if (!compiler.compile_root_at(root)) {
      if (state) *state = kRootMissing;
      return nullptr;
    }
  }
  compiler.index_names();
  cut_reference_loops(*program);
  note_tagged_unions(*program);
  return program;
}

Compiler::Compiler(const Value& document, Program& program, Draft requested, FormatMode formats)
    : document_(document), program_(program), requested_(requested != kDraftOfRoot) {
  program_.draft = requested_ ? requested : draft_of_root(document);
  program_.format_mode = formats;
  program_.asserts_formats = formats_asserted(document, program_.draft, formats);
  program_.nodes.resize(1);  // kEmptyNode
  program_.nodes[0].pointer = "#";
  if (program_.draft != kDraft04) identifiers_.reset(new Identifiers(document, program_.draft));
}

// Under draft 2019-09 and later a "$ref" beside keywords that judge the
// value is one keyword among them (a slot of its own, compile_reference);
// alone, or beside annotations and keywords the validator does not build,
// it stands for its target, as it does in every earlier draft.
bool Compiler::stands_for_target(const Value& v, Path* target) const {
  if (!local_reference(v, identifiers_.get(), target)) return false;
  if (program_.draft < kDraft2019) return true;
  for (Value::ConstMemberIterator m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
    const Keyword* row = keyword_of_draft(m->name.GetString(), m->name.GetStringLength(), program_.draft);
    if (row && row->compile && std::strcmp(row->name, "$ref") != 0 &&
        (program_.asserts_formats || std::strcmp(row->name, "format") != 0))
      return false;
  }
  return true;
}

void Compiler::reference_slot(NodeId id, const Value& object, const Path& path) {
  Path target;
  if (!local_reference(object, identifiers_.get(), &target)) return;
  Slot slot;
  slot.node = resolve(object, path, &slot.reference, true);
  program_.nodes[id].slots.push_back(slot);
  const uint32_t index = static_cast<uint32_t>(program_.nodes[id].slots.size() - 1);
  program_.nodes[id].ref_slot = index;
  if (notices_ && slot.reference) notices_->reference_slot(id, index, object, path);
}

// Nodes are compiled from a queue, not by recursion: a chain of references
// may be as long as the schema.
void Compiler::compile() {
  program_.root = schema_at(document_, Path());
  drain();
}

void Compiler::drain() {
  while (!pending_.empty()) {
    const Pending next = pending_.back();
    pending_.pop_back();
    scope_ = next.scope;
    compile_body(next.node, *next.value, next.path);
  }
  scope_ = 0;  // what is reached next starts from the document's root
}

// A schema stands at `path` when an object is there (a local reference
// that leads to a schema of its own counts as its target), or under drafts
// 06 and 07 a boolean.
bool Compiler::compile_root_at(const Path& path) {
  const Value* v = value_at(document_, path);
  if (!v) return false;
  bool found = true;
  if (v->IsObject()) {
    Path target;
    if (stands_for_target(*v, &target)) {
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

NodeId Compiler::schema_at(const Value& v, const Path& path, bool* reference) {
  if (reference) *reference = false;
  if (v.IsObject()) {
    Path target;
    if (stands_for_target(v, &target)) return resolve(v, path, reference);
    return compile_node(v, path);
  }
  if (v.IsFalse() && program_.draft != kDraft04) return compile_node(v, path);
  return kEmptyNode;
}

uint32_t Compiler::add_slot(NodeId id, const Value& v, const Path& path) {
  Slot slot;
  slot.node = schema_at(v, path, &slot.reference);
  program_.nodes[id].slots.push_back(slot);
  const uint32_t index = static_cast<uint32_t>(program_.nodes[id].slots.size() - 1);
  if (notices_ && slot.reference) notices_->reference_slot(id, index, v, path);
  return index;
}

const Pattern* Compiler::pattern(const Value& v) {
  if (!v.IsString()) return nullptr;
  std::string text(v.GetString(), v.GetStringLength());
  const Pattern* compiled = nullptr;
  auto known = program_.pattern_of_text.find(text);
  if (known != program_.pattern_of_text.end()) {
    compiled = known->second;
  } else {
    auto lent = lender_ ? lender_->pattern_of_text.find(text) : program_.pattern_of_text.end();
    if (lender_ && lent != lender_->pattern_of_text.end()) {
      compiled = lent->second;
    } else {
      Pattern* made = Pattern::compile(text.data(), text.size());
      if (made) program_.patterns.emplace_back(made);
      compiled = made;
    }
    program_.pattern_of_text.emplace(std::move(text), compiled);
  }
  if (!compiled && notices_) notices_->pattern_ignored(v);
  return compiled;
}

// A chain of references is followed to the first value that is no local
// reference; a chain that comes back to a reference it passed, or leads to
// no schema, is the empty schema.
// `beside`: `object` holds keywords beside its "$ref", whose slot this is.
NodeId Compiler::resolve(const Value& object, const Path& path, bool* reference, bool beside) {
  std::unordered_set<const Value*> passed;
  std::vector<const Value*> in_order;
  std::vector<Link> links;
  const Value* current = &object;
  Path target = path;
  ChainEnd end = kChainSchema;
  for (;;) {
    Path next;
    const bool first = current == &object && passed.empty();
    if (first && beside ? !local_reference(*current, identifiers_.get(), &next)
                        : !stands_for_target(*current, &next))
      break;
    if (!passed.insert(current).second) {
      end = kChainLoop;
      break;
    }
    in_order.push_back(current);
    if (notices_) links.push_back(Link{current, target, !(first && beside)});
    target = next;
    current = value_at(document_, next);
    if (!current) {
      end = kChainMissing;
      break;
    }
  }
  NodeId node = kEmptyNode;
  if (end == kChainSchema) {
    if (current->IsObject() || (program_.draft != kDraft04 && current->IsFalse())) {
      // The schemas the chain passed are in the dynamic scope of its target.
      const uint32_t scope = scope_;
      if (identifiers_ && identifiers_->dynamic())
        for (const Value* link : in_order) scope_ = scope_entering(scope_, *link);
      node = compile_node(*current, target);
      scope_ = scope;
      if (reference) *reference = true;
    } else if (!(program_.draft != kDraft04 && current->IsTrue())) {
      end = kChainNotSchema;
    }
  }
  if (notices_) notices_->chain(links, end, current);
  return node;
}

// The names of "properties", then of "required", then of "dependencies" and
// their lists ("dependentRequired", then "dependentSchemas"), each once.
void Compiler::gather_names(NodeId id, const Value& schema) {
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
  const char* const* keywords = program_.draft >= kDraft2019 ? kDependentKeywords : kDependencies;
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

uint32_t Compiler::property_of(NodeId node, const Value& name) const {
  std::unordered_map<NodeId, std::unordered_map<std::string, uint32_t> >::const_iterator names = names_.find(node);
  if (names == names_.end()) return kNoIndex;
  std::unordered_map<std::string, uint32_t>::const_iterator i =
      names->second.find(std::string(name.GetString(), name.GetStringLength()));
  return i == names->second.end() ? kNoIndex : i->second;
}

void Compiler::index_names() {
  for (Node& node : program_.nodes)
    for (uint32_t i = 0; i < node.properties.size(); ++i)
      node.property_index.emplace(std::string_view(node.properties[i].name), i);
  names_.clear();
}

NodeId Compiler::compile_node(const Value& v, const Path& path) {
  const uint32_t scope = identifiers_ && identifiers_->dynamic() ? scope_entering(scope_, v) : 0;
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
  node.pointer = fragment_of(path);
  node.draft_rules = program_.draft != kDraft04;
  node.dependent_keywords = program_.draft >= kDraft2019;
  node.contains_evaluates = program_.draft >= kDraft2020;
  if (!v.IsObject()) {  // the schema `false`
    node.rejects_all = true;
    node.types = 0;
    return id;
  }
  pending_.push_back(Pending{id, &v, path, scope});
  return id;
}

// The dynamic scope once the resource of `v` is entered from `scope`.
uint32_t Compiler::scope_entering(uint32_t scope, const Value& v) {
  const Value* resource = identifiers_->resource_of(&v);
  if (!resource) return scope;
  std::map<std::pair<uint32_t, const Value*>, uint32_t>::const_iterator after =
      scope_after_.find(std::make_pair(scope, resource));
  if (after != scope_after_.end()) return after->second;
  Scope entered = scopes_[scope];
  if (const Identifiers::Anchors* anchors = identifiers_->dynamic_anchors(resource))
    for (const std::pair<std::string, Path>& a : *anchors)
      if (identifiers_->asked_anchor(a.first)) entered.anchors.insert(a);
  Value::ConstMemberIterator recursive = resource->FindMember("$recursiveAnchor");
  if (program_.draft == kDraft2019 && recursive != resource->MemberEnd() && recursive->value.IsTrue()) {
    if (!entered.run) entered.run_start = identifiers_->resource_path(resource);
    entered.run = true;
  } else {
    entered.run = false;
  }
  std::string key = (entered.run ? "+" : "-") + fragment_of(entered.run_start);
  for (const std::pair<const std::string, Path>& a : entered.anchors) key += "\n" + a.first + "\t" + fragment_of(a.second);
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
  if (!ref.IsString() || !identifiers_) return;
  Path target;
  if (identifiers_->target(&object, ref, &target) != 1) return;  // not in this document: noticed, ignored
  const Value* initial = value_at(document_, target);
  if (!initial) return;
  const Scope& scope = scopes_[scope_];
  const bool recursive = program_.draft == kDraft2019;
  if (recursive) {
    Value::ConstMemberIterator anchor = initial->IsObject() ? initial->FindMember("$recursiveAnchor") : Value::ConstMemberIterator();
    if (initial->IsObject() && anchor != initial->MemberEnd() && anchor->value.IsTrue() && scope.run)
      target = scope.run_start;
  } else {
    // Only a reference to a "$dynamicAnchor" of that name looks into the scope.
    const std::string text(ref.GetString(), ref.GetStringLength());
    const size_t hash = text.find('#');
    const std::string name = hash == std::string::npos ? std::string() : text.substr(hash + 1);
    Value::ConstMemberIterator anchor = initial->IsObject() ? initial->FindMember("$dynamicAnchor") : Value::ConstMemberIterator();
    if (!name.empty() && name[0] != '/' && initial->IsObject() && anchor != initial->MemberEnd() &&
        anchor->value.IsString() && name == std::string(anchor->value.GetString(), anchor->value.GetStringLength())) {
      std::map<std::string, Path>::const_iterator bound = scope.anchors.find(name);
      if (bound != scope.anchors.end()) target = bound->second;
    }
  }
  const Value* chosen = value_at(document_, target);
  if (!chosen) return;
  Slot slot;
  slot.node = schema_at(*chosen, target, &slot.reference);
  slot.reference = slot.node != kEmptyNode;
  program_.nodes[id].slots.push_back(slot);
  const uint32_t index = static_cast<uint32_t>(program_.nodes[id].slots.size() - 1);
  program_.nodes[id].dynamic_slot = index;
  if (notices_ && slot.reference) notices_->reference_slot(id, index, object, path, recursive ? "$recursiveRef" : "$dynamicRef");
}

void Compiler::compile_body(NodeId id, const Value& v, const Path& path) {
  gather_names(id, v);
  size_t count;
  const Keyword* table = keyword_table(&count);
  // The rows in the table's order, each on the first member of its name.
  // (A keyword's compile never compiles a body: it only queues nodes.)
  std::vector<const Value*>& found = first_of_row_;
  found.assign(count, nullptr);
  for (Value::ConstMemberIterator m = v.MemberBegin(); m != v.MemberEnd(); ++m)
    if (const KeywordRows* rows = keyword_rows(m->name.GetString(), m->name.GetStringLength()))
      for (uint16_t r = 0; r < rows->count; ++r)
        if (!found[rows->index[r]]) found[rows->index[r]] = &m->value;
  for (size_t k = 0; k < count; ++k) {
    const Keyword& keyword = table[k];
    if (!found[k] || !keyword.compile || program_.draft < keyword.first_draft || program_.draft > keyword.last_draft)
      continue;
    keyword.compile(*this, id, *found[k], v, path);
  }
  note_early_stop(program_, program_.nodes[id], v);
  if (!program_.nodes[id].stop.dependencies.empty()) program_.any_dependency_stop = true;
  if (notices_) notices_->schema_object(v, path, false);
}

}  // namespace program
}  // namespace tarnwick
