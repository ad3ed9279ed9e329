// The walk that finds what the validator will ignore in a schema. It follows
// the compiler's rules (schema/) for the draft in force (draft 04, 06 or 07,
// chosen by the root's "$schema"; the keyword tables are in
// schema_notices_keywords.cpp, where references lead in
// schema_notices_references.cpp), keyword by keyword, over every position that
// holds a schema: the root, the sub-schemas of the draft's keywords, the
// values of "definitions" (and of "$defs" from draft 06 on), and every value a
// local "$ref" leads to. Values that are data, not schemas (the members of
// "enum" and "const", the names in "properties", "definitions" and
// "dependencies", the values of ignored keywords), are never judged.
//
// The notices, by kind:
//  - "unknown keyword": a member of a schema object that the validator never
//    reads: "format"; the keywords of drafts other than the one in force (a
//    numeric "exclusiveMinimum" or "exclusiveMaximum" under draft 04 among
//    them); any other name that is not a keyword of the draft; "then" or
//    "else" without "if"; a keyword beside a local "$ref", which stands for
//    its whole object; a name repeated in a schema object or in the maps of
//    "properties", "patternProperties", "definitions" and "dependencies",
//    where the first one counts. Annotations are not notices: "title",
//    "description", "default", "examples", "$comment", "id", "$schema",
//    "definitions", "readOnly", "writeOnly", "deprecated", and from draft 06
//    on "contentMediaType" and "contentEncoding".
//  - "remote reference": a "$ref" that the validator does not follow: one
//    that names another document (from draft 06 on: one that, resolved
//    against the base that "$id" gives, names neither the root nor a schema
//    with "$id"), one whose fragment holds a character a URI fragment may
//    not, one that is not a JSON Pointer (in draft 04: "#foo" or empty),
//    one whose target is missing or is not a schema, one that leads only
//    through references round a loop, and one that the compiler cuts because
//    it closes a loop through "allOf", "anyOf", "oneOf", "not", dependencies
//    or (draft 07) "if"/"then"/"else" without going into the document. Those
//    that the compiler follows to nothing count as the empty schema {} (so a
//    "not" holding one rejects every value).
//  - "invalid pattern": a "pattern" value or a "patternProperties" name that
//    is not a string the regular-expression engine compiles.
//  - "not a schema": a sub-schema position holding something other than an
//    object (or, from draft 06 on, true or false), and a keyword value of a
//    type the compiler does not read (a "minLength" that is not a whole
//    number up to 4294967295, a "required" that is not an array, a boolean
//    exclusive bound under draft 06 or 07, ...); also a "type" that names no
//    JSON type, which makes every value fail.
//  - "other draft": a root "$schema" that names a draft the validator does
//    not implement; draft-04 rules apply, and the notice lists the keywords
//    of the schema that draft 04 lacks.
#include "schema_notices.h"

#include <rapidjson/writer.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace tarnwick {

namespace {

typedef rapidjson::Value Value;
typedef rapidjson::SizeType SizeType;
typedef SchemaDocument::PointerType PointerType;

const char* const kUnknownKeyword = "unknown keyword";
const char* const kRemoteReference = "remote reference";
const char* const kInvalidPattern = "invalid pattern";
const char* const kNotASchema = "not a schema";
const char* const kOtherDraft = "other draft";

// A string of the schema as it goes into a message: quoted, up to its first
// NUL (R strings hold none).
std::string quoted(const char* s, size_t length) {
  const void* nul = std::memchr(s, '\0', length);
  if (nul) length = static_cast<size_t>(static_cast<const char*>(nul) - s);
  return "\"" + std::string(s, length) + "\"";
}

std::string quoted(const Value& string) { return quoted(string.GetString(), string.GetStringLength()); }

// What a value is, for a message: "a string", "the number 3.5", "true", ...
std::string described(const Value& v) {
  switch (v.GetType()) {
    case rapidjson::kNullType:
      return "null";
    case rapidjson::kFalseType:
      return "false";
    case rapidjson::kTrueType:
      return "true";
    case rapidjson::kObjectType:
      return "an object";
    case rapidjson::kArrayType:
      return "an array";
    case rapidjson::kStringType:
      return "a string";
    default: {
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      v.Accept(writer);
      return std::string("the number ") + buffer.GetString();
    }
  }
}


// Every value of the tree in document order, with the member name or array
// index that leads to it from its parent, so that a notice can be sorted into
// place and its pointer written.
class Tree {
 public:
  explicit Tree(const Value& root) {
    struct Pending {
      const Value* value;
      size_t parent;
      const char* name;
      SizeType length;
    };
    std::vector<Pending> stack(1, Pending{&root, kNoParent, 0, 0});
    while (!stack.empty()) {
      const Pending p = stack.back();
      stack.pop_back();
      const size_t id = nodes_.size();
      nodes_.push_back(Node{p.parent, p.name, p.length});
      ids_.insert(std::make_pair(p.value, id));
      const Value& v = *p.value;
      if (v.IsObject()) {
        for (Value::ConstMemberIterator m = v.MemberEnd(); m != v.MemberBegin();) {
          --m;
          stack.push_back(Pending{&m->value, id, m->name.GetString(), m->name.GetStringLength()});
        }
      } else if (v.IsArray()) {
        for (SizeType i = v.Size(); i-- > 0;) stack.push_back(Pending{&v[i], id, 0, i});
      }
    }
  }

