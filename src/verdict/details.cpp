// The detail texts of errors, one composer per keyword. Limits and values
// are named where they are small; a value is cut at kDetailValueLength
// bytes, a list of values after kListedValues of them.
#include "details.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace tarnwick {

namespace {

using program::Bound;
using program::Node;

// An enum of seven forms shows its first five and then ", ... (7 values)", the count being of the
// whole enum.
const size_t kListedValues = 5;

// The integer fields come first because a double cannot hold every 64-bit integer:
// 9007199254740993 taken through a double would print as 9007199254740992. A bound with neither
// flag set is printed from its double.
std::string bound_text(const Bound& b) {
  if (b.is_int64) return std::to_string(b.i);
  if (b.is_uint64) return std::to_string(b.u);
  return number_text(b.d);
}

// The JSON text of the value wins over its type name, and with neither the result is empty. The
// leading ", " is part of the result, so callers append it without testing anything.
std::string got(const ErrorFacts& f) {
  if (!f.value.empty()) return ", got " + f.value;
  if (f.got) return std::string(", got ") + f.got;
  return std::string();
}

// Zero is a real count and gives ", got 0"; only a negative count means not known.
std::string count_got(const ErrorFacts& f) { return f.count >= 0 ? ", got " + std::to_string(f.count) : std::string(); }

// Only 1 takes the singular, so a limit of 0 reads "0 characters".
std::string plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string member_text(const std::string& name) { return quoted_cut(name.data(), name.size()); }

// Lists the type bits in the order of the table, not of the schema. Null, string and number
// together give "null, string or number". When the number bit is set the integer bit is left out,
// since number already covers it.
std::string types_text(unsigned types) {
  static const struct {
    unsigned bit;
    const char* name;
  } names[] = {{program::kNullType, "null"},     {program::kBooleanType, "boolean"}, {program::kObjectType, "object"},
               {program::kArrayType, "array"},   {program::kStringType, "string"},   {program::kNumberType, "number"},
               {program::kIntegerType, "integer"}};
  std::string out;
  size_t listed = 0, total = 0;
  // A first pass counts the names, since the second must know which one is last to put " or "
  // before it. Both loops must skip by the same condition, or " or " lands in the wrong place.
  for (const auto& n : names)
    if ((types & n.bit) && !(n.bit == program::kIntegerType && (types & program::kNumberType))) ++total;
  for (const auto& n : names) {
    if (!(types & n.bit) || (n.bit == program::kIntegerType && (types & program::kNumberType))) continue;
    if (listed) out += listed + 1 == total ? " or " : ", ";
    out += n.name;
    ++listed;
  }
  return out;
}

// Reports the type name alone even when the value is known, because the type is what failed. Only
// the case without any allowed type goes through got(), which prefers the value.
std::string type_detail(const ErrorFacts& f) {
  if (f.node->types == 0) return "must be no type at all" + got(f);
  return "must be " + types_text(f.node->types) + (f.got ? std::string(", got ") + f.got : std::string());
}

std::string enum_detail(const ErrorFacts& f) {
  const std::vector<std::string>& forms = f.node->enum_forms;
  // An empty enum is answered first, as the sentence built below would have nothing to list.
  if (forms.empty()) return "no value is allowed (empty enum)";
  if (forms.size() == 1) return "must be " + form_as_json(forms[0]) + got(f);
  std::string out = "must be one of ";
  for (size_t i = 0; i < forms.size() && i < kListedValues; ++i) {
    if (i) out += ", ";
    out += form_as_json(forms[i]);
  }
  if (forms.size() > kListedValues) out += ", ... (" + std::to_string(forms.size()) + " values)";
  return out + got(f);
}

// A flag on the node makes this same bound strict. The keyword exclusiveMinimum has its own entry
// in the table and its own bound, exclusive_minimum_bound.
std::string minimum_detail(const ErrorFacts& f) {
  return std::string("must be ") + (f.node->exclusive_minimum ? "> " : ">= ") + bound_text(f.node->minimum) + got(f);
}
std::string maximum_detail(const ErrorFacts& f) {
  return std::string("must be ") + (f.node->exclusive_maximum ? "< " : "<= ") + bound_text(f.node->maximum) + got(f);
}

// `least` picks both the limit and the wording, so the two cannot disagree. A min_length of 3 with
// a count of 2 gives "must have at least 3 characters, got 2".
std::string length_detail(const ErrorFacts& f, bool least) {
  const uint32_t limit = least ? f.node->min_length : f.node->max_length;
  return std::string("must have ") + (least ? "at least " : "at most ") + plural(limit, "character", "characters") +
         count_got(f);
}

// Shared by the limits on members and on elements, so the caller passes the limit and the nouns: a
// min_items of 1 with a count of 0 gives "must have at least 1 element, got 0".
std::string size_detail(const ErrorFacts& f, bool least, uint32_t limit, const char* one, const char* many) {
  return std::string("must have ") + (least ? "at least " : "at most ") + plural(limit, one, many) + count_got(f);
}

// Both the pattern and the value are optional here; an empty one is left out together with its
// separator.
std::string pattern_detail(const ErrorFacts& f) {
  std::string out = "must match the pattern";
  const std::string& text = f.node->pattern_source;
  if (!text.empty()) out += " " + quoted_cut(text.data(), text.size());
  return out + (f.value.empty() ? std::string() : ": " + f.value);
}

// For keywords that apply sub-schemas: what the evaluator composed about the branches replaces the
// general sentence entirely, it is not added to it.
std::string branches_or(const ErrorFacts& f, const char* otherwise) {
  return f.branches.empty() ? std::string(otherwise) : f.branches;
}

// One signature for the named functions and the lambdas, so that both fit in the same table.
typedef std::function<std::string(const ErrorFacts&)> Composer;

// Built on the first call and const from then on; the language guarantees a single construction
// even when threads arrive together. The keys must spell the keyword exactly as ErrorFacts carries
// it, since compose_detail gives a keyword without an entry only a generic text.
const std::unordered_map<std::string, Composer>& composers() {
  static const std::unordered_map<std::string, Composer> table = {
      {"type", type_detail},
      {"false", [](const ErrorFacts&) { return std::string("no value is allowed here (the schema is false)"); }},
      {"enum", enum_detail},
      {"const",
       [](const ErrorFacts& f) { return "must be " + form_as_json(f.node->const_form) + got(f); }},
      {"minimum", minimum_detail},
      {"maximum", maximum_detail},
      {"exclusiveMinimum",
       [](const ErrorFacts& f) { return "must be > " + bound_text(f.node->exclusive_minimum_bound) + got(f); }},
      {"exclusiveMaximum",
       [](const ErrorFacts& f) { return "must be < " + bound_text(f.node->exclusive_maximum_bound) + got(f); }},
      {"multipleOf",
       [](const ErrorFacts& f) { return "must be a multiple of " + bound_text(f.node->multiple_of) + got(f); }},
      {"minLength", [](const ErrorFacts& f) { return length_detail(f, true); }},
      {"maxLength", [](const ErrorFacts& f) { return length_detail(f, false); }},
      {"pattern", pattern_detail},
      {"format",
       [](const ErrorFacts& f) {
         return "is not a " + quoted_cut(f.node->format_name.data(), f.node->format_name.size()) +
                (f.value.empty() ? std::string() : ": " + f.value);
       }},
      {"required", [](const ErrorFacts& f) { return "must have member " + member_text(f.member); }},
      {"additionalProperties", [](const ErrorFacts& f) { return "has unexpected member " + member_text(f.member); }},
      {"propertyNames",
       [](const ErrorFacts& f) { return "has member " + member_text(f.member) + ", whose name propertyNames refuses"; }},
      {"minProperties",
       [](const ErrorFacts& f) { return size_detail(f, true, f.node->min_properties, "member", "members"); }},
      {"maxProperties",
       [](const ErrorFacts& f) { return size_detail(f, false, f.node->max_properties, "member", "members"); }},
      {"minItems", [](const ErrorFacts& f) { return size_detail(f, true, f.node->min_items, "element", "elements"); }},
      {"maxItems", [](const ErrorFacts& f) { return size_detail(f, false, f.node->max_items, "element", "elements"); }},
      {"items",
       [](const ErrorFacts& f) {
         // The limit is not stored as such: it is the number of schemas in the list, so two of
         // them give "must have at most 2 elements".
         return "must have at most " + plural(f.node->item_list.size(), "element", "elements") +
                " (no additional items)";
       }},
      {"uniqueItems", [](const ErrorFacts&) { return std::string("repeats an earlier element (uniqueItems)"); }},
      {"contains",
       [](const ErrorFacts&) { return std::string("must contain an element that matches \"contains\""); }},
      {"minContains",
       [](const ErrorFacts& f) {
         return "must contain at least " + plural(f.node->min_contains, "element", "elements") +
                " that match \"contains\"" + count_got(f);
       }},
      {"maxContains",
       [](const ErrorFacts& f) {
         return "must contain at most " + plural(f.node->max_contains, "element", "elements") +
                " that match \"contains\"" + count_got(f);
       }},
      {"dependencies",
       [](const ErrorFacts& f) { return branches_or(f, "fails a dependency of one of its members"); }},
      {"dependentRequired",
       [](const ErrorFacts& f) { return branches_or(f, "lacks a member that another member requires"); }},
      {"dependentSchemas",
       [](const ErrorFacts& f) { return branches_or(f, "fails the schema a member depends on"); }},
      {"patternProperties",
       [](const ErrorFacts& f) { return branches_or(f, "fails the schema of a pattern its name matches"); }},
      {"allOf", [](const ErrorFacts& f) { return branches_or(f, "fails a branch of allOf"); }},
      {"anyOf", [](const ErrorFacts& f) { return branches_or(f, "matches no branch of anyOf"); }},
      {"oneOf", [](const ErrorFacts& f) { return branches_or(f, "must match exactly one branch of oneOf"); }},
      {"not", [](const ErrorFacts&) { return std::string("must not match the schema of \"not\""); }},
      {"then", [](const ErrorFacts& f) { return branches_or(f, "matches \"if\" but not \"then\""); }},
      {"else", [](const ErrorFacts& f) { return branches_or(f, "matches neither \"if\" nor \"else\""); }},
      {"$ref", [](const ErrorFacts& f) { return branches_or(f, "fails the schema of its \"$ref\""); }},
      {"$dynamicRef", [](const ErrorFacts& f) { return branches_or(f, "fails the schema of its \"$dynamicRef\""); }},
      {"$recursiveRef",
       [](const ErrorFacts& f) { return branches_or(f, "fails the schema of its \"$recursiveRef\""); }},
      {"unevaluatedProperties",
       [](const ErrorFacts& f) {
         return f.member.empty() ? std::string("has a member nothing evaluated that unevaluatedProperties refuses")
                                 : "has unevaluated member " + member_text(f.member);
       }},
      {"unevaluatedItems",
       [](const ErrorFacts& f) {
         // Here count is printed as the number of one element, not as a total, and 0 is a valid
         // one; only a negative count selects the general sentence.
         return f.count >= 0 ? "has unevaluated element " + std::to_string(f.count)
                             : std::string("has an element nothing evaluated that unevaluatedItems refuses");
       }},
  };
  return table;
}

// The bytes of a UTF-8 sequence that starts with `c` (1 for a stray byte).
size_t sequence_length(unsigned char c) {
  // Values below 0xC0 are ASCII or continuation bytes. No result is ever 0, so the cutting loop in
  // quoted_cut moves forward at each step. Only the lead byte is examined: 0xC3 gives 2 whether or
  // not a second byte follows.
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

// Reads the most significant byte first, whatever the byte order of the machine. The cast keeps a
// byte such as 0xFF from being sign-extended over the bits already read. The caller must have
// checked that eight bytes are there.
uint64_t read64(const char* p) {
  uint64_t x = 0;
  for (int i = 0; i < 8; ++i) x = (x << 8) | static_cast<unsigned char>(p[i]);
  return x;
}

// Appends the value of form `s` at `p` as JSON text; where it ends.
size_t append_form(const std::string& s, size_t p, std::string& out) {
  // A position at or past the end is accepted and appends nothing, which lets the recursive calls
  // below go without their own check.
  if (p >= s.size()) return p;
  const char tag = s[p++];
  // A tag byte says what follows: nothing for n, t and f, sixteen bytes for N, a length and its
  // bytes for s, and nested forms up to a closing bracket for O and A. Returning s.size() on a
  // truncated or unknown form also ends the loops of the enclosing containers, as they run only
  // while p is below it.
  switch (tag) {
    case 'n': out += "null"; return p;
    case 't': out += "true"; return p;
    case 'f': out += "false"; return p;
    case 'N': {
      if (p + 16 > s.size()) return s.size();
      // The number is held twice, as a 64-bit integer and then as the bits of a double. The double
      // decides how it is printed, the integer supplies digits the double may have lost.
      const uint64_t integer = read64(s.data() + p), bits = read64(s.data() + p + 8);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      // Below 2^53 in magnitude a double holds whole numbers exactly, so 3.0 prints as "3" from d
      // itself. Larger whole values take their digits from the integer half, read as signed when d
      // is negative. Fractions go to number_text.
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
        out += std::to_string(static_cast<int64_t>(d));
      else if (std::isfinite(d) && d == std::floor(d) && d >= 0)
        out += std::to_string(integer);
      else if (std::isfinite(d) && d == std::floor(d))
        out += std::to_string(static_cast<int64_t>(integer));
      else
        out += number_text(d);
      return p + 16;
    }
    case 's': {
      if (p + 8 > s.size()) return s.size();
      const size_t n = static_cast<size_t>(read64(s.data() + p));
      p += 8;
      // The stored length is limited to the bytes that remain, so a length that is too large
      // cannot read past the form. The position returned counts all these bytes, not just those
      // quoted_cut kept, so that the next form starts at its tag.
      const size_t available = std::min(n, s.size() - p);
      out += quoted_cut(s.data() + p, available);
      return p + available;
    }
    case 'O':
    case 'A': {
      const char close = tag == 'O' ? '}' : ']';
      out += tag == 'O' ? '{' : '[';
      bool first = true;
      // A closing bracket cannot be mistaken for an item, because each item starts with a tag
      // letter.
      while (p < s.size() && s[p] != close) {
        if (!first) out += tag == 'O' ? (out.back() == ':' ? "" : ", ") : ", ";
        first = false;
        // A member is two forms in a row, its name and its value, and both go through the same
        // function.
        if (tag == 'O') {
          p = append_form(s, p, out);
          out += ": ";
          p = append_form(s, p, out);
        } else {
          p = append_form(s, p, out);
        }
        // Stops at more than 160 bytes, four times the cut, so that a huge constant is not written
        // out only to be dropped. The enclosing containers see the same long text and stop as
        // well. The missing brackets do not show, as form_as_json keeps 40 bytes.
        if (out.size() > 4 * kDetailValueLength) return s.size();
      }
      out += close;
      // If the form ended before its bracket, this is one past the end, which the test at the top
      // of the function accepts.
      return p + 1;
    }
    default: return s.size();
  }
}

}  // namespace

std::string number_text(double d) {
  // Only NaN differs from itself; the other two cases are told apart by sign.
  if (!std::isfinite(d)) return d != d ? "NaN" : d > 0 ? "Infinity" : "-Infinity";
  // The longest text has 24 characters, as in -1.2345678901234567e-308, and a terminating null.
  char buffer[32];
  // Takes the first precision that reads back as the same value; 17 significant digits are enough
  // for any IEEE double, so the last try holds. 0.1 stops at one digit, but so does 100, as
  // "1e+02", which is why append_form prints whole numbers itself.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, d);
    if (std::strtod(buffer, nullptr) == d) break;
  }
  return buffer;
}

