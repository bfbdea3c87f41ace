// A description file read and built into a document in memory: what
// `vistrada build` writes out and `vistrada play` plays.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vistrada {
class ClassRegistry;
struct Document;
}  // namespace vistrada

namespace vistrada::tools {

// The name of the description inside a folder given for it.
inline constexpr const char* kDescriptionFile = "document.json";

struct DescriptionFileBuild {
    struct Failure {
        std::string what;  // the file, and the place in it
        std::string why;
    };
    // 0, kNoInput (the file cannot be read) or kDataError (not JSON, or a
    // description that does not build); `failures` say why.
    int status = 0;
    std::vector<Failure> failures;
    // The description file itself (a folder's document.json), then every
    // file it names, as far as the build got.
    std::vector<std::filesystem::path> files;
};

// Reads the description at `path` (a file, or a folder holding
// document.json) and builds its document; files it names are relative to it.
DescriptionFileBuild build_description_file(const std::filesystem::path& path, ClassRegistry& registry,
                                            Document& document, bool allow_outside = false);

}  // namespace vistrada::tools
