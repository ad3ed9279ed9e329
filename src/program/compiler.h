// From a parsed schema document to its program (program.h): the draft
// chosen by the root, every schema compiled once by the rules of the keyword
// table (keywords.h), every "$ref" resolved by the one resolver below, loops
// of references cut (loop_cutter.cpp) and the early stops recorded
// (early_stops.cpp).
#ifndef TARNWICK_PROGRAM_COMPILER_H
#define TARNWICK_PROGRAM_COMPILER_H

#include <map>
#include <string>
#include <unordered_set>
#include <memory>
#include <unordered_map>
#include <vector>

#include "../json/rapidjson.h"
#include "program.h"
#include "notices.h"
#include "references.h"
#include "registry.h"
#include "vocabularies.h"

namespace tarnwick {
namespace program {

// The draft that the root of a schema document selects: an object whose
// "$schema" names draft 06, 07, 2019-09 or 2020-12 (http or https, with or
// without one trailing '#'); every other root keeps draft 04.
Draft draft_of_root(const rapidjson::Value& root);

// Whether "format" is asserted in a document judged by `draft` under `mode`
// (format_keyword.cpp).
bool formats_asserted(const rapidjson::Value& root, Draft draft, FormatMode mode);
// Whether a meta-schema's "$vocabulary" holds the format-assertion
// vocabulary of 2020-12 or the format vocabulary of 2019-09.
bool vocabulary_asserts_formats(const rapidjson::Value& metaschema);

// Where evaluation starts: `ref` "#" (or empty) is the whole document,
// otherwise a pointer in URI fragment form read as a "$ref" fragment is read
// (references still resolve against the whole document).
enum RootState { kRootFound, kRootMissing, kRootNotPointer };

// Null when `ref` names no schema (`state` says why). `requested`, when not
// kDraftOfRoot, is the draft in force whatever the root's "$schema" says.
// `registry`, when given, holds the other documents a reference may lead
// to; without one every reference into another document is ignored.
std::unique_ptr<Program> compile_program(const rapidjson::Value& document, const std::string& ref = "#",
                                         RootState* state = nullptr, Draft requested = kDraftOfRoot,
                                         const Registry* registry = nullptr,
                                         FormatMode formats = kFormatsIgnored);

// The draft a root's "$schema" names (as draft_of_root), or kDraftOfRoot
// when it names none the validator implements or there is none.
Draft declared_draft(const rapidjson::Value& root);

class Compiler {
 public:
  Compiler(const rapidjson::Value& document, Program& program, Draft requested = kDraftOfRoot,
           const Registry* registry = nullptr, FormatMode formats = kFormatsIgnored);
  ~Compiler();
  void compile();
  // The node at `path` as the root: false when no schema stands there.
  bool compile_root_at(const Path& path);

  // The node for the value at a schema position: the empty schema for a
  // value that is no schema, the target of a local "$ref" (then
  // `*reference` is set when the target is a schema of its own).
  NodeId schema_at(const rapidjson::Value& v, const Path& path, bool* reference = nullptr);
  // The same, as a slot of `node`.
  uint32_t add_slot(NodeId node, const rapidjson::Value& v, const Path& path);
  // The "$ref" of `object` as a slot of `node` (drafts 2019-09 and later,
  // where it stands beside other keywords).
  void reference_slot(NodeId node, const rapidjson::Value& object, const Path& path);
  // The "$dynamicRef" (2020-12) or "$recursiveRef" (2019-09) `ref` of
  // `object` as a slot of `node`, its target chosen by the dynamic scope
  // the node is compiled in.
  void dynamic_slot(NodeId node, const rapidjson::Value& object, const rapidjson::Value& ref, const Path& path);
  // A schema's place: a document of the program (0: the one compiled, then
  // the registry's) and a pointer into it.
  struct Place {
    uint32_t doc = 0;
    Path path;
  };
  // Whether `v`, in document `doc`, holds a "$ref" that stands for its whole
  // object and leads to a schema of this document or a registered one.
  bool stands_for_target(const rapidjson::Value& v, uint32_t doc, Place* target) const;
  // Where reference `ref` of `object` in document `doc` leads, by the rules
  // of that document's draft: within it, or into a registered document.
  bool reference_place(const rapidjson::Value& object, const rapidjson::Value& ref, uint32_t doc, Place* out) const;
  // Whether the "$ref" of `object`, in the document compiling, leads to a
  // schema of some document.
  bool follows(const rapidjson::Value& object) const;
  const rapidjson::Value* root_of(uint32_t doc) const { return documents_[doc].root; }
  const Pattern* pattern(const rapidjson::Value& v);
  // The index of `name` among the properties of `node`, or kNoIndex.
  uint32_t property_of(NodeId node, const rapidjson::Value& name) const;
  // The nodes' lookups of property names, once every node is made.
  void index_names();

