// The notices recorder: the compiler hands it every schema object it reads,
// every chain of local references it follows and every slot a reference
// fills; the loop cutter hands it what it cut. The notices are put in
// document order at the end; notices of one place keep the order they were
// found in.
#include "notices.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "annotations.h"
#include "compiler.h"
#include "keywords.h"

namespace tarnwick {
namespace program {

typedef rapidjson::Value Value;

const char* const kUnknownKeyword = "unknown keyword";
const char* const kRemoteReference = "remote reference";
const char* const kInvalidPattern = "invalid pattern";
const char* const kNotASchema = "not a schema";
const char* const kOtherDraft = "other draft";
const char* const kUnknownFormat = "unknown format";
const char* const kFormatNotAsserted = "format not asserted";
const char* const kAnnotationNotice = "annotation";

// R strings hold no NUL.
std::string quoted(const char* s, size_t length) {
  const void* nul = std::memchr(s, '\0', length);
  if (nul) length = static_cast<size_t>(static_cast<const char*>(nul) - s);
  return "\"" + std::string(s, length) + "\"";
}

std::string quoted(const Value& string) { return quoted(string.GetString(), string.GetStringLength()); }

std::string described(const Value& v) {
  switch (v.GetType()) {
    case rapidjson::kNullType: return "null";
    case rapidjson::kFalseType: return "false";
    case rapidjson::kTrueType: return "true";
    case rapidjson::kObjectType: return "an object";
    case rapidjson::kArrayType: return "an array";
    case rapidjson::kStringType: return "a string";
    default: {
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      v.Accept(writer);
      return std::string("the number ") + buffer.GetString();
    }
  }
}

std::string draft_words(int draft) {
  switch (draft) {
    case 3: return "draft 03";
    case 6: return "draft 06";
    case 7: return "draft 07";
    case 2019: return "draft 2019-09";
    case 2020: return "draft 2020-12";
    default: return "draft 04";
  }
}

const char* draft_name(Draft draft) {
  switch (draft) {
    case kDraft06: return "draft-06";
    case kDraft07: return "draft-07";
    case kDraft2019: return "draft-2019-09";
    case kDraft2020: return "draft-2020-12";
    default: return "draft-04";
  }
}

namespace {

// The rank of the first member called `name` in `object`.
uint32_t member_rank(const Value& object, const char* name) {
  Value::ConstMemberIterator m = object.FindMember(name);
  return static_cast<uint32_t>(m - object.MemberBegin());
}

// How a "$schema" that names no implemented draft is named: the meta-schema
// of a draft (json-schema.org/draft-NN/schema, json-schema.org/draft/YYYY-MM/schema)
// by its draft, any other URI as it is. Null for draft 04 and its hyper-schema.
std::string other_draft(const Value& uri) {
  std::string s(uri.GetString(), uri.GetStringLength());
  for (const char* scheme : {"https://", "http://"})
    if (s.compare(0, std::strlen(scheme), scheme) == 0) s.erase(0, std::strlen(scheme));
  if (!s.empty() && s[s.size() - 1] == '#') s.erase(s.size() - 1);
  if (s.compare(0, 25, "json-schema.org/draft-04/") == 0) return std::string();
  const std::string site = "json-schema.org/";
  if (s.compare(0, site.size(), site) == 0) {
    const std::string path = s.substr(site.size());
    const size_t end = path.find('/');
    const std::string first = path.substr(0, end);
    const std::string rest = end == std::string::npos ? std::string() : path.substr(end + 1);
    if (first.compare(0, 6, "draft-") == 0 && rest == "schema") return "draft " + first.substr(6);
    if (first == "draft" && rest.size() > 7 && rest.compare(rest.size() - 7, 7, "/schema") == 0)
      return "draft " + rest.substr(0, rest.size() - 7);
    if (path == "schema") return "the latest draft";
  }
  return quoted(uri);
}

}  // namespace

NoticeRecorder::NoticeRecorder(const Value& document, Compiler& compiler)
    : document_(document), compiler_(compiler) {}

Draft NoticeRecorder::draft() const { return compiler_.draft(); }
FormatMode NoticeRecorder::format_mode() const { return compiler_.format_mode(); }
bool NoticeRecorder::asserts_formats() const { return compiler_.asserts_formats(); }

void NoticeRecorder::add(Path at, uint32_t rank, const char* kind, std::string detail) {
  found_.push_back(Found{std::move(at), rank, kind, std::move(detail)});
}

void NoticeRecorder::lacks(const Path& at, uint32_t rank, const Value& name) {
  lacking_.push_back(std::make_pair(order_of(Found{at, rank, nullptr, std::string()}), quoted(name)));
}

void NoticeRecorder::root() {
  if (!document_.IsObject()) {
    add(Path(), kNoIndex, kNotASchema,
        "the schema is " + described(document_) + ", not a schema object, and accepts every value" +
            (document_.IsBool() ? " (true and false are schemas only in draft 06 and later)" : ""));
    return;
  }
  Value::ConstMemberIterator declared = document_.FindMember("$schema");
  if (declared != document_.MemberEnd() && compiler_.vocabularies_left_out())
    add(append(Path(), "$schema", 7), static_cast<uint32_t>(declared - document_.MemberBegin()), kOtherDraft,
        "\"$schema\" names a meta-schema whose \"$vocabulary\" leaves out " +
            vocabulary_names(compiler_.vocabularies_left_out()) + ": the keywords of those vocabularies are ignored");
  if (declared == document_.MemberEnd() || draft() != kDraft04 || compiler_.draft_requested()) return;
  const Path at = append(Path(), "$schema", 7);
  const uint32_t rank = static_cast<uint32_t>(declared - document_.MemberBegin());
  const Value& uri = declared->value;
  if (!uri.IsString()) {
    add(at, rank, kOtherDraft, "\"$schema\" is " + described(uri) + ", not the URI of a draft; draft-04 rules apply");
  } else {
    const std::string name = other_draft(uri);
    if (name.empty()) return;
    add(at, rank, kOtherDraft, "\"$schema\" names " + name + ", which the validator does not implement; draft-04 rules apply");
  }
  other_draft_ = found_.size() - 1;
}

bool NoticeRecorder::schema_object(const Value& object, const Path& path, bool reference) {
  if (!judged_.insert(&object).second) return false;
  // Names seen before: looked up among the members before for a small
  // object, kept in a set (views of the document's own names) for a large one.
  const bool small = object.MemberCount() <= 16;
  std::unordered_set<std::string_view> seen;
  auto again = [&](Value::ConstMemberIterator m) {
    const std::string_view name(m->name.GetString(), m->name.GetStringLength());
    if (!small) return !seen.insert(name).second;
    for (Value::ConstMemberIterator before = object.MemberBegin(); before != m; ++before)
      if (std::string_view(before->name.GetString(), before->name.GetStringLength()) == name) return true;
    return false;
  };
  uint32_t rank = 0;
  for (Value::ConstMemberIterator m = object.MemberBegin(); m != object.MemberEnd(); ++m, ++rank) {
    const Keyword* row = keyword_of_draft(m->name.GetString(), m->name.GetStringLength(), draft());
    const Notes notes = row ? row->notes : kBesideRef;  // an unknown name is noticed beside a "$ref" too
    const KeywordSite site{*this, object, path, m->name, m->value, rank};
    // Annotations are quiet rows of the table or names it does not know.
    const AnnotationKind annotation =
        row && notes != kQuiet ? kNoAnnotation : annotation_kind(m->name.GetString(), m->name.GetStringLength());
    if (annotation != kNoAnnotation) {
      // Wherever it stands (repeated, beside a "$ref") an annotation changes no verdict.
      notice_annotation(site, annotation);
    } else if (again(m)) {
      if (notes != kQuiet)
        site.add(kUnknownKeyword, quoted(m->name) + " appears again in this schema object and is ignored; the first one counts");
    } else if (reference && notes == kReferenceRow) {
      // The reference itself: its chain is noticed by chain().
    } else if (!reference || notes == kBesideRef || draft() >= kDraft2019) {
      // From draft 2019-09 on a reference stands for its object only beside
      // keywords that judge nothing (Compiler::stands_for_target), so each of
      // them has its own rule.
      if (!row)
        notice_unknown(site);
      else if (row->notice)
        row->notice(site);
    } else if (notes == kChecked) {
      site.add(kUnknownKeyword, quoted(m->name) + " beside a local \"$ref\" is ignored: in " + draft_words(draft()) +
                                    " a reference replaces its whole schema object");
    }
  }
  return true;
}

// A chain that loops is judged at its first link only: the links after it
// are reached, if at all, as schemas of their own.
void NoticeRecorder::chain(const std::vector<Link>& links, ChainEnd end, const Value* target) {
  for (size_t i = 0; i < links.size(); ++i) {
    const Link& link = links[i];
    // A reference beside other keywords is one of its object's keywords:
    // the object is judged as a schema of its own.
    if (link.whole && !schema_object(*link.object, link.path, true)) return;
    const Value& ref = link.object->FindMember("$ref")->value;
    const Path at = append(link.path, "$ref", 4);
    const uint32_t rank = member_rank(*link.object, "$ref");
    if (end == kChainLoop) {
      add(at, rank, kRemoteReference,
          "\"$ref\" " + quoted(ref) +
              " leads only through references that go round in a loop and counts as the empty schema {}");
      return;
    }
    if (i + 1 < links.size()) continue;
    if (end == kChainMissing)
      add(at, rank, kRemoteReference,
          "\"$ref\" " + quoted(ref) + " names nothing in this schema and counts as the empty schema {}");
    else if (end == kChainNotSchema)
      add(at, rank, kRemoteReference,
          "\"$ref\" " + quoted(ref) + " names " + described(*target) +
              ", not a schema object, and counts as the empty schema {}");
  }
}

void NoticeRecorder::reference_slot(NodeId node, uint32_t slot, const Value& position, const Path& path,
                                    const char* keyword) {
  reference_slots_[(static_cast<uint64_t>(node) << 32) | slot] =
      Located{append(path, keyword, std::strlen(keyword)), member_rank(position, keyword),
              &position.FindMember(keyword)->value, keyword};
}

void NoticeRecorder::position(const Value& v, const Path& at, uint32_t rank, const std::string& otherwise) {
  if (v.IsObject()) {
    if (judged_.count(&v)) return;
    if (!putting_off_)
      compiler_.schema_at(v, at);
    else if (!compiler_.reached(v))  // a schema the compiler has reached is judged once its body is compiled
      put_off_.push_back(PutOff{&v, at});
  } else if (!(v.IsBool() && draft() != kDraft04)) {
    add(at, rank, kNotASchema, otherwise);
  }
}

void NoticeRecorder::compile_put_off() {
  putting_off_ = false;
  // Compiling one may put none off: the list does not grow while it is read.
  for (const PutOff& p : put_off_)
    if (!judged_.count(p.value)) compiler_.schema_at(*p.value, p.path);
  compiler_.drain();
  put_off_.clear();
}

bool NoticeRecorder::local(const Value& object) const { return compiler_.follows(object); }

bool NoticeRecorder::names_nothing(const Value& object, const Value& ref) const {
  Compiler::Place target;
  if (!compiler_.identifiers() || !compiler_.reference_place(object, ref, 0, &target)) return false;
  return !value_at(target.doc == 0 ? document_ : *compiler_.root_of(target.doc), target.path);
}

// A reference into a registered document is usable.
bool NoticeRecorder::unusable_by_base(const Value& object, const Value& ref, Unresolved* why) const {
  const Identifiers* identifiers = compiler_.identifiers();
  Path unused;
  Compiler::Place place;
  return identifiers && identifiers->target(&object, ref, &unused, why) == 0 &&
         !compiler_.reference_place(object, ref, 0, &place);
}

void NoticeRecorder::cuts(const std::vector<std::pair<NodeId, uint32_t> >& cut) {
  for (const std::pair<NodeId, uint32_t>& c : cut) {
    const std::unordered_map<uint64_t, Located>::const_iterator at =
        reference_slots_.find((static_cast<uint64_t>(c.first) << 32) | c.second);
    if (at == reference_slots_.end()) continue;
    add(at->second.path, at->second.rank, kRemoteReference,
        "\"" + std::string(at->second.keyword) + "\" " + quoted(*at->second.ref) +
            " leads back to an enclosing schema through \"allOf\", \"anyOf\", \"oneOf\", \"not\"" +
            (draft() >= kDraft2019 ? ", \"dependentSchemas\", \"if\"/\"then\"/\"else\" or \"$ref\""
             : draft() == kDraft07 ? ", \"dependencies\" or \"if\"/\"then\"/\"else\"" : " or \"dependencies\"") +
            " without going into the document, and counts as the empty schema {}");
  }
}

namespace {

bool same_parent(const Path& a, const Path& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i].index != b[i].index || a[i].name != b[i].name) return false;
  return true;
}

}  // namespace

