/*
 * Registers the documents that a schema's references may lead to, and checks a schema against its
 * meta-schema. SchemaDocuments::add() parses the caller's documents, files each under an absolute
 * URI and then adds the built-in meta-schemas, which are parsed once per process. check_schema()
 * picks a meta-schema from a registry and validates the schema's text against it; only if that
 * fails does MetaCheck walk the parsed tree to find where. The walk turns pieces of the schema
 * back into JSON text and validates them one by one, so the pointers it gets are relative to a
 * piece and must be rebased onto the whole schema.
 */
#include "schema_documents.h"

#include <cstring>
#include <unordered_map>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "batch.h"
#include "../program/metaschemas.h"

namespace tarnwick {

namespace {

// Each tree sits behind its own pointer, so growing `trees` does not move a document that the
// registry has already been given.
struct Builtins {
  std::vector<std::unique_ptr<SchemaTree> > trees;
  program::Registry registry;
  Builtins() {
    size_t count;
    const program::MetaSchemaText* texts = program::metaschema_texts(&count);
    for (size_t i = 0; i < count; ++i) {
      trees.emplace_back(new SchemaTree);
      SpanStream stream(texts[i].text, std::strlen(texts[i].text));
      parse_schema(stream, *trees.back());
      registry.add(texts[i].uri, trees.back()->document);
    }
  }
};

// "$id" is tried before "id", and one that is not a string is passed over. Empty when there is
// neither, which add() reports as kNoUri.
std::string root_id(const rapidjson::Value& root) {
  if (!root.IsObject()) return std::string();
  for (const char* key : {"$id", "id"}) {
    rapidjson::Value::ConstMemberIterator id = root.FindMember(key);
    if (id != root.MemberEnd() && id->value.IsString()) return std::string(id->value.GetString(), id->value.GetStringLength());
  }
  return std::string();
}

// The URIs carry no trailing "#", the form check_schema() looks up. Any draft without a case of
// its own, kDraftOfRoot included, falls to draft-04.
const char* standard_metaschema(Draft draft) {
  switch (draft) {
    case kDraft06: return "http://json-schema.org/draft-06/schema";
    case kDraft07: return "http://json-schema.org/draft-07/schema";
    case kDraft2019: return "https://json-schema.org/draft/2019-09/schema";
    case kDraft2020: return "https://json-schema.org/draft/2020-12/schema";
    default: return "http://json-schema.org/draft-04/schema";
  }
}

// The first document filed under `uri` or under its other_scheme() form; null when there is none.
// An empty other form is not compared.
const program::RegisteredDocument* registered(const program::Registry& registry, const std::string& uri) {
  const std::string other = program::other_scheme(uri);
  for (const program::RegisteredDocument& d : registry.documents())
    if (d.uri == uri || (!other.empty() && d.uri == other)) return &d;
  return nullptr;
}

}  // namespace

const program::Registry& builtin_metaschemas() {
  // Built on the first call; the language makes other threads wait until that is done, and later
  // calls get the same registry.
  static const Builtins builtins;
  return builtins.registry;
}

// Stops at the first document that cannot be used and leaves `fault_` describing it. Documents
// accepted before it stay registered, so after false the registry is incomplete and lacks the
// built-in meta-schemas.
bool SchemaDocuments::add(const std::vector<OtherDocument>& documents) {
  std::unordered_map<std::string, size_t> seen;
  for (size_t i = 0; i < documents.size(); ++i) {
    const OtherDocument& d = documents[i];
    trees_.emplace_back(new SchemaTree);
    SchemaTree& tree = *trees_.back();
    SpanStream stream(d.text, d.length);
    parse_schema(stream, tree);
    fault_.entry = i;
    if (tree.HasParseError()) {
      fault_.kind = DocumentsFault::kNotWellFormed;
      fault_.uri = d.uri;
      fault_.reason = tree.failure_reason();
      fault_.offset = tree.GetErrorOffset();
      return false;
    }
    // A URI given by the caller wins over the document's own identifier, which is read only when
    // none was given.
    const std::string given = d.uri.empty() ? root_id(tree.document) : d.uri;
    fault_.uri = given;
    if (given.empty()) {
      fault_.kind = DocumentsFault::kNoUri;
      return false;
    }
    std::string uri;
    if (!program::absolute_uri(given, &uri)) {
      fault_.kind = DocumentsFault::kNotAbsolute;
      return false;
    }
    // Duplicates are found on the absolute form, not on the spelling given. If documents 0 and 2
    // come to the same URI, `entry` becomes 0, the earlier one, and `other` 2.
    const std::pair<std::unordered_map<std::string, size_t>::iterator, bool> first = seen.emplace(uri, i);
    if (!first.second) {
      fault_.kind = DocumentsFault::kDuplicate;
      fault_.entry = first.first->second;
      fault_.other = i;
      fault_.uri = uri;
      return false;
    }
    uris_.push_back(uri);
    registry_.add(uri, tree.document);
  }
  // The loop writes `entry` and `uri` for good documents too, so they are cleared once all have
  // passed.
  fault_ = DocumentsFault();
  registry_.add_all(builtin_metaschemas());
  return true;
}

namespace {

std::string text_of(const rapidjson::Value& v) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  v.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The schemas a keyword's value holds, by how it holds them.
enum Holds { kOne, kList, kMap, kOneOrList };

// The kind only says where to look; MetaCheck::children() still passes over values that are
// neither objects nor booleans, such as the name lists that "dependencies" may hold.
const std::unordered_map<std::string, Holds>& schema_keywords() {
  static const std::unordered_map<std::string, Holds> keywords = {
      {"not", kOne}, {"additionalProperties", kOne}, {"additionalItems", kOne}, {"contains", kOne},
      {"propertyNames", kOne}, {"if", kOne}, {"then", kOne}, {"else", kOne}, {"unevaluatedProperties", kOne},
      {"unevaluatedItems", kOne}, {"contentSchema", kOne}, {"items", kOneOrList}, {"allOf", kList},
      {"anyOf", kList}, {"oneOf", kList}, {"prefixItems", kList}, {"properties", kMap},
      {"patternProperties", kMap}, {"definitions", kMap}, {"$defs", kMap}, {"dependencies", kMap},
      {"dependentSchemas", kMap}};
  return keywords;
}

// The first violation of a text against a program, if any.
bool violation_of(const CompiledSchema& program, const std::string& text, Outcome* out) {
  *out = validate_bytes(program, text.data(), text.size(), nullptr);
  // Only kInvalid counts as a violation; with any other code the text is treated as not refused.
  return out->code == kInvalid;
}

// Walks down to the places that fail: a schema that fails its meta-schema
// is judged by its sub-schemas first, then member by member, so that each
// fault is named where it stands rather than at the combinators of the
// meta-schema that hold it ("allOf" of the vocabularies).
class MetaCheck {
 public:
  // Keeps references to `meta` and `registry`, so both must outlive the check.
  MetaCheck(const program::RegisteredDocument& meta, const program::Registry& registry)
      : meta_(meta), registry_(registry) {
    whole_ = program::compile_program(*meta.root, "#", nullptr, program::kDraftOfRoot, &registry);
    // A meta-schema made of vocabularies ("allOf" of references) names a
    // keyword's fault by the vocabulary that refuses it.
    rapidjson::Value::ConstMemberIterator all = meta.root->IsObject() ? meta.root->FindMember("allOf")
                                                                      : rapidjson::Value::ConstMemberIterator();
    if (!meta.root->IsObject() || all == meta.root->MemberEnd() || !all->value.IsArray()) return;
    for (rapidjson::SizeType i = 0; i < all->value.Size(); ++i) {
      const rapidjson::Value& branch = all->value[i];
      if (!branch.IsObject() || !branch.HasMember("$ref") || !branch["$ref"].IsString()) continue;
      const std::string ref(branch["$ref"].GetString(), branch["$ref"].GetStringLength());
      for (const program::RegisteredDocument& d : registry.documents()) {
        const size_t slash = meta.uri.rfind('/');
        if (slash != std::string::npos && d.uri == meta.uri.substr(0, slash + 1) + ref) {
          parts_.push_back(std::make_pair(d.uri, program::compile_program(*d.root, "#", nullptr,
                                                                          program::kDraftOfRoot, &registry)));
          break;
        }
      }
    }
  }

