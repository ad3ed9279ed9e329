"""Makes a prototype of a change to the package's R boundary in a copy of its
sources, so that make bench can measure what the change would give. The
package itself is never changed by this.

    prototype.py VARIANT DIR

    echo  the result list echoes the call's own argument CHARSXP when
          Rf_mkChar would return that very CHARSXP (same bytes, native
          encoding), instead of hashing a copy of the text to find it
    view  echo, and the text operation validates R's own bytes of the
          document instead of a std::string copy of them
    index the schema compiler without its three scans that are quadratic in
          the number of properties (the schema corrections): GetSchema looks
          pointers up in a hash index instead of walking every compiled
          schema, and the constructor of a schema keeps its property names
          in a hash map instead of AddUniqueElement and FindPropertyIndex
          scanning the list (the scan at validation time is left as it is)

Exits 3 when the sources no longer have the text the edit expects (the code
moved), 4 when the change is in the sources already: the bench then reports
the prototype as not measured.
"""
import os
import sys


def edit(path, old, new):
    with open(path) as f:
        text = f.read()
    if old not in text:
        sys.stderr.write("prototype: %s has changed; cannot apply\n" % path)
        sys.exit(3)
    with open(path, "w") as f:
        f.write(text.replace(old, new, 1))


def echo_in_sources(src):
    with open(os.path.join(src, "result.cpp")) as f:
        return "argument_charsxp" in f.read()


def echo(src):
    if echo_in_sources(src):
        sys.stderr.write("prototype echo: the sources echo the argument's CHARSXP already\n")
        sys.exit(4)
    edit(os.path.join(src, "tarnwick.h"), "Rcpp::List build_return(",
         "extern SEXP tarnwick_echo_candidates[2];\n\nRcpp::List build_return(")
    edit(os.path.join(src, "entry_points.cpp"), "}  // namespace\n\n#define TARNWICK_ENTRY_POINT", """\
class EchoScope {
 public:
  EchoScope(SEXP document, SEXP schema) {
    tarnwick_echo_candidates[0] = STRING_ELT(document, 0);
    tarnwick_echo_candidates[1] = STRING_ELT(schema, 0);
  }
  ~EchoScope() { tarnwick_echo_candidates[0] = tarnwick_echo_candidates[1] = NULL; }
};

}  // namespace

#define TARNWICK_ENTRY_POINT""")
    edit(os.path.join(src, "entry_points.cpp"),
         "    std::string document = as_byte_string(documentSEXP);                      \\\n",
         "    std::string document = as_byte_string(documentSEXP);                      \\\n"
         "    EchoScope echo_scope(documentSEXP, schemaSEXP);                           \\\n")
    edit(os.path.join(src, "result.cpp"), "namespace {\n", """\
#include <cstring>

SEXP tarnwick_echo_candidates[2] = {NULL, NULL};

namespace {

SEXP echoed(const std::string& s) {
  for (int i = 0; i < 2; ++i) {
    SEXP c = tarnwick_echo_candidates[i];
    if (c != NULL && Rf_getCharCE(c) == CE_NATIVE && static_cast<size_t>(LENGTH(c)) == s.size() &&
        std::memcmp(CHAR(c), s.data(), s.size()) == 0)
      return c;
  }
  return NULL;
}
""")
    edit(os.path.join(src, "result.cpp"), "  SET_STRING_ELT(v, 0, Rf_mkChar(s.c_str()));",
         "  SEXP same = echoed(s);\n  SET_STRING_ELT(v, 0, same != NULL ? same : Rf_mkChar(s.c_str()));")


