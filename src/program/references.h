// Where a "$ref" leads: its fragment read as a JSON Pointer, and under
// drafts 06 and 07 the base URIs and names that "$id" gives schemas. The
// compiler resolves every reference through resolve_reference() alone.
#ifndef TARNWICK_PROGRAM_REFERENCES_H
#define TARNWICK_PROGRAM_REFERENCES_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "../json/rapidjson.h"

namespace tarnwick {
namespace program {

const uint32_t kNoIndex = UINT32_MAX;

// A token of a JSON Pointer; `index` is its value as an array index, or
// kNoIndex when it is not one.
struct Token {
  std::string name;
  uint32_t index;
};
typedef std::vector<Token> Path;

// Reads a "$ref" text that starts with '#' as a JSON Pointer in URI fragment
// form. The characters RFC 3986 allows in a fragment ($ ! & ' ( ) * + , ; =
// : @ ?) stand for themselves. False when it is no valid pointer.
bool parse_fragment(const char* text, size_t length, Path* out);

// The value at `path` in `root`, or null.
const rapidjson::Value* value_at(const rapidjson::Value& root, const Path& path);

// Why a "$ref" resolved against a base leads to no local schema, and the
// URI it resolved to.
struct Unresolved {
  enum Reason { kOtherDocument, kNoName, kNoPointer } reason = kOtherDocument;
  std::string uri;
  std::string fragment;  // without its '#'
};

// The base URIs and names of drafts 06 and later: "$id", and from draft
// 2019-09 on "$anchor" (and "$dynamicAnchor", as a name) and an "$id" beside
// a "$ref", which resolves against it. `draft` is the draft's number (6, 7,
// 2019, 2020). Under draft 04 the names are read from "id" (for references
// into other documents; a local "#/..." reference is never resolved against
// them). `base` is the URI of the document itself, empty when it has none.
class Identifiers {
 public:
  Identifiers(const rapidjson::Value& root, int draft, const std::string& base = std::string());
  // 1 with the target of the "$ref" of `object`, 0 when it leads outside
  // the document (`why` says how), -1 when `object` stands where no schema
  // is read.
  int target(const rapidjson::Value* object, const rapidjson::Value& ref, Path* out,
             Unresolved* why = nullptr) const;
  // The same for a URI already resolved (without its fragment) and its
  // fragment: 1 with the place in this document, 0 when it names none.
  int locate(const std::string& uri, const std::string& fragment, Path* out, Unresolved* why = nullptr) const;
  // Every base URI of the document, with the schema that has it.
  const std::unordered_map<std::string, Path>& bases() const { return bases_; }
  // The base URI of the root (its "$id" resolved against the document's).
  const std::string& root_base() const { return root_base_; }
  // The URIs (without fragment) of the references of the document that
  // lead outside it.
  std::vector<std::string> other_documents() const;
  // The "$dynamicRef" names asked for ("#name").
  const std::unordered_set<std::string>& asked_anchors() const { return asked_anchors_; }

  // For "$dynamicRef" and "$recursiveRef": whether the document has one,
  // the schema resource (the root or an object with "$id") that holds a
  // schema object (null: unknown), where a resource stands, and the
  // "$dynamicAnchor" names of a resource with where they stand.
  bool dynamic() const { return dynamic_; }
  const rapidjson::Value* resource_of(const rapidjson::Value* object) const;
  const Path& resource_path(const rapidjson::Value* resource) const;
  typedef std::vector<std::pair<std::string, Path> > Anchors;
  const Anchors* dynamic_anchors(const rapidjson::Value* resource) const;
  // Whether some "$dynamicRef" of the document names `name` ("#name").
  bool asked_anchor(const std::string& name) const { return asked_anchors_.count(name) != 0; }

 private:
  void walk(const rapidjson::Value& v, const Path& path, std::string base);
  int draft_;
  std::string root_base_;
  bool dynamic_ = false;
  const rapidjson::Value* resource_ = nullptr;
  std::unordered_map<const rapidjson::Value*, const rapidjson::Value*> resource_of_;
  std::unordered_map<const rapidjson::Value*, Path> resource_paths_;
  std::unordered_map<const rapidjson::Value*, Anchors> dynamic_anchors_;
  std::unordered_set<std::string> asked_anchors_;
  std::unordered_map<std::string, Path> bases_;
  std::unordered_map<std::string, Path> names_;
  std::unordered_map<const rapidjson::Value*, std::string> bases_at_;
};

// The target of `object`'s "$ref" when it is a local reference: false for
// an object without one, with a reference that is not local, or one that
// is no valid pointer. `identifiers` is null under draft 04.
bool local_reference(const rapidjson::Value& object, const Identifiers* identifiers, Path* target);

// A token appended by name (no array index) or by index.
Path append(const Path& path, const char* name, size_t length);
Path append(const Path& path, uint32_t index);

// A pointer in URI fragment form, as messages write it.
std::string fragment_of(const Path& path);

}  // namespace program
}  // namespace tarnwick

#endif  // TARNWICK_PROGRAM_REFERENCES_H
