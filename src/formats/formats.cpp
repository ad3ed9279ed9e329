/*
 * Finds the check for a format name by searching one constant table from the top, so a format is
 * known to checker() only through its row there.
 */
#include "formats.h"

namespace tarnwick {
namespace formats {

namespace {

struct Named {
  const char* name;
  FormatCheck check;
};

const Named kFormats[] = {
    {"date-time", is_date_time},
    {"date", is_date},
    {"time", is_time},
    {"duration", is_duration},
    {"email", is_email},
    {"idn-email", is_idn_email},
    {"hostname", is_hostname},
    {"idn-hostname", is_idn_hostname},
    {"ipv4", is_ipv4},
    {"ipv6", is_ipv6},
    {"uri", is_uri},
    {"uri-reference", is_uri_reference},
    {"iri", is_iri},
    {"iri-reference", is_iri_reference},
    {"uri-template", is_uri_template},
    {"uuid", is_uuid},
    {"json-pointer", is_json_pointer},
    {"relative-json-pointer", is_relative_json_pointer},
    {"regex", is_regex},
};

}  // namespace

FormatCheck checker(std::string_view name) {
  for (const Named& f : kFormats)
    if (name == f.name) return f.check;
  return nullptr;
}

}  // namespace formats
}  // namespace tarnwick