  size_t id(const Value& v) const { return ids_.find(&v)->second; }

  std::string pointer(size_t id) const {
    std::vector<size_t> path;
    for (size_t n = id; nodes_[n].parent != kNoParent; n = nodes_[n].parent) path.push_back(n);
    std::vector<std::string> indices(path.size());
    std::vector<PointerType::Token> tokens(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
      const Node& node = nodes_[path[path.size() - 1 - i]];
      PointerType::Token& token = tokens[i];
      if (node.name) {
        token.name = node.name;
        token.length = node.length;
      } else {
        indices[i] = std::to_string(node.length);
        token.name = indices[i].c_str();
        token.length = static_cast<SizeType>(indices[i].size());
      }
      token.index = rapidjson::kPointerInvalidIndex;
    }
    rapidjson::StringBuffer buffer;
    write_uri_fragment(buffer, PointerType(tokens.empty() ? 0 : &tokens[0], tokens.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
  }

 private:
  static const size_t kNoParent = static_cast<size_t>(-1);
  struct Node {
    size_t parent;
    const char* name;  // the member name; null for an array element, whose index is `length`
    SizeType length;
  };
  std::vector<Node> nodes_;
  std::unordered_map<const Value*, size_t> ids_;
};

class Walk {
 public:
  explicit Walk(const Value& root) : root_(root), draft_(draft_of_root(root)), tree_(root), references_(root, draft_) {}

  std::vector<SchemaNotice> run() {
    size_t other_draft = kNone;
    if (root_.IsObject()) {
      Value::ConstMemberIterator declared = root_.FindMember("$schema");
      if (declared != root_.MemberEnd() && draft_ == kDraft04 && draft(declared->value)) other_draft = found_.size() - 1;
    }
    position(root_, "the schema is " + described(root_) + ", not a schema object, and accepts every value" +
                        boolean_schema_hint(root_));
    while (!pending_.empty()) {
      const Value* object = pending_.back();
      pending_.pop_back();
      schema(*object);
    }
    break_loops();
    if (other_draft != kNone) found_[other_draft].detail += lacking_keywords();
    std::stable_sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) { return a.node < b.node; });
    std::vector<SchemaNotice> notices;
    notices.reserve(found_.size());
    for (Found& f : found_) {
      SchemaNotice notice;
      notice.kind = f.kind;
      notice.pointer = tree_.pointer(f.node);
      notice.detail = std::move(f.detail);
      notices.push_back(std::move(notice));
    }
    return notices;
  }

 private:
  struct Found {
    size_t node;
    const char* kind;
    std::string detail;
  };

  static const size_t kNone = static_cast<size_t>(-1);

  void add(const Value& at, const char* kind, std::string detail) {
    found_.push_back(Found{tree_.id(at), kind, std::move(detail)});
  }

  // A place that must hold a schema: an object is walked (once), true and
  // false are schemas from draft 06 on, anything else is reported with
  // `otherwise`.
  void position(const Value& v, const std::string& otherwise) {
    if (v.IsObject()) {
      if (walked_.insert(&v).second) pending_.push_back(&v);
    } else if (!(v.IsBool() && draft_ != kDraft04)) {
      add(v, kNotASchema, otherwise);
    }
  }

