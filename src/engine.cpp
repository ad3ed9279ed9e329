// The validation pipeline after the schema has been parsed: compile, stream
// the document through the evaluator, classify the outcome. This file is
// where the reader meets the evaluator for the package's one stream type.
#include "engine.h"
#include "read_document.h"
#include "verdict/details.h"

namespace tarnwick {

const char* SchemaTree::failure_reason() const {
  if (too_deep) return kNestingErrorText;
  return rapidjson::GetParseError_En(number_too_big ? rapidjson::kParseErrorNumberTooBig : GetParseError());
}

void parse_schema(DocumentStream& stream, SchemaTree& tree) { parse_schema_tree(stream, tree); }

std::unique_ptr<CompiledSchema> compile_schema(const rapidjson::Value& document) {
  return program::compile_program(document);
}

Validation::Validation(const CompiledSchema& schema, Poll* poll, const InputLimits& limits)
    : schema_(schema), evaluator_(schema), guard_(evaluator_, limits, poll), reader_(&reader_allocator_) {
  reader_allocator_.limits = limits;
}

void Validation::start(Poll* poll, size_t max_errors) {
  evaluator_.collect_errors(max_errors);
  evaluator_.reset();
  guard_.reset(poll);
}

void Validation::read(DocumentStream& document, bool comments) {
  if (comments)
    read_stream<kParseCommentsFlags>(document);
  else
    read_stream<kParseFlags>(document);
}

// The one classifier: a syntax error of the reader, a refusal of the guard
// in front of the evaluator, a valid document (unless the reader stopped at
// a NUL byte before the end of its input), or the evaluator's violation.
Outcome Validation::outcome(bool exhausted, size_t position) const {
  if (reader_.HasParseError() && reader_.GetParseErrorCode() != rapidjson::kParseErrorTermination)
    return Outcome::not_well_formed(rapidjson::GetParseError_En(reader_.GetParseErrorCode()), reader_.GetErrorOffset());
  if (guard_.exceeded()) return Outcome::not_well_formed(kNestingErrorText, reader_.GetErrorOffset());
  if (guard_.number_too_big())
    return Outcome::not_well_formed(rapidjson::GetParseError_En(rapidjson::kParseErrorNumberTooBig),
                                    reader_.GetErrorOffset());
  if (evaluator_.max_errors()) return collected_outcome(exhausted, position);
  if (evaluator_.valid()) {
    if (!exhausted)
      return Outcome::not_well_formed(rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentRootNotSingular),
                                      position);
    return Outcome();
  }
  evaluate::Violation violation = evaluator_.violation();
  return Outcome::invalid(violation.keyword, std::move(violation.schema_pointer),
                          std::move(violation.document_pointer), std::move(violation.detail));
}

// The all-errors mode, once the reader's own faults are ruled out: the
// errors recorded, the first of them in the outcome's own fields.
Outcome Validation::collected_outcome(bool exhausted, size_t position) const {
  std::vector<evaluate::Violation> errors = evaluator_.errors();
  // A check that stops without recording (one that does not report through
  // the evaluator's fail()) still ends as an error: the last one.
  if (!evaluator_.valid() && !evaluator_.errors_truncated()) errors.push_back(evaluator_.violation());
  if (errors.empty()) {
    if (!exhausted)
      return Outcome::not_well_formed(rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentRootNotSingular),
                                      position);
    return Outcome();
  }
  Outcome outcome = Outcome::invalid(errors[0].keyword, errors[0].schema_pointer, errors[0].document_pointer,
                                     errors[0].detail);
  std::vector<ErrorRow>& rows = outcome.detail->errors;
  rows.reserve(errors.size() + 1);
  for (const evaluate::Violation& e : errors)
    rows.push_back(ErrorRow{e.keyword, e.schema_pointer, e.document_pointer, e.detail});
  if (evaluator_.errors_truncated())
    rows.push_back(ErrorRow{nullptr, std::string(), evaluator_.truncated_at(),
                            too_many_errors_detail(evaluator_.max_errors())});
  return outcome;
}

Verdict Validation::verdict(const char* success_text) const { return verdict_of(outcome(), success_text); }

Verdict judge(SchemaTree& tree, const std::string& schema_source,
              const std::function<void(Validation&)>& read_document, const char* success_text, Poll* poll) {
  if (tree.HasParseError()) return schema_parse_failure(schema_source, tree);
  const std::unique_ptr<CompiledSchema> schema = compile_schema(tree.document);
  Validation validation(*schema, poll);
  read_document(validation);
  return validation.verdict(success_text);
}

Verdict schema_parse_failure(std::string schema_source, const SchemaTree& tree) {
  return Verdict{kNotWellFormed, build_schema_parse_error_msg(schema_source, tree.GetErrorOffset(), tree.failure_reason())};
}

}  // namespace tarnwick