  const CompiledSchema& program() const { return *whole_; }

  bool fails(const rapidjson::Value& v) {
    Outcome unused;
    return violation_of(*whole_, text_of(v), &unused);
  }

  // `v`, at `path`, fails: its faults into `out`. Past kMaxDepth levels of
  // sub-schemas a schema that fails is the fault itself.
  void walk(const rapidjson::Value& v, const program::Path& path, std::vector<SchemaFault>* out) {
    // Remembers whether the members yield any fault. If they add none, the value is judged as a
    // whole below, so a failing value is always reported: a root of 5 has no members and gets one
    // fault at the root.
    const size_t before = out->size();
    if (v.IsObject() && path.size() < kMaxDepth) {
      for (rapidjson::Value::ConstMemberIterator m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        const program::Path at = program::append(path, m->name.GetString(), m->name.GetStringLength());
        // True means a sub-schema failed and has been reported, so the member is not judged again
        // for the same fault. A value of the wrong shape, as in "properties": 5, has no
        // sub-schemas to walk and goes on to be judged alone.
        if (children(m->name, m->value, at, out)) continue;
        rapidjson::Document alone;
        alone.SetObject();
        // Deep copies, because AddMember() moves its arguments and the schema being walked is
        // const.
        rapidjson::Value name(m->name, alone.GetAllocator()), value(m->value, alone.GetAllocator());
        alone.AddMember(name, value, alone.GetAllocator());
        const std::string text = text_of(alone);
        Outcome outcome;
        if (!violation_of(*whole_, text, &outcome)) continue;
        bool named = false;
        // The first vocabulary that refuses the member names the fault; without one, the whole
        // meta-schema's outcome is narrowed instead.
        for (const auto& part : parts_) {
          Outcome precise;
          if (violation_of(*part.second, text, &precise)) {
            add(at, true, precise, part.first, out);
            named = true;
            break;
          }
        }
        if (!named) add(at, true, narrowed(alone, std::move(outcome)), meta_.uri, out);
      }
    }
    if (out->size() == before) {
      Outcome outcome;
      if (violation_of(*whole_, text_of(v), &outcome)) add(path, false, outcome, meta_.uri, out);
    }
  }