  // The draft of the document whose schemas are compiling.
  Draft draft() const { return documents_[doc_].draft; }
  // The vocabularies that judge values and that the meta-schema of the
  // document compiled leaves out (its "$vocabulary"), as bits of
  // vocabularies.h; 0: none.
  unsigned vocabularies_left_out() const {
    return (kApplicatorVocabulary | kValidationVocabulary | kUnevaluatedVocabulary) & ~documents_[0].vocabularies;
  }
  FormatMode format_mode() const { return program_.format_mode; }
  // "format" is asserted in the document whose schemas are compiling.
  bool asserts_formats() const { return documents_[doc_].asserts_formats; }
  // The draft was asked for, not chosen by the root's "$schema".
  bool draft_requested() const { return requested_; }
  Node& node(NodeId id) { return program_.nodes[id]; }
  // Null under draft 04.
  const Identifiers* identifiers() const { return documents_[doc_].identifiers.get(); }
  // Notices are recorded while compiling (notices.h).
  void record_notices(NoticeRecorder* notices) { notices_ = notices; }
  // Whether the schema object `v` has a node (compiled or waiting for its
  // body).
  bool reached(const rapidjson::Value& v) const { return compiled_.count(&v) != 0; }
  // Compiles the bodies of the nodes made and not yet compiled.
  void drain();
  // Patterns are taken from `compiled`, a program of the same document that
  // outlives this compiler's, where it has them.
  void borrow_patterns(const Program* compiled) { lender_ = compiled; }

 private:
  // The node of a schema object or `false`; an object's keywords are
  // compiled later (compile_body), from the queue.
  NodeId compile_node(const rapidjson::Value& v, const Path& path);
  void compile_body(NodeId id, const rapidjson::Value& v, const Path& path);
  NodeId resolve(const rapidjson::Value& object, const Path& path, bool* reference, bool beside = false);
  uint32_t scope_entering(uint32_t scope, const rapidjson::Value& v, uint32_t doc);
  // The node of `v` at `path` of document `doc`, as schema_at.
  NodeId schema_in(uint32_t doc, const rapidjson::Value& v, const Path& path, bool* reference);
  bool registered_place(const std::string& uri, const std::string& fragment, Place* out) const;
  void open_registry(const Registry& registry);
  bool document_asserts_formats(const rapidjson::Value& root, Draft draft, const Registry* registry,
                                const std::string& meta_uri) const;
  std::string place_key(const Place& place) const;
  // Under draft 04, the bases "id" gives (null where the program has no registry).
  const Identifiers* bases_of(uint32_t doc) const;
  void gather_names(NodeId id, const rapidjson::Value& schema);

  const rapidjson::Value& document_;
  Program& program_;
  bool requested_;
  struct Document {
    const rapidjson::Value* root;
    Draft draft;
    std::string uri;  // empty for the document compiled
    std::unique_ptr<Identifiers> identifiers;  // null under draft 04
    std::unique_ptr<Identifiers> bases;        // under draft 04 with a registry: the "id" bases
    unsigned vocabularies = kAllVocabularies;  // vocabularies.h
    bool asserts_formats = false;  // "format" asserted in its schemas
  };
  std::vector<Document> documents_;
  uint32_t doc_ = 0;  // of the schema whose keywords are compiling
  struct Registered {
    uint32_t doc;
    Path path;
    std::string base;  // the base URI that document knows the place by
  };
  std::unordered_map<std::string, Registered> registered_;
  // Whether any document the program reaches has "$dynamicRef" or
  // "$recursiveRef", and the anchor names they ask for.
  bool dynamic_ = false;
  std::unordered_set<std::string> asked_anchors_;
  NoticeRecorder* notices_ = nullptr;
  const Program* lender_ = nullptr;
  std::unordered_map<const rapidjson::Value*, NodeId> compiled_;
  // Where the document has "$dynamicRef" or "$recursiveRef", a schema is
  // compiled once for each dynamic scope it is reached in, as far as those
  // keywords can tell scopes apart: the "$dynamicAnchor" names some
  // "$dynamicRef" asks for, each bound by the outermost resource that has
  // it, and the outermost resource of the run of resources with
  // "$recursiveAnchor": true that ends at the innermost one. Entering the
  // innermost resource again changes neither. Scope 0 is the empty scope
  // (and the only one elsewhere); past kMaxScopes, resources entered change
  // the scope no more (noticed).
  struct Scope {
    std::map<std::string, Place> anchors;
    bool run = false;
    Place run_start;
  };
  static const size_t kMaxScopes = 64;
  std::vector<Scope> scopes_ = std::vector<Scope>(1);
  std::map<std::string, uint32_t> scope_ids_;
  std::map<std::pair<uint32_t, const rapidjson::Value*>, uint32_t> scope_after_;
  std::map<std::pair<const rapidjson::Value*, uint32_t>, NodeId> compiled_in_scope_;
  uint32_t scope_ = 0;  // of the schema whose keywords are compiling
  bool scopes_exhausted_ = false;
  struct Pending {
    NodeId node;
    const rapidjson::Value* value;
    Path path;
    uint32_t scope;
    uint32_t doc;
  };
  std::vector<Pending> pending_;
  std::vector<const rapidjson::Value*> first_of_row_;  // compile_body's, by row of the keyword table
  std::unordered_map<NodeId, std::unordered_map<std::string, uint32_t> > names_;  // while compiling
};

// Cuts every loop of in-place sub-schemas (allOf, anyOf, oneOf, not, schema
// dependencies, if/then/else) that a "$ref" closes: that reference becomes
// the empty schema. Such a loop never goes down into the document. The cut
// slots, (node, slot) in the order they were cut, go to `cut`.
void cut_reference_loops(Program& program, std::vector<std::pair<NodeId, uint32_t> >* cut = nullptr);

// Records in `node` where a failed slot decides its verdict at once.
// Fills Node::tagged_union wherever a union qualifies; after the loop cutter.
void note_tagged_unions(Program& program);
void note_early_stop(const Program& program, Node& node, const rapidjson::Value& schema);

}  // namespace program
}  // namespace tarnwick

#endif  // TARNWICK_PROGRAM_COMPILER_H
