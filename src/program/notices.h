// What the validator will ignore in a schema, recorded by the compiler while
// it compiles (notices.cpp): keywords it does not read, references it does
// not follow or cuts, patterns it cannot use, places that should hold a
// schema or a keyword value of some type but hold something else; and the
// annotations it passes by, which change no verdict (annotations.cpp). Asked for
// notices, the compiler also compiles the schemas only a reference can reach
// ("definitions") and the sub-schemas it would otherwise skip, so that every
// schema position is judged once. Each keyword's rule is a column of the
// keyword table (keyword_notices.cpp).
#ifndef TARNWICK_PROGRAM_NOTICES_H
#define TARNWICK_PROGRAM_NOTICES_H

#include <string>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "../json/rapidjson.h"
#include "program.h"
#include "references.h"
#include "registry.h"

namespace tarnwick {
namespace program {

class Compiler;

struct Notice {
  std::string kind;     // "unknown keyword", "remote reference", "invalid pattern", "not a schema", "other draft",
                        // "annotation" (what changes no verdict)
  std::string pointer;  // URI fragment form: "#/properties/a/format"
  std::string detail;   // one sentence naming the keyword and what happens to it
};

// The notices of a whole schema document in document order, and the draft
// in force. `compiled`, a program of the same document, lends its patterns.
// `registry` as for compile_program().
std::vector<Notice> schema_notices(const rapidjson::Value& document, Draft* draft = nullptr,
                                   const Program* compiled = nullptr, Draft requested = kDraftOfRoot,
                                   const Registry* registry = nullptr, FormatMode formats = kFormatsIgnored);

// One compile for both: the program of the whole document, the same as
// compile_program(document, requested) makes, and its notices (`*notices`),
// the same as schema_notices(document, ..., requested) lists. The schemas
// that only the notices judge are compiled after the program is complete, so
// that they take none of its node numbers, and are dropped at the end.
// `lender` as for schema_notices().
std::unique_ptr<Program> compile_with_notices(const rapidjson::Value& document, std::vector<Notice>* notices,
                                              const Program* lender = nullptr, Draft requested = kDraftOfRoot,
                                              const Registry* registry = nullptr,
                                              FormatMode formats = kFormatsIgnored);

// "draft-04", "draft-06", "draft-07", "draft-2019-09", "draft-2020-12".
const char* draft_name(Draft draft);

// How a chain of local references ended (Compiler::resolve).
enum ChainEnd { kChainSchema, kChainLoop, kChainMissing, kChainNotSchema };

struct Link {
  const rapidjson::Value* object;  // a schema object with a local "$ref"
  Path path;
  bool whole;  // the reference stands for the whole object (false: a keyword beside others)
};

class NoticeRecorder {
 public:
  NoticeRecorder(const rapidjson::Value& document, Compiler& compiler);

  // A schema object the compiler reads, its members judged by their rows
  // (`reference`: it holds a local "$ref", which stands for the whole
  // object). False when it was judged before.
  bool schema_object(const rapidjson::Value& object, const Path& path, bool reference);
  // The links a local reference went through and where they ended.
  void chain(const std::vector<Link>& links, ChainEnd end, const rapidjson::Value* target);
  // A slot filled by a local reference, for the loop cutter's cuts.
  void reference_slot(NodeId node, uint32_t slot, const rapidjson::Value& position, const Path& path,
                      const char* keyword = "$ref");
  void pattern_ignored(const rapidjson::Value& pattern) { ignored_patterns_.insert(&pattern); }
  bool ignored(const rapidjson::Value& pattern) const { return ignored_patterns_.count(&pattern) != 0; }

  // The root's "$schema" (before compiling), the cut slots (after).
  void root();
  // While on, a schema position that the compiler has not reached is put
  // off (position()) rather than compiled; compile_put_off() turns it off
  // and compiles what was put off, in the order it was.
  void put_off_positions() { putting_off_ = true; }
  void compile_put_off();
  void cuts(const std::vector<std::pair<NodeId, uint32_t> >& cut);
  std::vector<Notice> finish();