 private:
  // The sub-schemas of one member that fail, walked; whether there were any.
  bool children(const rapidjson::Value& name, const rapidjson::Value& value, const program::Path& at,
                std::vector<SchemaFault>* out) {
    std::unordered_map<std::string, Holds>::const_iterator holds =
        schema_keywords().find(std::string(name.GetString(), name.GetStringLength()));
    if (holds == schema_keywords().end()) return false;
    bool any = false;
    auto child = [&](const rapidjson::Value& c, const program::Path& p) {
      // Other values are left to the caller, which judges the member alone: "allOf": [5] is
      // reported there.
      if (!(c.IsObject() || c.IsBool()) || !fails(c)) return;
      any = true;
      walk(c, p, out);
    };
    if ((holds->second == kList || holds->second == kOneOrList) && value.IsArray()) {
      for (rapidjson::SizeType i = 0; i < value.Size(); ++i) child(value[i], program::append(at, i));
    } else if (holds->second == kMap && value.IsObject()) {
      for (rapidjson::Value::ConstMemberIterator m = value.MemberBegin(); m != value.MemberEnd(); ++m)
        child(m->value, program::append(at, m->name.GetString(), m->name.GetStringLength()));
    } else if (holds->second != kMap && holds->second != kList) {
      // Reached by kOne, and by "items" when its value is not an array.
      child(value, at);
    }
    return any;
  }

  // `outcome`'s document pointer is relative to the text judged, which
  // stands at `path`: the schema itself, or one `member` judged alone
  // ({"name": value}), whose pointer starts with "#/name" (that is `path`).
  void add(const program::Path& path, bool member, const Outcome& outcome, const std::string& uri,
           std::vector<SchemaFault>* out) {
    std::string at = outcome.schema_pointer();
    // A pointer starting with "#" is relative to the document it was compiled from, so that
    // document's URI goes in front.
    if (!at.empty() && at[0] == '#') at = uri + at;
    std::string pointer = program::fragment_of(path);
    const std::string& inner = outcome.document_pointer();
    if (!member) {
      pointer += inner.substr(1);
    } else if (inner.size() > 1) {
      // The search starts behind "#/", so it finds the slash that ends the member's name. For
      // "#/required/0" it keeps "/0", since `path` already ends in "required". Without a second
      // slash the fault is the member itself.
      const size_t second = inner.find('/', 2);
      if (second != std::string::npos) pointer += inner.substr(second);
    }
    out->push_back(SchemaFault{pointer, outcome.keyword ? outcome.keyword : "", at});
  }

