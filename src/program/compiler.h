// From a parsed schema document to its program (program.h): the draft
// chosen by the root, every schema compiled once by the rules of the keyword
// table (keywords.h), every "$ref" resolved by the one resolver below, loops
// of references cut (loop_cutter.cpp) and the early stops recorded
// (early_stops.cpp).
#ifndef TARNWICK_PROGRAM_COMPILER_H
#define TARNWICK_PROGRAM_COMPILER_H

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "../json/rapidjson.h"
#include "program.h"
#include "notices.h"
#include "references.h"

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
std::unique_ptr<Program> compile_program(const rapidjson::Value& document, const std::string& ref = "#",
                                         RootState* state = nullptr, Draft requested = kDraftOfRoot,
                                         FormatMode formats = kFormatsIgnored);

class Compiler {
 public:
  Compiler(const rapidjson::Value& document, Program& program, Draft requested = kDraftOfRoot,
           FormatMode formats = kFormatsIgnored);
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
  // Whether `v` holds a local "$ref" that stands for its whole object.
  bool stands_for_target(const rapidjson::Value& v, Path* target) const;
  const Pattern* pattern(const rapidjson::Value& v);
  // The index of `name` among the properties of `node`, or kNoIndex.
  uint32_t property_of(NodeId node, const rapidjson::Value& name) const;
  // The nodes' lookups of property names, once every node is made.
  void index_names();

  Draft draft() const { return program_.draft; }
  FormatMode format_mode() const { return program_.format_mode; }
  bool asserts_formats() const { return program_.asserts_formats; }
  // The draft was asked for, not chosen by the root's "$schema".
  bool draft_requested() const { return requested_; }
  Node& node(NodeId id) { return program_.nodes[id]; }
  // Null under draft 04.
  const Identifiers* identifiers() const { return identifiers_.get(); }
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
  uint32_t scope_entering(uint32_t scope, const rapidjson::Value& v);
  void gather_names(NodeId id, const rapidjson::Value& schema);

  const rapidjson::Value& document_;
  Program& program_;
  bool requested_;
  std::unique_ptr<Identifiers> identifiers_;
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
    std::map<std::string, Path> anchors;
    bool run = false;
    Path run_start;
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
