// Documents as text: a JSON description in the schema of `vistrada info
// --json` (docs/description.md), with the imported files beside it.
// `unpack` writes one, `build` makes the document again, byte for byte.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vistrada {
class ClassRegistry;
struct Document;
}  // namespace vistrada

namespace vistrada::tools {

struct DescriptionError {
    std::string place;  // a JSON pointer into the description
    std::string what;
};

struct UnpackResult {
    nlohmann::ordered_json description;
    std::vector<std::string> notes;  // objects kept as chunk files, and why
    std::string error;               // the first file that could not be written
};

// Describes a loaded document and writes the files it carries into
// `directory`/files (names as text: see tools/name_encoding.h). Every effect and importable is checked: one whose
// description would not build back the same bytes is kept as its own chunks
// in a file instead (and noted).
UnpackResult unpack_document(Document& document, ClassRegistry& registry, const std::filesystem::path& directory);

// Builds a document from a description; files named in it are relative to
// `directory`, and must lie in it or below unless `allow_outside`. False
// with the errors when the description cannot be built. `named_files`, when
// given, receives the paths of the files the description names, as far as
// the build got.
bool build_document(const nlohmann::json& description, const std::filesystem::path& directory,
                    ClassRegistry& registry, Document& document, std::vector<DescriptionError>& errors,
                    bool allow_outside = false, std::vector<std::filesystem::path>* named_files = nullptr);

}  // namespace vistrada::tools
