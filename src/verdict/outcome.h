// The outcome of one document and the package's one writer of message
// texts (messages.cpp). An outcome is kept small, since a batch may hold
// millions: its message is composed only when it is shown.
#ifndef TARNWICK_VERDICT_OUTCOME_H
#define TARNWICK_VERDICT_OUTCOME_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

enum StatusCode {
  kValid = 0,
  kSchemaFileNotOpened = 1,
  kNotWellFormed = 100,
  kInvalid = 200
};

// The code of an outcome that has no verdict: the input could not be read,
// or a work budget was spent (NA in R).
const int kNoVerdict = -1;

extern const char* const kJsonStringValid;
extern const char* const kJsonFileValid;
extern const char* const kNestingErrorText;

// One error of a document, as the all-errors mode reports it.
struct ErrorRow {
  const char* keyword;  // a static string; null for the last row of a document cut short
  std::string schema_pointer;
  std::string document_pointer;
  std::string detail;
};

struct Outcome {
  int code;
  // Code 100: why the reader stopped (a static text: the reader's own
  // message, or the refusal of the nesting limit or of a number too big).
  const char* reason;
  int64_t offset;  // -1 unless code 100
  // Code 200: the keyword (a static string; null when none).
  const char* keyword;

  // Code 200: both pointers in URI fragment form; without a verdict: why
  // (in `note`). Held apart, so that the outcome of a valid document, which
  // a batch of millions mostly holds, stays a few words.
  struct Detail {
    std::string schema_pointer;
    std::string document_pointer;
    std::string note;
    std::string text;  // code 200: the detail of the (first) error, for a person
    // The all-errors mode: every error, the first included, in the order
    // found; past the limit, a last row without keyword.
    std::vector<ErrorRow> errors;
  };
  std::unique_ptr<Detail> detail;

  Outcome() : code(kValid), reason(0), offset(-1), keyword(0) {}
  static Outcome without_verdict(std::string why);
  static Outcome not_well_formed(const char* reason, size_t offset);
  static Outcome invalid(const char* keyword, std::string schema_pointer, std::string document_pointer,
                         std::string text = std::string());

  const std::string& schema_pointer() const { return detail->schema_pointer; }
  const std::string& document_pointer() const { return detail->document_pointer; }
  // The detail of the first error (code 200), the reader's reason and
  // offset (code 100), the note of an outcome without verdict; empty for a
  // valid document.
  std::string detail_text() const;
};

// A status code with its message, as the four operations return it.
struct Verdict {
  int code;
  std::string message;
};

// The message of an outcome; `success_text` for a valid document.
std::string message_of(const Outcome& outcome, const char* success_text);
Verdict verdict_of(const Outcome& outcome, const char* success_text);

// The texts, one function each.
std::string build_schema_parse_error_msg(const std::string& schema_source, size_t offset, const char* reason);
std::string build_reader_refusal_msg(size_t offset, const char* reason);
// The violation message from its parts: both pointers already in URI
// fragment form, the keyword (none when null).
std::string compose_invalid_error_msg(const std::string& schema_pointer, const char* keyword,
                                      const std::string& document_pointer);
// The errors of a schema compiled for the batch interface: its text or file
// (`file`: the path as given; null for a text) is not well-formed, or the
// root asked for is no pointer or names nothing.
std::string schema_not_well_formed_msg(const std::string* file, size_t offset, const char* reason);
std::string root_not_pointer_msg(const std::string& ref);
std::string root_missing_msg(const std::string& ref);

}  // namespace tarnwick

#endif  // TARNWICK_VERDICT_OUTCOME_H
