// The outcome of one document: its status code and message, written by the
// package's one writer of message texts (messages.cpp).
#ifndef TARNWICK_VERDICT_OUTCOME_H
#define TARNWICK_VERDICT_OUTCOME_H

#include <cstddef>
#include <string>

namespace tarnwick {

// Written in messages.cpp.
extern const char* const kNestingErrorText;
std::string build_reader_refusal_msg(size_t offset, const char* reason);
std::string compose_invalid_error_msg(const std::string& schema_pointer, const char* keyword,
                                      const std::string& document_pointer);

namespace verdict {

enum Code { kValid = 0, kSchemaFileNotOpened = 1, kNotWellFormed = 100, kInvalid = 200 };

struct Outcome {
  int code;
  std::string message;
};

// Why a parse stopped: a syntax error of the Reader, or a refusal of the
// guard in front of the handler.
enum ParseStop { kSyntaxError, kTooDeep, kNumberTooBig };

Outcome schema_not_well_formed(const std::string& schema_source, size_t offset, ParseStop stop,
                               const char* syntax_reason);
Outcome document_not_well_formed(size_t offset, ParseStop stop, const char* syntax_reason);
Outcome document_valid(const char* success_text);
Outcome document_invalid(const std::string& schema_pointer, const char* keyword, const std::string& document_pointer);

}  // namespace verdict
}  // namespace tarnwick

#endif  // TARNWICK_VERDICT_OUTCOME_H
