// The other schema documents a schema may refer to, each by the absolute
// URI it is known by: those the caller hands over, then the standard
// meta-schemas built in (metaschemas.h). The registry holds views: the
// documents must outlive it and every program compiled with it.
#ifndef TARNWICK_PROGRAM_REGISTRY_H
#define TARNWICK_PROGRAM_REGISTRY_H

#include <string>
#include <vector>

#include "../json/rapidjson.h"

namespace tarnwick {
namespace program {

struct RegisteredDocument {
  std::string uri;  // absolute, without fragment
  const rapidjson::Value* root;
};

class Registry {
 public:
  void add(std::string uri, const rapidjson::Value& root) { documents_.push_back(RegisteredDocument{std::move(uri), &root}); }
  // Another registry's documents after this one's (the built-in ones).
  void add_all(const Registry& other) {
    documents_.insert(documents_.end(), other.documents_.begin(), other.documents_.end());
  }
  const std::vector<RegisteredDocument>& documents() const { return documents_; }

 private:
  std::vector<RegisteredDocument> documents_;
};

// `uri` with no fragment (one trailing '#' dropped), when it is an absolute
// URI (a scheme, ':', and no fragment but an empty one); else false.
bool absolute_uri(const std::string& uri, std::string* without_fragment);

// The other spelling of a json-schema.org URI (http for https and back), or
// empty.
std::string other_scheme(const std::string& uri);

}  // namespace program
}  // namespace tarnwick

#endif  // TARNWICK_PROGRAM_REGISTRY_H
