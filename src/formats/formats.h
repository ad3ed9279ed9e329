// The checkers of "format": one function per format name, each deciding
// whether a string (its UTF-8 bytes) is written as that format's RFC says.
// Nothing here knows a schema or R; the compiler looks a name up once and
// the evaluator calls the function on every string the schema judges.
#ifndef TARNWICK_FORMATS_FORMATS_H
#define TARNWICK_FORMATS_FORMATS_H

#include <cstddef>
#include <string_view>

namespace tarnwick {
namespace formats {

typedef bool (*FormatCheck)(const char* s, size_t n);

// The checker of `name`, or null for a name the validator does not know.
FormatCheck checker(std::string_view name);

// dates.cpp: RFC 3339 section 5.6 and, for durations, its appendix A.
bool is_date_time(const char* s, size_t n);
bool is_date(const char* s, size_t n);
bool is_time(const char* s, size_t n);
bool is_duration(const char* s, size_t n);

// email.cpp: RFC 5321 section 4.1.2 (Mailbox), RFC 6531 for idn-email.
bool is_email(const char* s, size_t n);
bool is_idn_email(const char* s, size_t n);

// hostname.cpp: RFC 1123 section 2.1; A-labels and U-labels by RFC 5890-5893.
bool is_hostname(const char* s, size_t n);
bool is_idn_hostname(const char* s, size_t n);

// ip.cpp: RFC 2673 section 3.2 (dotted quad), RFC 4291 section 2.2.
bool is_ipv4(const char* s, size_t n);
bool is_ipv6(const char* s, size_t n);

// uri.cpp: RFC 3986 (URI, URI-reference), RFC 3987 (IRI, IRI-reference).
bool is_uri(const char* s, size_t n);
bool is_uri_reference(const char* s, size_t n);
bool is_iri(const char* s, size_t n);
bool is_iri_reference(const char* s, size_t n);

// uri_template.cpp: RFC 6570 section 2.
bool is_uri_template(const char* s, size_t n);

// identifiers.cpp: RFC 4122 (uuid), RFC 6901 (json-pointer), the
// relative JSON pointer draft (relative-json-pointer).
bool is_uuid(const char* s, size_t n);
bool is_json_pointer(const char* s, size_t n);
bool is_relative_json_pointer(const char* s, size_t n);

// regex.cpp: ECMA-262 with the u flag, through the pattern translator.
bool is_regex(const char* s, size_t n);

}  // namespace formats
}  // namespace tarnwick

#endif  // TARNWICK_FORMATS_FORMATS_H