  // A failed "allOf" of the meta-schema itself is named by the branch that
  // fails in its place, as far down as branches go ("minimum" of
  // positiveInteger rather than "allOf" of positiveIntegerDefault0).
  Outcome narrowed(const rapidjson::Value& judged, Outcome outcome) {
    // Each round replaces the outcome by that of the first failing branch, and the loop ends when
    // its keyword is no longer "allOf". Whenever a step cannot be followed, the last outcome found
    // stands.
    for (int depth = 0; depth < 8 && outcome.keyword && std::strcmp(outcome.keyword, "allOf") == 0; ++depth) {
      const std::string at = outcome.schema_pointer(), where = outcome.document_pointer();
      program::Path meta_path, inner;
      if (at.empty() || at[0] != '#' || !program::parse_fragment(at.data(), at.size(), &meta_path) ||
          !program::parse_fragment(where.data(), where.size(), &inner))
        break;
      // The schema pointer names the schema that holds the keyword, not the keyword, so "allOf" is
      // looked up inside it.
      const rapidjson::Value* holder = program::value_at(*meta_.root, meta_path);
      const rapidjson::Value* sub = program::value_at(judged, inner);
      if (!holder || !sub || !holder->IsObject() || !holder->HasMember("allOf") || !(*holder)["allOf"].IsArray()) break;
      const std::string text = text_of(*sub);
      bool found = false;
      for (rapidjson::SizeType i = 0; i < (*holder)["allOf"].Size() && !found; ++i) {
        program::RootState state;
        const std::unique_ptr<CompiledSchema> branch = program::compile_program(
            *meta_.root, at + "/allOf/" + std::to_string(i), &state, program::kDraftOfRoot, &registry_);
        Outcome precise;
        if (!branch || !violation_of(*branch, text, &precise)) continue;
        // The branch judged only the part at `where`, so its pointer is appended without its "#":
        // "#/minLength" and "#" give "#/minLength".
        outcome = Outcome::invalid(precise.keyword, precise.schema_pointer(),
                                   where + precise.document_pointer().substr(1));
        found = true;
      }
      if (!found) break;
    }
    return outcome;
  }

  // Compared with the length of the path, not with nested schemas: each schema under "properties"
  // adds two steps, so 32 of them reach the limit.
  static const size_t kMaxDepth = 64;
  const program::RegisteredDocument& meta_;
  const program::Registry& registry_;
  std::unique_ptr<CompiledSchema> whole_;
  std::vector<std::pair<std::string, std::unique_ptr<CompiledSchema> > > parts_;
};

}  // namespace

// `root` must be the parsed form of `text`: the text decides whether there are faults, the tree
// where they are. The result is also empty when no meta-schema is registered for the schema.
std::vector<SchemaFault> check_schema(const char* text, size_t length, const rapidjson::Value& root, Draft draft,
                                      const program::Registry& registry) {
  const program::RegisteredDocument* meta = nullptr;
  if (root.IsObject()) {
    rapidjson::Value::ConstMemberIterator declared = root.FindMember("$schema");
    if (declared != root.MemberEnd() && declared->value.IsString()) {
      std::string uri(declared->value.GetString(), declared->value.GetStringLength());
      if (!uri.empty() && uri.back() == '#') uri.pop_back();
      meta = registered(registry, uri);
    }
  }
  // Used when "$schema" is absent, is not a string or names an unregistered document.
  if (!meta) meta = registered(registry, standard_metaschema(draft));
  std::vector<SchemaFault> faults;
  if (!meta) return faults;
  MetaCheck check(*meta, registry);
  Outcome outcome = validate_bytes(check.program(), text, length, nullptr);
  if (outcome.code != kInvalid) return faults;
  check.walk(root, program::Path(), &faults);
  return faults;
}

}  // namespace tarnwick
