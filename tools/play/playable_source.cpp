/*
 * Loads what is to be played, choosing once, at construction, between reading a document file and
 * building a description. Each load also records the files it involved, which watched_files()
 * combines with those of the last good build; ask for them after a load, as the list is empty
 * before the first.
 */
#include "tools/play/playable_source.h"

#include <algorithm>
#include <cctype>

#include "player/document.h"
#include "tools/authoring/description_file.h"
#include "tools/cli/command_line.h"
#include "tools/cli/tool_registry.h"

namespace vistrada::tools {

namespace {

constexpr const char* kCommand = "play";

bool names_a_description(const std::string& path) {
    // With an error code, a missing path yields false instead of an exception, and the extension
    // then decides.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return true;
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".json";
}

}  // namespace

PlayableSource::PlayableSource(std::string path) : path_(std::move(path)), description_(names_a_description(path_)) {}

int PlayableSource::load(ClassRegistry& registry, Document& document, std::string& headline) {
    if (!description_) {
        named_now_ = {path_};
        const int status = load_command_document(kCommand, path_, registry, document);
        if (status) headline = "cannot load '" + path_ + "': " + load_status_meaning(uint32_t(status));
        return status;
    }
    const DescriptionFileBuild built = build_description_file(path_, registry, document);
    // Recorded before the status is checked, so that a failed build still updates the files to
    // watch.
    named_now_ = built.files;
    for (const auto& failure : built.failures) fail(kCommand, failure.what, failure.why, 0);
    if (built.status) {
        headline = built.failures.empty() ? "the description does not build"
                                          : built.failures.front().what + ": " + built.failures.front().why;
        return built.status;
    }
    named_when_good_ = named_now_;
    return 0;
}

std::vector<std::filesystem::path> PlayableSource::watched_files() const {
    // If the good build named a and b and a failed one a and c, the result is a, c, b: restoring
    // b's mention or editing c both lead through a watched file.
    std::vector<std::filesystem::path> files = named_now_;
    for (const auto& file : named_when_good_)
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    return files;
}

}  // namespace vistrada::tools