  // true and false became schemas in draft 06.
  std::string boolean_schema_hint(const Value& v) const {
    return v.IsBool() && draft_ == kDraft04 ? " (true and false are schemas only in draft 06 and later)" : "";
  }

  // The keywords of the schema that draft 04 lacks, for the notice of a
  // "$schema" that names a draft the validator does not implement.
  std::string lacking_keywords() {
    std::sort(lacking_.begin(), lacking_.end());
    std::vector<std::string> names;
    for (const std::pair<size_t, std::string>& l : lacking_)
      if (std::find(names.begin(), names.end(), l.second) == names.end()) names.push_back(l.second);
    if (names.empty()) return ", and no keyword of this schema is one that draft 04 lacks";
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + names[i];
    return ", so these keywords of the schema are ignored: " + list;
  }

  void lacks(const Value& value, const Value& name) { lacking_.push_back(std::make_pair(tree_.id(value), quoted(name))); }

  // Whether a notice was added: not for draft 04 and its hyper-schema.
  bool draft(const Value& uri) {
    if (!uri.IsString()) {
      add(uri, kOtherDraft, "\"$schema\" is " + described(uri) + ", not the URI of a draft; draft-04 rules apply");
      return true;
    }
    std::string s(uri.GetString(), uri.GetStringLength());
    for (const char* scheme : {"https://", "http://"})
      if (s.compare(0, std::strlen(scheme), scheme) == 0) s.erase(0, std::strlen(scheme));
    if (!s.empty() && s[s.size() - 1] == '#') s.erase(s.size() - 1);
    if (s.compare(0, 25, "json-schema.org/draft-04/") == 0) return false;  // the schema and its hyper-schema
    // The meta-schema of a draft: json-schema.org/draft-NN/schema or
    // json-schema.org/draft/YYYY-MM/schema; any other URI is named as it is.
    std::string name = quoted(uri);
    const std::string site = "json-schema.org/";
    if (s.compare(0, site.size(), site) == 0) {
      const std::string path = s.substr(site.size());
      const size_t end = path.find('/');
      const std::string first = path.substr(0, end);
      const std::string rest = end == std::string::npos ? std::string() : path.substr(end + 1);
      if (first.compare(0, 6, "draft-") == 0 && rest == "schema")
        name = "draft " + first.substr(6);
      else if (first == "draft" && rest.size() > 7 && rest.compare(rest.size() - 7, 7, "/schema") == 0)
        name = "draft " + rest.substr(0, rest.size() - 7);
      else if (path == "schema")
        name = "the latest draft";
    }
    add(uri, kOtherDraft,
        "\"$schema\" names " + name +
            ", which the validator does not implement; draft-04 rules apply");
    return true;
  }

  // Whether following references from `object` comes back round without
  // reaching anything but references. Each object's answer is kept, so
  // every chain is followed once.
  bool loops(const Value& object) {
    std::vector<const Value*> path;
    std::unordered_set<const Value*> on_path;
    bool loop = false;
    for (const Value* current = &object; current;) {
      std::unordered_map<const Value*, bool>::const_iterator known = loops_.find(current);
      if (known != loops_.end()) {
        loop = known->second;
        break;
      }
      const Value* next = 0;
      if (!references_.local(*current, &next)) break;
      if (!on_path.insert(current).second) {
        loop = true;
        break;
      }
      path.push_back(current);
      current = next;
    }
    for (const Value* v : path) loops_[v] = loop;
    return loop;
  }

  // The schema object that a position stands for once references are
  // resolved as the compiler resolves them; null for the empty schema.
  const Value* resolved(const Value& v) {
    const Value* next = 0;
    if (!references_.local(v, &next)) return v.IsObject() ? &v : 0;
    if (loops(v)) return 0;
    std::vector<const Value*> path;
    const Value* end = 0;
    for (const Value* current = &v;;) {
      std::unordered_map<const Value*, const Value*>::const_iterator known = resolved_.find(current);
      if (known != resolved_.end()) {
        end = known->second;
        break;
      }
      if (!references_.local(*current, &next)) {
        end = current->IsObject() ? current : 0;
        break;
      }
      path.push_back(current);
      current = next;
      if (!current) break;
    }
    for (const Value* p : path) resolved_[p] = end;
    return end;
  }

