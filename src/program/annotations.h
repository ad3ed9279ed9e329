// Names in a schema object that a validator is meant to pass by: the
// annotation keywords of the drafts, vendor extensions ("x-..."), and the
// hints that editors read (VS Code, IntelliJ, ajv-errors), and OpenAPI's
// documentation and serialization members. None of them
// constrains a value in any draft, so the notices list them as annotations,
// apart from what changes verdicts.
#ifndef TARNWICK_PROGRAM_ANNOTATIONS_H
#define TARNWICK_PROGRAM_ANNOTATIONS_H

#include <cstddef>

namespace tarnwick {
namespace program {

enum AnnotationKind {
  kNoAnnotation,
  kAnnotationKeyword,  // "title", "description", "default", "contentSchema", ...
  kVendorExtension,    // "x-" and anything after it
  kEditorHint,         // "markdownDescription", "errorMessage", "defaultSnippets", ...
  kOpenApiAnnotation   // "example", "externalDocs", "xml": documentation and serialization only
};

AnnotationKind annotation_kind(const char* name, size_t length);

struct KeywordSite;
// The notice of an annotation (kind "annotation"), wherever it stands:
// repeated, beside a "$ref", or a keyword of another draft.
void notice_annotation(const KeywordSite& site, AnnotationKind kind);

}  // namespace program
}  // namespace tarnwick

#endif  // TARNWICK_PROGRAM_ANNOTATIONS_H