// The limit applies to the bytes of the source, before escaping: 40 control characters become 240
// bytes between the quotes.
std::string quoted_cut(const char* s, size_t n) {
  size_t keep = n;
  bool cut = false;
  if (n > kDetailValueLength) {
    // Adds whole sequences while they fit. If a two-byte character starts at byte 39, next would
    // be 41, so keep stays at 39. As n is above the limit here, keep also stays below n.
    keep = 0;
    while (keep < n) {
      const size_t next = keep + sequence_length(static_cast<unsigned char>(s[keep]));
      if (next > kDetailValueLength) break;
      keep = next;
    }
    cut = true;
  }
  std::string out("\"");
  for (size_t i = 0; i < keep; ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and fall into the control
    // character branch below.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += cut ? "...\"" : "\"";
  return out;
}

std::string form_as_json(const std::string& form) {
  std::string out;
  append_form(form, 0, out);
  // The slack of 8 spares a lone string that quoted_cut has already cut: 40 bytes, two quotes and
  // three dots make 45, so it does not get a second "...".
  if (out.size() > kDetailValueLength + 8) {
    // out[keep] is the first byte to be dropped. While it is a continuation byte the cut moves
    // back, so that a character is dropped whole: if byte 40 is the second byte of one, 39 bytes
    // remain.
    size_t keep = kDetailValueLength;
    while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80) --keep;
    out.resize(keep);
    out += "...";
  }
  return out;
}

std::string compose_detail(const ErrorFacts& facts) {
  // Many composers read the node without a test of their own, so this check must stay ahead of the
  // call.
  if (!facts.keyword || !facts.node) return std::string();
  const std::unordered_map<std::string, Composer>& table = composers();
  std::unordered_map<std::string, Composer>::const_iterator found = table.find(facts.keyword);
  if (found == table.end()) return std::string("fails ") + facts.keyword;
  return found->second(facts);
}

// A limit of 1 reads "more than 1 error; reading stopped here".
std::string too_many_errors_detail(size_t limit) {
  return "more than " + plural(limit, "error", "errors") + "; reading stopped here";
}

}  // namespace tarnwick
