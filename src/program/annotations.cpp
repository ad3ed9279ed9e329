#include "annotations.h"

#include <string>
#include <string_view>

#include "keywords.h"
#include "notices.h"

namespace tarnwick {
namespace program {

namespace {

// In every draft: those of the draft in force compile nothing, and those of
// other drafts ("contentSchema" under draft 07) would compile nothing there.
const std::string_view kAnnotationKeywords[] = {
    "title",    "description", "default",          "examples",        "$comment",      "deprecated",
    "readOnly", "writeOnly",   "contentMediaType", "contentEncoding", "contentSchema",
};

const std::string_view kEditorHints[] = {
    "markdownDescription", "markdownEnumDescriptions", "enumDescriptions", "errorMessage",
    "deprecationMessage",  "defaultSnippets",          "doNotSuggest",     "suggestSortText",
    "allowComments",       "allowTrailingCommas",
};

// "discriminator" and "nullable" are OpenAPI's too, but they decide what a
// document may hold there: they stay unknown keywords, which warn.
const std::string_view kOpenApiAnnotations[] = {"example", "externalDocs", "xml"};

template <size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
  for (const std::string_view& n : names)
    if (n == name) return true;
  return false;
}

}  // namespace

AnnotationKind annotation_kind(const char* name, size_t length) {
  const std::string_view n(name, length);
  if (n.size() >= 2 && n[0] == 'x' && n[1] == '-') return kVendorExtension;
  if (listed(kAnnotationKeywords, n)) return kAnnotationKeyword;
  if (listed(kEditorHints, n)) return kEditorHint;
  if (listed(kOpenApiAnnotations, n)) return kOpenApiAnnotation;
  return kNoAnnotation;
}

void notice_annotation(const KeywordSite& site, AnnotationKind kind) {
  const char* name = site.name.GetString();
  const size_t length = site.name.GetStringLength();
  const std::string key = quoted(site.name);
  if (kind == kVendorExtension) {
    site.add(kAnnotationNotice, key + " is a vendor extension, an annotation that changes no verdict");
  } else if (kind == kEditorHint) {
    site.add(kAnnotationNotice, key + " is an editor hint, an annotation that changes no verdict");
  } else if (kind == kOpenApiAnnotation) {
    site.add(kAnnotationNotice, key + " is an OpenAPI annotation and changes no verdict");
  } else if (keyword_of_draft(name, length, site.notices.draft())) {
    site.add(kAnnotationNotice, key + " is an annotation and changes no verdict");
  } else {
    // The keyword of later drafts that the "other draft" notice names.
    site.notices.lacks(site.value_path(), site.rank, site.name);
    site.add(kAnnotationNotice, key + " is an annotation of " + drafts_with(name, length) + " and changes no verdict");
  }
}

}  // namespace program
}  // namespace tarnwick
