// What `vistrada play` plays: a document file, or a description (the JSON of
// `vistrada unpack`) built in memory, and the files whose change means it
// should be loaded again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vistrada {
class ClassRegistry;
struct Document;
}  // namespace vistrada

namespace vistrada::tools {

class PlayableSource {
public:
    // A path ending in ".json" (any case), or a folder holding
    // document.json, is a description; anything else a document.
    explicit PlayableSource(std::string path);

    bool is_description() const { return description_; }
    const std::string& path() const { return path_; }

    // Loads into `document`, reporting on stderr in the tool's style what
    // went wrong; 0 or the command's exit status, with `headline` a
    // one-line summary of the failure.
    int load(ClassRegistry& registry, Document& document, std::string& headline);

    // The document file; or the description with every file it named in
    // this load and the last one that succeeded.
    std::vector<std::filesystem::path> watched_files() const;

private:
    std::string path_;
    bool description_ = false;
    std::vector<std::filesystem::path> named_now_;
    std::vector<std::filesystem::path> named_when_good_;
};

}  // namespace vistrada::tools
