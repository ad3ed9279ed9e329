/*
 * Maps keywords to vocabulary bits and works out which bits a custom meta-schema turns on. A set
 * of vocabularies is an unsigned mask, so a keyword is in force when its bit from vocabulary_of()
 * is in the mask that meta_schema_rules() fills. That function follows the root's "$schema" to a
 * registered document, takes the draft from that document's own "$schema", then joins the bits of
 * the URIs in its "$vocabulary".
 */
#include "vocabularies.h"

#include <unordered_map>

#include "compiler.h"

namespace tarnwick {
namespace program {

unsigned vocabulary_of(const char* name, size_t length) {
  static const std::unordered_map<std::string, unsigned> vocabulary = {
      {"allOf", kApplicatorVocabulary}, {"anyOf", kApplicatorVocabulary}, {"oneOf", kApplicatorVocabulary},
      {"not", kApplicatorVocabulary}, {"if", kApplicatorVocabulary}, {"then", kApplicatorVocabulary},
      {"else", kApplicatorVocabulary}, {"dependentSchemas", kApplicatorVocabulary},
      {"prefixItems", kApplicatorVocabulary}, {"items", kApplicatorVocabulary},
      {"additionalItems", kApplicatorVocabulary}, {"contains", kApplicatorVocabulary},
      {"properties", kApplicatorVocabulary}, {"patternProperties", kApplicatorVocabulary},
      {"additionalProperties", kApplicatorVocabulary}, {"propertyNames", kApplicatorVocabulary},
      {"unevaluatedItems", kUnevaluatedVocabulary}, {"unevaluatedProperties", kUnevaluatedVocabulary},
      {"type", kValidationVocabulary}, {"enum", kValidationVocabulary}, {"const", kValidationVocabulary},
      {"multipleOf", kValidationVocabulary}, {"maximum", kValidationVocabulary},
      {"exclusiveMaximum", kValidationVocabulary}, {"minimum", kValidationVocabulary},
      {"exclusiveMinimum", kValidationVocabulary}, {"maxLength", kValidationVocabulary},
      {"minLength", kValidationVocabulary}, {"pattern", kValidationVocabulary}, {"maxItems", kValidationVocabulary},
      {"minItems", kValidationVocabulary}, {"uniqueItems", kValidationVocabulary},
      {"maxContains", kValidationVocabulary}, {"minContains", kValidationVocabulary},
      {"maxProperties", kValidationVocabulary}, {"minProperties", kValidationVocabulary},
      {"required", kValidationVocabulary}, {"dependentRequired", kValidationVocabulary},
      {"format", kFormatVocabulary}, {"contentEncoding", kContentVocabulary},
      {"contentMediaType", kContentVocabulary}, {"contentSchema", kContentVocabulary}};
  // Names missing from the table, such as "$ref" or "title", fall to core, so this never returns
  // the meta-data bit. The explicit length means the name needs no terminating null.
  std::unordered_map<std::string, unsigned>::const_iterator v = vocabulary.find(std::string(name, length));
  return v == vocabulary.end() ? static_cast<unsigned>(kCoreVocabulary) : v->second;
}

std::string vocabulary_names(unsigned vocabularies) {
  // The order must follow the bits of Vocabulary, since bit n is shown as names[n]: a mask of 5 (1
  // + 4) gives "core, validation". A new vocabulary needs an entry here and a higher loop bound.
  static const char* const names[] = {"core", "applicator", "validation", "unevaluated", "format", "meta-data",
                                      "content"};
  std::string out;
  for (unsigned bit = 0; bit < 7; ++bit)
    if (vocabularies & (1u << bit)) out += (out.empty() ? "" : ", ") + std::string(names[bit]);
  return out;
}

namespace {

// The vocabulary a "$vocabulary" URI names (format-annotation and
// format-assertion are both "format"), or 0.
unsigned vocabulary_named(const std::string& uri) {
  const size_t slash = uri.rfind('/');
  const std::string name = slash == std::string::npos ? uri : uri.substr(slash + 1);
  // The prefix "20" covers both 2019-09 and 2020-12. A URI from elsewhere gives 0 even when its
  // last segment is a known name, and so adds nothing to the mask.
  if (uri.find("json-schema.org/draft/20") == std::string::npos) return 0;
  if (name == "core") return kCoreVocabulary;
  if (name == "applicator") return kApplicatorVocabulary;
  if (name == "validation") return kValidationVocabulary;
  if (name == "unevaluated") return kUnevaluatedVocabulary;
  if (name == "format" || name == "format-annotation" || name == "format-assertion") return kFormatVocabulary;
  if (name == "meta-data") return kMetaDataVocabulary;
  if (name == "content") return kContentVocabulary;
  return 0;
}

}  // namespace

bool meta_schema_rules(const rapidjson::Value& root, const Registry& registry, Draft* draft, unsigned* vocabularies,
                       std::string* meta_uri) {
  // The object test comes first because FindMember() may be called on objects only.
  if (!root.IsObject() || declared_draft(root) != kDraftOfRoot) return false;
  rapidjson::Value::ConstMemberIterator declared = root.FindMember("$schema");
  if (declared == root.MemberEnd() || !declared->value.IsString()) return false;
  std::string uri(declared->value.GetString(), declared->value.GetStringLength());
  // Registered URIs carry no fragment, so an empty one must go before the comparison below, which
  // is exact.
  if (!uri.empty() && uri.back() == '#') uri.pop_back();
  const RegisteredDocument* meta = nullptr;
  for (const RegisteredDocument& d : registry.documents())
    if (d.uri == uri) {
      // The first match wins: of two documents under one URI, the one added earlier is used.
      meta = &d;
      break;
    }
  if (!meta || !meta->root->IsObject()) return false;
  const Draft rules = declared_draft(*meta->root);
  // Up to here the outputs are untouched, so a false return leaves the caller's draft and
  // vocabularies as they were.
  if (rules != kDraft2019 && rules != kDraft2020) return false;
  *draft = rules;
  *vocabularies = kAllVocabularies;
  rapidjson::Value::ConstMemberIterator listed = meta->root->FindMember("$vocabulary");
  if (listed != meta->root->MemberEnd() && listed->value.IsObject()) {
    *vocabularies = kCoreVocabulary | kMetaDataVocabulary;  // they judge nothing
    // Only the names are read, so a vocabulary listed with false is turned on like one with true.
    // Listing applicator and validation gives 1 + 32 + 2 + 4 = 39; an empty object leaves 33.
    for (rapidjson::Value::ConstMemberIterator v = listed->value.MemberBegin(); v != listed->value.MemberEnd(); ++v)
      *vocabularies |= vocabulary_named(std::string(v->name.GetString(), v->name.GetStringLength()));
  }
  if (meta_uri) *meta_uri = uri;
  return true;
}

}  // namespace program
}  // namespace tarnwick