// The ranks of the members and elements that lead to a place: document
// order is their order. The members of one schema object are noticed one
// after another, so the ranks of the path to their object are taken from
// `last`, the notice before, when it named a member of the same object.
std::vector<uint32_t> NoticeRecorder::order_of(const Found& f, Prefix* last) const {
  const bool ranked = !f.path.empty() && f.rank != kNoIndex;
  std::vector<uint32_t> order;
  if (ranked && last && last->path && same_parent(*last->path, f.path)) {
    order.reserve(f.path.size());
    order = last->order;
    order.push_back(f.rank);
    return order;
  }
  order.reserve(f.path.size());
  const Value* v = &document_;
  for (size_t i = 0; i + (ranked ? 1 : 0) < f.path.size(); ++i) {
    const Token& t = f.path[i];
    if (v->IsObject()) {
      Value::ConstMemberIterator m = v->FindMember(
          Value(rapidjson::StringRef(t.name.data(), static_cast<rapidjson::SizeType>(t.name.size()))));
      order.push_back(static_cast<uint32_t>(m - v->MemberBegin()));
      v = &m->value;
    } else {
      order.push_back(t.index);
      v = &(*v)[t.index];
    }
  }
  if (ranked) {
    if (last) {
      last->path = &f.path;
      last->order = order;
    }
    order.push_back(f.rank);
  }
  return order;
}