  // A place where the validator checks the same value against a schema:
  // "allOf", "anyOf" and "oneOf" elements, "not", dependency schemas.
  struct Slot {
    const Value* target;     // the schema it leads to; null once cut
    const Value* reference;  // the "$ref" value when the place holds a local reference
  };
  struct Links {
    std::vector<size_t> slots;       // in the order the validator meets them
    std::vector<const Value*> down;  // schemas met by going down into the document
  };

  size_t slot(const Value& position) {
    const Value* unused = 0;
    Slot s = {resolved(position), 0};
    if (references_.local(position, &unused)) s.reference = &position.FindMember("$ref")->value;
    slots_.push_back(s);
    return slots_.size() - 1;
  }

  const Links& links(const Value& schema) {
    std::unordered_map<const Value*, Links>::iterator known = links_.find(&schema);
    if (known != links_.end()) return known->second;
    Links l;
    for (const char* list : {"allOf", "anyOf", "oneOf"}) {
      Value::ConstMemberIterator m = schema.FindMember(list);
      if (m != schema.MemberEnd() && m->value.IsArray())
        for (SizeType i = 0; i < m->value.Size(); ++i) l.slots.push_back(slot(m->value[i]));
    }
    Value::ConstMemberIterator m = schema.FindMember("not");
    if (m != schema.MemberEnd() && m->value.IsObject()) l.slots.push_back(slot(m->value));
    for (const Value* d : dependency_schemas(schema)) l.slots.push_back(slot(*d));
    if (draft_ == kDraft07 && schema.HasMember("if"))
      for (const char* branch : {"if", "then", "else"}) {
        m = schema.FindMember(branch);
        if (m != schema.MemberEnd() && m->value.IsObject()) l.slots.push_back(slot(m->value));
      }
    if (draft_ != kDraft04)
      for (const char* single : {"contains", "propertyNames"}) {
        m = schema.FindMember(single);
        if (m != schema.MemberEnd()) l.down.push_back(resolved(m->value));
      }
    for (const char* map : {"properties", "patternProperties"}) {
      m = schema.FindMember(map);
      if (m == schema.MemberEnd() || !m->value.IsObject()) continue;
      const std::vector<char> first = fixes::first_occurrences(m->value);
      size_t i = 0;
      for (Value::ConstMemberIterator p = m->value.MemberBegin(); p != m->value.MemberEnd(); ++p, ++i)
        if (first[i]) l.down.push_back(resolved(p->value));
    }
    for (const char* single : {"additionalProperties", "items", "additionalItems"}) {
      m = schema.FindMember(single);
      if (m == schema.MemberEnd()) continue;
      if (m->value.IsArray() && named(m->name, "items"))
        for (SizeType i = 0; i < m->value.Size(); ++i) l.down.push_back(resolved(m->value[i]));
      else
        l.down.push_back(resolved(m->value));
    }
    return links_.insert(std::make_pair(&schema, l)).first->second;
  }

  // The schema dependencies of an object in the compiler's order: that of
  // the names it gathers from "properties", "required" and "dependencies".
  static std::vector<const Value*> dependency_schemas(const Value& schema) {
    std::vector<const Value*> found;
    Value::ConstMemberIterator dependencies = schema.FindMember("dependencies");
    if (dependencies == schema.MemberEnd() || !dependencies->value.IsObject()) return found;
    std::unordered_map<std::string, size_t> order;
    struct Gather {
      static void add(std::unordered_map<std::string, size_t>& order, const Value& name) {
        if (name.IsString())
          order.insert(std::make_pair(std::string(name.GetString(), name.GetStringLength()), order.size()));
      }
    };
    Value::ConstMemberIterator m = schema.FindMember("properties");
    if (m != schema.MemberEnd() && m->value.IsObject())
      for (Value::ConstMemberIterator p = m->value.MemberBegin(); p != m->value.MemberEnd(); ++p)
        Gather::add(order, p->name);
    m = schema.FindMember("required");
    if (m != schema.MemberEnd() && m->value.IsArray())
      for (SizeType i = 0; i < m->value.Size(); ++i) Gather::add(order, m->value[i]);
    const Value& d = dependencies->value;
    for (Value::ConstMemberIterator p = d.MemberBegin(); p != d.MemberEnd(); ++p) {
      Gather::add(order, p->name);
      if (p->value.IsArray())
        for (SizeType i = 0; i < p->value.Size(); ++i) Gather::add(order, p->value[i]);
    }
    std::vector<std::pair<size_t, const Value*> > ranked;
    const std::vector<char> first = fixes::first_occurrences(d);
    size_t i = 0;
    for (Value::ConstMemberIterator p = d.MemberBegin(); p != d.MemberEnd(); ++p, ++i)
      if (first[i] && p->value.IsObject())
        ranked.push_back(std::make_pair(order[std::string(p->name.GetString(), p->name.GetStringLength())], &p->value));
    std::sort(ranked.begin(), ranked.end());
    for (size_t k = 0; k < ranked.size(); ++k) found.push_back(ranked[k].second);
    return found;
  }