def view(src):
    if echo_in_sources(src):
        scope = "  CallArguments arguments(documentSEXP, schemaSEXP);\n"
    else:
        echo(src)
        scope = "  EchoScope echo_scope(documentSEXP, schemaSEXP);\n"
    edit(os.path.join(src, "tarnwick.h"), "Rcpp::List validate_json_with_schemafile(",
         "Rcpp::List validate_json_view_with_schema(SEXP json, std::string schema);\n"
         "Rcpp::List validate_json_with_schemafile(")
    edit(os.path.join(src, "operations.cpp"), "Rcpp::List validate_json_with_schemafile(", """\
Rcpp::List validate_json_view_with_schema(SEXP json, std::string schema) {
  if (LENGTH(json) == 0) Rcpp::stop("JSON is empty");
  if (schema.empty()) Rcpp::stop("JSON Schema is empty");
  tarnwick::SchemaTree tree;
  rapidjson::StringStream schema_stream(schema.c_str());
  tarnwick::parse_schema_tree(schema_stream, tree);
  tarnwick::Verdict verdict;
  if (tree.HasParseError()) {
    verdict = tarnwick::schema_parse_failure(schema, tree);
  } else {
    tarnwick::Validation validation(tree.document);
    rapidjson::StringStream stream(CHAR(json));
    validation.read(stream);
    verdict = validation.verdict(tarnwick::kJsonStringValid);
  }
  Rcpp::List result = build_return(verdict.code, std::move(verdict.message), std::move(schema), std::string());
  SET_STRING_ELT(result[3], 0, json);
  return result;
}

Rcpp::List validate_json_with_schemafile(""")
    edit(os.path.join(src, "entry_points.cpp"), "TARNWICK_ENTRY_POINT(validate_json_with_schema)\n", """\
extern "C" SEXP tarnwick_validate_json_with_schema(SEXP documentSEXP, SEXP schemaSEXP) {
  BEGIN_RCPP
  Rcpp::RObject rcpp_result_gen;
  Rcpp::RNGScope rcpp_rngScope_gen;
  std::string schema = as_byte_string(schemaSEXP);
  if (TYPEOF(documentSEXP) != STRSXP || Rf_xlength(documentSEXP) != 1)
    throw Rcpp::not_compatible("expecting a string");
""" + scope + """  rcpp_result_gen = validate_json_view_with_schema(STRING_ELT(documentSEXP, 0), std::move(schema));
  return rcpp_result_gen;
  END_RCPP
}
""")


def index(src):
    # The schema corrections: one header in older sources, a folder of them
    # (src/schema/) since; the edits go to the file that holds the constructor.
    path = os.path.join(src, "rapidjson_fixes.h")
    if not os.path.exists(path):
        folder = os.path.join(src, "schema")
        paths = [os.path.join(folder, name) for name in sorted(os.listdir(folder)) if name.endswith(".h")]
        texts = {p: open(p).read() for p in paths}
        path = next((p for p in paths if "CreateSchemaRecursive(&root_" in texts[p]), paths[0])
    with open(path) as f:
        text = f.read()
    linear_get_schema = all(anchor in text for anchor in (
        "  const size_t n = pointer.GetTokenCount();\n  const PointerType::Token* tokens = pointer.GetTokens();\n"
        "  for (const SchemaEntry* target = schemaMap_.template Bottom<SchemaEntry>();",
        "  CreateSchemaRecursive(&root_, PointerType(), document, document);"))
    scanned_names = "AddUniqueElement(allProperties, itr->name);" in text
    if not linear_get_schema and not scanned_names:
        sys.stderr.write("prototype index: the sources look names and pointers up without scans already\n")
        sys.exit(4)
    if linear_get_schema:
        index_get_schema(path)
    if scanned_names:
        index_names(path)


