// vistrada info DOC [--json] [--plugins DIR]
#include <cstdio>

#include "player/class_registry.h"
#include "player/document.h"
#include "tools/command.h"
#include "tools/document_report.h"
#include "tools/tool_registry.h"

namespace vistrada::tools {

// Loads one document and prints it to stdout, as a tree or, with --json, as JSON indented by two
// spaces. All arguments are checked before the registry is set up, and the registry is set up
// before the load that takes it. A load status other than zero becomes the exit status.
int run_info(const Arguments& arguments) {
    const Command& command = find_command("info");
    std::string path;
    std::string plugins;
    bool as_json = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--json") {
            as_json = true;
        } else if (argument == "--plugins") {
            // The increment steps onto the directory, so the loop does not read it again as a
            // document; with nothing after it, --plugins is a usage error.
            if (++i == arguments.size()) return usage_error(command, "--plugins needs a directory");
            plugins = arguments[i];
        } else if (!argument.empty() && argument[0] == '-') {
            return usage_error(command, "unknown option '" + argument + "'");
        } else if (path.empty()) {
            path = argument;
        } else {
            return usage_error(command, "only one document at a time");
        }
    }
    if (path.empty()) return usage_error(command, "which document?");

    ClassRegistry registry;
    setup_registry(registry, plugins);
    Document document;
    const uint32_t status = load_document_file(path.c_str(), registry, document);
    if (status != 0) return static_cast<int>(status);

    if (as_json) {
        std::printf("%s\n", document_to_json(document).dump(2).c_str());
    } else {
        std::printf("Document: %s\n", path.c_str());
        print_document_tree(document, stdout);
    }
    return 0;
}

}  // namespace vistrada::tools