  // For the keyword rules.
  void add(Path at, uint32_t rank, const char* kind, std::string detail);
  void lacks(const Path& at, uint32_t rank, const rapidjson::Value& name);
  // A place that must hold a schema: an object is compiled (once), true and
  // false are schemas from draft 06 on, anything else gets `otherwise`.
  void position(const rapidjson::Value& v, const Path& at, uint32_t rank, const std::string& otherwise);
  // Whether `v` is a schema where one must stand (position() notices nothing).
  bool takes_schema(const rapidjson::Value& v) const { return v.IsObject() || (v.IsBool() && draft() != kDraft04); }
  Draft draft() const;
  FormatMode format_mode() const;
  bool asserts_formats() const;
  const rapidjson::Value& document() const { return document_; }
  bool unusable_by_base(const rapidjson::Value& object, const rapidjson::Value& ref, Unresolved* why) const;
  // Whether the "$ref" of `object` is local.
  bool local(const rapidjson::Value& object) const;
  // Whether reference `ref` of `object` resolves in this document to a place
  // that holds nothing.
  bool names_nothing(const rapidjson::Value& object, const rapidjson::Value& ref) const;

 private:
  struct Found {
    Path path;
    uint32_t rank;  // of the last token among its parent's members, or kNoIndex
    const char* kind;
    std::string detail;
  };
  struct Located {
    Path path;
    uint32_t rank;
    const rapidjson::Value* ref;
    const char* keyword;
  };
  struct Prefix {
    const Path* path = nullptr;  // of the notice before
    std::vector<uint32_t> order;  // of its parent
  };
  std::vector<uint32_t> order_of(const Found& f, Prefix* last = nullptr) const;
  std::string lacking_keywords();

  const rapidjson::Value& document_;
  Compiler& compiler_;
  std::vector<Found> found_;
  std::vector<std::pair<std::vector<uint32_t>, std::string> > lacking_;
  size_t other_draft_ = SIZE_MAX;
  std::unordered_set<const rapidjson::Value*> judged_;
  std::unordered_set<const rapidjson::Value*> ignored_patterns_;
  std::unordered_map<uint64_t, Located> reference_slots_;
  struct PutOff {
    const rapidjson::Value* value;
    Path path;
  };
  bool putting_off_ = false;
  std::vector<PutOff> put_off_;
};

// The context of one keyword's rule: the member `name: value` of the schema
// object at `path`, at `rank` among its members.
struct KeywordSite {
  NoticeRecorder& notices;
  const rapidjson::Value& object;
  const Path& path;
  const rapidjson::Value& name;
  const rapidjson::Value& value;
  uint32_t rank;

  Path value_path() const { return append(path, name.GetString(), name.GetStringLength()); }
  void add(const char* kind, std::string detail) const { notices.add(value_path(), rank, kind, std::move(detail)); }
};

extern const char* const kUnknownKeyword;
extern const char* const kRemoteReference;
extern const char* const kInvalidPattern;
extern const char* const kNotASchema;
extern const char* const kOtherDraft;
extern const char* const kUnknownFormat;
extern const char* const kFormatNotAsserted;
extern const char* const kAnnotationNotice;

// Texts shared by the rules: a schema string quoted up to its first NUL,
// what a value is ("a string", "the number 3.5"), a draft in words.
std::string quoted(const rapidjson::Value& string);
std::string quoted(const char* s, size_t length);
std::string described(const rapidjson::Value& v);
std::string draft_words(int draft);

// The rule for a name the draft in force does not know (keyword_notices.cpp).
void notice_unknown(const KeywordSite& site);

}  // namespace program
}  // namespace tarnwick

#endif  // TARNWICK_PROGRAM_NOTICES_H