def index_get_schema(path):
    edit(path, "#include <vector>\n", """#include <vector>
#include <unordered_map>

namespace tarnwick {
namespace proto {
// Prototype only: one index for the schema document being compiled.
struct PointerIndex {
  const void* owner;
  size_t indexed;
  std::unordered_map<std::string, const void*> map;
};
inline PointerIndex& pointer_index() {
  static PointerIndex index = {0, 0, std::unordered_map<std::string, const void*>()};
  return index;
}
template <class Pointer>
std::string pointer_key(const Pointer& p) {
  std::string key;
  for (size_t i = 0; i < p.GetTokenCount(); ++i) {
    const typename Pointer::Token& t = p.GetTokens()[i];
    key.append(reinterpret_cast<const char*>(&t.length), sizeof t.length);
    key.append(t.name, t.length);
  }
  return key;
}
}  // namespace proto
}  // namespace tarnwick
""")
    edit(path, """  const size_t n = pointer.GetTokenCount();
  const PointerType::Token* tokens = pointer.GetTokens();
  for (const SchemaEntry* target = schemaMap_.template Bottom<SchemaEntry>();""", """  tarnwick::proto::PointerIndex& index = tarnwick::proto::pointer_index();
  const SchemaEntry* bottom = schemaMap_.template Bottom<SchemaEntry>();
  const size_t count = static_cast<size_t>(schemaMap_.template End<SchemaEntry>() - bottom);
  if (index.owner != this || count < index.indexed) {
    index.owner = this;
    index.indexed = 0;
    index.map.clear();
  }
  for (; index.indexed < count; ++index.indexed)
    index.map.emplace(tarnwick::proto::pointer_key(bottom[index.indexed].pointer), bottom[index.indexed].schema);
  std::unordered_map<std::string, const void*>::const_iterator found = index.map.find(tarnwick::proto::pointer_key(pointer));
  if (found != index.map.end()) return static_cast<const SchemaType*>(found->second);
  if (true) return 0;
  const size_t n = pointer.GetTokenCount();
  const PointerType::Token* tokens = pointer.GetTokens();
  for (const SchemaEntry* target = schemaMap_.template Bottom<SchemaEntry>();""")
    edit(path, "  CreateSchemaRecursive(&root_, PointerType(), document, document);",
         "  tarnwick::proto::pointer_index().owner = 0;\n  CreateSchemaRecursive(&root_, PointerType(), document, document);")


def index_names(path):
    edit(path, "#include <vector>\n", "#include <vector>\n#include <unordered_map>\n")
    edit(path, """  {
    // Gather properties from properties/required/dependencies""", """  std::unordered_map<std::string, SizeType> nameIndex;
  struct Names {
    std::unordered_map<std::string, SizeType>& index;
    static std::string key(const ValueType& v) { return std::string(v.GetString(), v.GetStringLength()); }
    bool find(const ValueType& v, SizeType* out) const {
      std::unordered_map<std::string, SizeType>::const_iterator i = index.find(key(v));
      if (i == index.end()) return false;
      *out = i->second;
      return true;
    }
  } names = {nameIndex};
  {
    // Gather properties from properties/required/dependencies""")
    with open(path) as f:
        text = f.read()
    start = text.index("    // Gather properties from properties/required/dependencies")
    end = text.index("    if (allProperties.Size() > 0) {", start)
    block = text[start:end].replace("AddUniqueElement(allProperties, itr->name);",
                                    "ProtoAddName(itr->name);").replace(
        "AddUniqueElement(allProperties, *itr);", "ProtoAddName(*itr);").replace(
        "AddUniqueElement(allProperties, *i);", "ProtoAddName(*i);")
    block = block.replace("    SValue allProperties(kArrayType);\n", """    SValue allProperties(kArrayType);
#define ProtoAddName(v)                                                              \\
  do {                                                                               \\
    if (nameIndex.emplace(Names::key(v), allProperties.Size()).second) {             \\
      SValue copy((v), *allocator_);                                                 \\
      allProperties.PushBack(copy, *allocator_);                                     \\
    }                                                                                \\
  } while (0)
""")
    text = text[:start] + block + text[end:]
    # The constructor's own look-ups (the first four); the validator's stays.
    ctor_end = text.index("ProtoAddName")
    for old, new in (("FindPropertyIndex(itr->name, &index)", "names.find(itr->name, &index)"),
                     ("FindPropertyIndex(*itr, &index)", "names.find(*itr, &index)"),
                     ("FindPropertyIndex(itr->name, &sourceIndex)", "names.find(itr->name, &sourceIndex)"),
                     ("FindPropertyIndex(*targetItr, &targetIndex)", "names.find(*targetItr, &targetIndex)")):
        at = text.index(old, ctor_end)
        text = text[:at] + new + text[at + len(old):]
    with open(path, "w") as f:
        f.write(text)


def main():
    variant, directory = sys.argv[1:3]
    src = os.path.join(directory, "src")
    {"echo": echo, "view": view, "index": index}[variant](src)


if __name__ == "__main__":
    main()
