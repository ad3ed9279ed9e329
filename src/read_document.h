// The reader meeting the evaluator over a stream of any type, and the whole
// pipeline over two streams, for the programs that read through rapidjson's
// own streams (the fuzzer, the benchmarks). Each stream type instantiates the
// reader with all of the evaluator's handlers; the package itself reads only
// DocumentStream (engine.cpp).
#ifndef TARNWICK_READ_DOCUMENT_H
#define TARNWICK_READ_DOCUMENT_H

#include "engine.h"

namespace tarnwick {

template <unsigned Flags, class Stream>
void Validation::read_stream(Stream& document) {
  reader_.Parse<Flags>(document, guard_);
}

template <class SchemaStream, class DocumentStream>
Verdict validate_streams(SchemaStream& schema, const std::string& schema_source,
                         DocumentStream& document, const char* success_text) {
  SchemaTree tree;
  parse_schema_tree(schema, tree);
  return judge(tree, schema_source, [&document](Validation& v) { v.read_stream(document); }, success_text);
}

}  // namespace tarnwick

#endif  // TARNWICK_READ_DOCUMENT_H