std::string NoticeRecorder::lacking_keywords() {
  std::sort(lacking_.begin(), lacking_.end());
  std::vector<std::string> names;
  for (const std::pair<std::vector<uint32_t>, std::string>& l : lacking_)
    if (std::find(names.begin(), names.end(), l.second) == names.end()) names.push_back(l.second);
  if (names.empty()) return ", and no keyword of this schema is one that draft 04 lacks";
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + names[i];
  return ", so these keywords of the schema are ignored: " + list;
}

std::vector<Notice> NoticeRecorder::finish() {
  if (other_draft_ != SIZE_MAX) found_[other_draft_].detail += lacking_keywords();
  std::vector<std::pair<std::vector<uint32_t>, size_t> > order;
  order.reserve(found_.size());
  Prefix last;
  for (size_t i = 0; i < found_.size(); ++i) order.push_back(std::make_pair(order_of(found_[i], &last), i));
  // Ties keep the order found: the index breaks them.
  std::sort(order.begin(), order.end());
  std::vector<Notice> notices;
  notices.reserve(found_.size());
  for (const std::pair<std::vector<uint32_t>, size_t>& o : order) {
    Found& f = found_[o.second];
    notices.push_back(Notice{f.kind, fragment_of(f.path), std::move(f.detail)});
  }
  return notices;
}