  void cut(Slot& s) {
    s.target = 0;
    add(*s.reference, kRemoteReference,
        "\"$ref\" " + quoted(*s.reference) +
            " leads back to an enclosing schema through \"allOf\", \"anyOf\", \"oneOf\", \"not\"" +
            (draft_ == kDraft07 ? ", \"dependencies\" or \"if\"/\"then\"/\"else\"" : " or \"dependencies\"") +
            " without going into the document, and counts as the empty schema {}");
  }

  // The compiler's loop breaking, step for step (see the schema document's
  // constructor in schema/document.h): a depth-first walk over the slots,
  // started at the root and then at every schema met by going down, cuts the
  // reference that closes a loop, and walks again from the start when the
  // loop closes through a place that is not a reference.
  void break_loops() {
    struct Frame {
      const Value* schema;
      size_t via;  // the slot that led here, or kNone
      size_t taken;
    };
    const size_t kNone = static_cast<size_t>(-1);
    bool again = true;
    while (again) {
      again = false;
      std::unordered_map<const Value*, char> state;  // 1: on the walk; 2: done
      std::vector<const Value*> starts(1, resolved(root_));
      for (size_t start = 0; start < starts.size() && !again; ++start) {
        if (!starts[start] || state.count(starts[start])) continue;
        std::vector<Frame> walk;
        const Value* enter = starts[start];
        size_t via = kNone;
        for (;;) {
          if (enter) {
            state[enter] = 1;
            walk.push_back(Frame{enter, via, 0});
            const Links& l = links(*enter);
            starts.insert(starts.end(), l.down.begin(), l.down.end());
            enter = 0;
          }
          if (walk.empty()) break;
          Frame& top = walk.back();
          const Links& l = links(*top.schema);
          if (top.taken == l.slots.size()) {
            state[top.schema] = 2;
            walk.pop_back();
            continue;
          }
          const size_t through = l.slots[top.taken++];
          const Value* t = slots_[through].target;
          if (!t) continue;
          std::unordered_map<const Value*, char>::const_iterator seen = state.find(t);
          if (seen == state.end()) {
            enter = t;
            via = through;
            continue;
          }
          if (seen->second == 2) continue;
          if (slots_[through].reference) {
            cut(slots_[through]);
            continue;
          }
          for (size_t k = walk.size(); k-- > 0 && walk[k].schema != t;)
            if (walk[k].via != kNone && slots_[walk[k].via].reference) {
              cut(slots_[walk[k].via]);
              again = true;
              break;
            }
          if (!again) slots_[through].target = 0;
          break;
        }
      }
    }
  }

  void schema(const Value& object) {
    const std::vector<char> first = fixes::first_occurrences(object);
    const Value* target = 0;
    const bool reference = references_.local(object, &target);
    if (reference) follow(object, target);
    size_t i = 0;
    for (Value::ConstMemberIterator m = object.MemberBegin(); m != object.MemberEnd(); ++m, ++i) {
      const Reading r = reading_of(m->name, draft_);
      if (!first[i]) {
        if (r != kAnnotation)
          add(m->value, kUnknownKeyword,
              quoted(m->name) + " appears again in this schema object and is ignored; the first one counts");
      } else if (!reference || r == kUnknown || r == kFormat || r == kDefinitions) {
        // "definitions" hold schemas that a reference may use, beside a "$ref" too.
        keyword(object, m->name, m->value, r);
      } else if (r != kRef && r != kAnnotation) {
        add(m->value, kUnknownKeyword,
            quoted(m->name) + " beside a local \"$ref\" is ignored: in " + draft_words(draft_) +
                " a reference replaces its whole schema object");
      }
    }
  }

