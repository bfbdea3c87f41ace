// What `vistrada info` prints of a document: a text tree, or one JSON object
// (docs/info-json.md).
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>

namespace vistrada {
struct Document;
}

namespace vistrada::tools {

nlohmann::ordered_json document_to_json(Document& document);
void print_document_tree(Document& document, std::FILE* out);

}  // namespace vistrada::tools