std::unique_ptr<Program> compile_with_notices(const Value& document, std::vector<Notice>* notices,
                                              const Program* lender, Draft requested, const Registry* registry,
                                              FormatMode formats) {
  std::unique_ptr<Program> program(new Program);
  Compiler compiler(document, *program, requested, registry, formats);
  compiler.borrow_patterns(lender);
  NoticeRecorder recorder(document, compiler);
  compiler.record_notices(&recorder);
  recorder.root();
  // First the program as compile_program() makes it, then the schemas only
  // the notices judge ("definitions" that no reference reaches, sub-schemas
  // the keywords skip). No slot of the program leads to those, so the loops
  // cut from its root are the program's own, and dropping them leaves the
  // program whole.
  recorder.put_off_positions();
  compiler.compile();
  const size_t own_nodes = program->nodes.size();
  const bool any_dependency_stop = program->any_dependency_stop;
  recorder.compile_put_off();
  std::vector<std::pair<NodeId, uint32_t> > cut;
  cut_reference_loops(*program, &cut);
  recorder.cuts(cut);
  program->nodes.resize(own_nodes);
  program->any_dependency_stop = any_dependency_stop;
  compiler.index_names();
  note_tagged_unions(*program);
  *notices = recorder.finish();
  return program;
}

std::vector<Notice> schema_notices(const Value& document, Draft* draft, const Program* compiled, Draft requested,
                                   const Registry* registry, FormatMode formats) {
  std::vector<Notice> notices;
  const std::unique_ptr<Program> program =
      compile_with_notices(document, &notices, compiled, requested, registry, formats);
  if (draft) *draft = program->draft;
  return notices;
}

}  // namespace program
}  // namespace tarnwick