  // A usable local reference: its target, or why it counts as the empty schema.
  void follow(const Value& object, const Value* target) {
    const Value& ref = object.FindMember("$ref")->value;
    if (loops(object)) {
      add(ref, kRemoteReference,
          "\"$ref\" " + quoted(ref) +
              " leads only through references that go round in a loop and counts as the empty schema {}");
      return;
    }
    if (!target)
      add(ref, kRemoteReference,
          "\"$ref\" " + quoted(ref) + " names nothing in this schema and counts as the empty schema {}");
    else if (!target->IsObject() && !(target->IsBool() && draft_ != kDraft04))
      add(ref, kRemoteReference,
          "\"$ref\" " + quoted(ref) + " names " + described(*target) +
              ", not a schema object, and counts as the empty schema {}");
    else
      position(*target, "");
  }

  void keyword(const Value& object, const Value& name, const Value& v, Reading reading) {
    const std::string k = quoted(name);
    const std::string in_force = draft_words(draft_);
    switch (reading) {
      case kAnnotation:
      case kConst:
        return;
      case kUnknown:
        if (named(name, "$defs")) {
          lacks(v, name);
          add(v, kUnknownKeyword,
              k + " is a keyword of draft 2019-09 and later, not of draft 04; a schema in it applies only where "
                  "a \"$ref\" names it");
        } else if (const char* draft = drafts_with(name)) {
          lacks(v, name);
          add(v, kUnknownKeyword, k + " is a keyword of " + draft + ", not of " + in_force + ", and is ignored");
        } else {
          add(v, kUnknownKeyword, k + " is not a keyword of " + in_force + " and is ignored");
        }
        return;
      case kSubschema:
        if ((named(name, "then") || named(name, "else")) && !object.HasMember("if"))
          add(v, kUnknownKeyword, k + " without \"if\" in this schema object is ignored");
        position(v, k + " is " + described(v) + ", neither a schema object, true nor false, and is ignored");
        return;
      case kId:
        if (!v.IsString()) add(v, kNotASchema, k + " is " + described(v) + ", not a URI, and is ignored");
        return;
      case kFormat:
        add(v, kUnknownKeyword, k + " is not implemented and is ignored");
        return;
      case kType:
        return type(v);
      case kEnum:
        if (!v.IsArray())
          add(v, kNotASchema, k + " is " + described(v) + ", not an array, and is ignored");
        else if (v.Empty())
          add(v, kNotASchema, k + " is an empty array and is ignored");
        return;
      case kSchemaList:
        if (!v.IsArray()) {
          add(v, kNotASchema, k + " is " + described(v) + ", not an array of schemas, and is ignored");
        } else if (v.Empty()) {
          add(v, kNotASchema, k + " is an empty array and is ignored");
        } else {
          for (SizeType i = 0; i < v.Size(); ++i)
            position(v[i], "element " + std::to_string(i) + " of " + k + " is " + described(v[i]) +
                               ", not a schema object, and accepts every value" + boolean_schema_hint(v[i]));
        }
        return;
      case kNot:
        position(v, k + " is " + described(v) + ", not a schema object, and is ignored" + boolean_schema_hint(v));
        return;
      case kSchemaMap:
      case kDefinitions:
      case kPatternMap:
        return map(name, v, reading == kPatternMap);
      case kRequired:
        if (!v.IsArray()) {
          add(v, kNotASchema,
              k + " is " + described(v) + ", not an array of property names, and is ignored" +
                  (v.IsBool() ? " (true and false are draft 03's form of \"required\")" : ""));
        } else {
          for (SizeType i = 0; i < v.Size(); ++i)
            if (!v[i].IsString())
              add(v[i], kNotASchema,
                  "element " + std::to_string(i) + " of " + k + " is " + described(v[i]) +
                      ", not a property name, and is ignored");
        }
        return;
      case kDependencies:
        return dependencies(name, v);
      case kBooleanOrSchema:
        if (!v.IsBool())
          position(v, k + " is " + described(v) + ", neither true, false nor a schema object, and is ignored");
        return;
      case kCount:
        if (!(v.IsUint64() && v.GetUint64() <= 4294967295u))
          add(v, kNotASchema, k + " is " + described(v) + ", not a whole number from 0 to 4294967295, and is ignored");
        return;
      case kItems:
        if (v.IsArray()) {
          for (SizeType i = 0; i < v.Size(); ++i)
            position(v[i], "element " + std::to_string(i) + " of " + k + " is " + described(v[i]) +
                               ", not a schema object, and accepts every value" + boolean_schema_hint(v[i]));
        } else {
          position(v, k + " is " + described(v) + ", neither a schema object nor an array of them, and is ignored" +
                          boolean_schema_hint(v));
        }
        return;
      case kBoolean:
        if (!v.IsBool()) add(v, kNotASchema, k + " is " + described(v) + ", not true or false, and is ignored");
        return;
      case kPattern:
        if (!v.IsString())
          add(v, kInvalidPattern, k + " is " + described(v) + ", not a string, and is ignored");
        else if (!pattern_compiles_safely(v.GetString(), v.GetStringLength()))
          add(v, kInvalidPattern,
              k + " " + quoted(v) + " is not a regular expression the validator can compile and is ignored");
        return;
      case kNumber:
        if (!v.IsNumber()) add(v, kNotASchema, k + " is " + described(v) + ", not a number, and is ignored");
        return;
      case kExclusive:
        if (draft_ != kDraft04) {
          if (v.IsBool())
            add(v, kNotASchema,
                k + " is " + described(v) + ", its form in draft 04; " + in_force +
                    " reads only a number, so it is ignored");
          else if (!v.IsNumber())
            add(v, kNotASchema, k + " is " + described(v) + ", not a number, and is ignored");
        } else if (v.IsNumber() && (lacks(v, name), true))
          add(v, kUnknownKeyword,
              k + " is " + described(v) +
                  ", its form in draft 06 and later; draft 04 reads only true or false, "
                  "so it is ignored");
        else if (!v.IsBool())
          add(v, kNotASchema, k + " is " + described(v) + ", not true or false, and is ignored");
        return;
      case kMultipleOf:
        if (!(v.IsNumber() && v.GetDouble() > 0.0))
          add(v, kNotASchema, k + " is " + described(v) + ", not a number above 0, and is ignored");
        return;
      case kRef:
        return unusable_reference(object, v);
    }
  }

