/*
 * Prepares a class registry for a command and loads documents through it, turning a failed load
 * into messages a user can act on. A command calls setup_command_registry first, then
 * load_command_document with the same registry. During the load the message box sink is swapped
 * for one that prints and records the player's report; the recorded text is then searched for
 * classes nobody provides.
 */
#include "tools/cli/tool_registry.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <vector>

#include "launcher/carried_classes.h"
#include "platform/message_box.h"
#include "player/class_registry.h"
#include "player/document.h"
#include "player/framework_classes.h"
#include "tools/cli/command_line.h"

namespace vistrada::tools {

namespace {

// The modules a document's folder holds, by file name.
std::vector<std::string> modules_beside(const std::string& document_path) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(document_path).parent_path();
    // A bare file name has no parent path, which means the current folder.
    if (folder.empty()) folder = ".";
    // The error_code forms keep a folder that cannot be read from throwing: this is only a hint,
    // so the names found so far are good enough. Directory order is unspecified, hence the sort.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".so") names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The classes a load report says nobody provides: "... Importable VLM AVI
// Video (0x..., 0x...) cannot be created. ..." and the same for effects and
// device drivers.
std::vector<std::string> missing_classes(const std::string& report) {
    // Group 2 is the class name and group 3 its id pair: "Effect Blur (0x1, 0x2) cannot be
    // created" becomes "Blur" (0x1, 0x2), with the name in quotes. A class reported twice is
    // listed twice.
    static const std::regex kMissing(R"((Importable|Effect|Device driver) (.+?) (\(0x[0-9a-fA-F]+, 0x[0-9a-fA-F]+\)) ?cannot be created)");
    std::vector<std::string> classes;
    for (std::sregex_iterator it(report.begin(), report.end(), kMissing), end; it != end; ++it)
        classes.push_back("\"" + (*it)[2].str() + "\" " + (*it)[3].str());
    return classes;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

}  // namespace

std::string load_status_meaning(uint32_t status) {
    switch (status) {
        case 2: return "its data ended after the magic (status 2)";
        case 3: return "it cannot be opened, or it names no device driver (status 3)";
        case 5: return "a read error or a class nobody provides (status 5)";
        case 6: return "not a Vistrada document (status 6)";
    }
    return "status " + std::to_string(status);
}

// Prints nothing about modules that failed to load; setup_command_registry reads those from the
// registry afterwards.
void setup_registry(ClassRegistry& registry, const std::string& plugin_directory) {
    // Directory modules first, so that they can replace carried classes.
    if (!plugin_directory.empty()) registry.load_plugins(plugin_directory.c_str());
    register_carried_classes(registry);
    register_framework_classes(registry);
}

// A bad directory stops the command, but a module that does not load is just reported and the
// result is still 0: the document may not need it.
int setup_command_registry(const std::string& command, ClassRegistry& registry, const std::string& plugin_directory) {
    std::error_code error;
    if (!plugin_directory.empty() && !std::filesystem::is_directory(plugin_directory, error))
        return fail(command, "--plugins '" + plugin_directory + "'",
                    std::filesystem::exists(plugin_directory, error) ? "not a folder" : "no such folder", kNoInput);
    setup_registry(registry, plugin_directory);
    for (const std::string& problem : registry.plugin_problems())
        std::fprintf(stderr, "vistrada %s: a plug-in module did not load: %s\n", command.c_str(), problem.c_str());
    return 0;
}

int load_command_document(const std::string& command, const std::string& path, ClassRegistry& registry,
                          Document& document) {
    return load_with_hints(command, path, [&] { return load_document_file(path.c_str(), registry, document); });
}

int load_with_hints(const std::string& command, const std::string& path, const std::function<uint32_t()>& load) {
    std::string report;
    // The sink holds a reference to the local `report`, so the previous sink must be back in place
    // before this function returns.
    const MessageBoxSink previous = set_message_box_sink(
        [&report](const std::string& caption, const std::string& text, MessageIcon) {
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
            report += text + "\n";
        });
    const uint32_t status = load();
    set_message_box_sink(previous);
    if (status == 0) return 0;
    // The 0 is fail's return value, unused here; the load status itself is returned at the end.
    fail(command, "cannot load '" + path + "'", load_status_meaning(status), 0);
    const std::vector<std::string> classes = missing_classes(report);
    if (!classes.empty()) {
        const std::vector<std::string> modules = modules_beside(path);
        // The module list is left out when the document's folder has no .so files, so the line
        // then ends after "DIR".
        std::fprintf(stderr, "vistrada %s: no loaded module provides %s; --plugins DIR loads the modules (*.so) of DIR%s\n",
                     command.c_str(), joined(classes).c_str(),
                     modules.empty() ? "" : (" (beside the document: " + joined(modules) + ")").c_str());
    }
    return int(status);
}

}  // namespace vistrada::tools
