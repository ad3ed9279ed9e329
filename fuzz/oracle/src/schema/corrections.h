// Corrections to rapidjson 1.1.0's schema code (rapidjson/schema.h), made as
// explicit specializations of the library's members for the package's own
// schema document type, tarnwick::SchemaDocument, so that nothing changes for
// any other user of the library. Each specialization is the library's member
// with the faults named in its comment mended; the rest is kept line for line,
// so that every schema that needs none of these fixes compiles to the same
// schemas and gives the same verdicts and messages as with the plain library.
//
// Included by engine.h right after <rapidjson/schema.h>, before anything uses
// the package's types: a specialization must be seen before the first use.
// The rooms below must come in this order, which is kept here alone:
//   patterns.h         the regex holder, a specialization of a library type,
//                      before any schema template can name that type;
//   budgets.h          the allocator and the package's schema types;
//   values.h           canonical forms (the hasher's specialization), enum,
//                      code points, the name table, number comparison;
//   specializations.h  every specialized member declared, before any
//                      definition below can instantiate the library's own;
//   drafts.h           the draft in force and the block of draft-06/07
//                      keywords after a compiled schema, with its helpers;
//   events.h           the validator's event handlers, which call only
//                      members declared above, and the early stops that
//                      compiler.h records;
//   identifiers.h, references.h, compiler.h, keywords.h, number_keywords.h,
//   draft_keywords.h, document.h, validator.h
//                      the definitions, each after what it uses.
#ifndef TARNWICK_SCHEMA_CORRECTIONS_H
#define TARNWICK_SCHEMA_CORRECTIONS_H

#include <rapidjson/document.h>
#include <rapidjson/schema.h>

#include "../numbers.h"

#include "patterns.h"
#include "budgets.h"
#include "values.h"
#include "specializations.h"
#include "drafts.h"
#include "events.h"
#include "identifiers.h"
#include "references.h"
#include "compiler.h"
#include "keywords.h"
#include "number_keywords.h"
#include "draft_keywords.h"
#include "document.h"
#include "validator.h"

#endif  // TARNWICK_SCHEMA_CORRECTIONS_H