  void type(const Value& v) {
    static const char* const kTypes[] = {"null", "boolean", "object", "array", "string", "integer", "number"};
    struct Name {
      static bool known(const Value& t) {
        if (!t.IsString()) return false;
        for (const char* name : kTypes)
          if (named(t, name)) return true;
        return false;
      }
    };
    if (v.IsString()) {
      if (!Name::known(v))
        add(v, kNotASchema, "\"type\" names " + quoted(v) + ", which is not a JSON type, so no value matches it");
    } else if (v.IsArray()) {
      if (v.Empty()) add(v, kNotASchema, "\"type\" lists no type, so no value matches it");
      for (SizeType i = 0; i < v.Size(); ++i)
        if (!Name::known(v[i]))
          add(v[i], kNotASchema,
              "element " + std::to_string(i) + " of \"type\" is " + (v[i].IsString() ? quoted(v[i]) : described(v[i])) +
                  ", not a JSON type, and matches no value");
    } else {
      add(v, kNotASchema,
          "\"type\" is " + described(v) + ", neither a type name nor an array of them, so no value matches it");
    }
  }

  // "properties", "definitions" and "patternProperties": a map from names to
  // schemas.
  void map(const Value& keyword, const Value& v, bool patterns) {
    const std::string k = quoted(keyword);
    if (!v.IsObject()) {
      add(v, kNotASchema, k + " is " + described(v) + ", not an object, and is ignored");
      return;
    }
    const bool definitions = named(keyword, "definitions") || named(keyword, "$defs");
    const std::vector<char> first = fixes::first_occurrences(v);
    size_t i = 0;
    for (Value::ConstMemberIterator m = v.MemberBegin(); m != v.MemberEnd(); ++m, ++i) {
      const std::string name = quoted(m->name);
      if (!first[i]) {
        add(m->value, kUnknownKeyword, k + " names " + name + " again; the later one is ignored");
        continue;
      }
      if (patterns && !pattern_compiles_safely(m->name.GetString(), m->name.GetStringLength()))
        add(m->value, kInvalidPattern,
            k + " name " + name + " is not a regular expression the validator can compile; its schema never applies");
      position(m->value, (definitions ? "definition " : "member ") + name + " of " + k + " is " + described(m->value) +
                             ", not a schema object, and " +
                             (definitions ? "a reference to it counts as the empty schema {}" : "accepts every value") +
                             boolean_schema_hint(m->value));
    }
  }

  void dependencies(const Value& keyword, const Value& v) {
    const std::string k = quoted(keyword);
    if (!v.IsObject()) {
      add(v, kNotASchema, k + " is " + described(v) + ", not an object, and is ignored");
      return;
    }
    const std::vector<char> first = fixes::first_occurrences(v);
    size_t i = 0;
    for (Value::ConstMemberIterator m = v.MemberBegin(); m != v.MemberEnd(); ++m, ++i) {
      const std::string name = quoted(m->name);
      const Value& d = m->value;
      if (!first[i]) {
        add(d, kUnknownKeyword, k + " names " + name + " again; the later one is ignored");
      } else if (d.IsArray()) {
        for (SizeType j = 0; j < d.Size(); ++j)
          if (!d[j].IsString())
            add(d[j], kNotASchema,
                "element " + std::to_string(j) + " of dependency " + name + " is " + described(d[j]) +
                    ", not a property name, and is ignored");
      } else {
        position(d, "dependency " + name + " is " + described(d) +
                        ", neither an array of property names nor a schema object, and is ignored");
      }
    }
  }

  // A "$ref" that the compiler does not take for a local reference: the rest
  // of its object is an ordinary schema.
  void unusable_reference(const Value& object, const Value& v) {
    const char* rest = " and is ignored; the rest of this schema object applies";
    if (!v.IsString()) {
      add(v, kNotASchema, "\"$ref\" is " + described(v) + ", not a reference," + rest);
      return;
    }
    if (references_.by_base(object)) {
      switch (references_.why(object)) {
        case LocalReferences::kOtherDocument: {
          const std::string uri = references_.resolved(object, v);
          add(v, kRemoteReference,
              "\"$ref\" " + quoted(v) + " refers to " + quoted(uri.c_str(), uri.size()) +
                  ", which is neither this document nor a schema with that \"$id\" in it and is never fetched," +
                  rest);
          return;
        }
        case LocalReferences::kNoName:
          add(v, kRemoteReference, "\"$ref\" " + quoted(v) + " names no schema with that \"$id\" in this document" + rest);
          return;
        default:
          add(v, kRemoteReference, "\"$ref\" " + quoted(v) + " is not a JSON Pointer fragment" + rest);
          return;
      }
    }
    if (v.GetStringLength() == 0)
      add(v, kRemoteReference, std::string("\"$ref\" is empty") + rest);
    else if (v.GetString()[0] != '#')
      add(v, kRemoteReference, "\"$ref\" " + quoted(v) + " refers to another document, which is never fetched," + rest);
    else
      add(v, kRemoteReference, "\"$ref\" " + quoted(v) + " is not a JSON Pointer fragment" + rest);
  }

  const Value& root_;
  const Draft draft_;
  Tree tree_;
  LocalReferences references_;
  std::vector<std::pair<size_t, std::string> > lacking_;
  std::vector<const Value*> pending_;
  std::unordered_set<const Value*> walked_;
  std::unordered_map<const Value*, bool> loops_;
  std::unordered_map<const Value*, const Value*> resolved_;
  std::unordered_map<const Value*, Links> links_;
  std::vector<Slot> slots_;
  std::vector<Found> found_;
};

}  // namespace

std::vector<SchemaNotice> schema_notices(const rapidjson::Value& schema) { return Walk(schema).run(); }

}  // namespace tarnwick
