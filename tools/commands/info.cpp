// vistrada info DOC [--json] [--plugins DIR]
#include <cstdio>
#include <memory>

#include "player/class_registry.h"
#include "player/document.h"
#include "tools/authoring/name_encoding.h"
#include "tools/cli/command_line.h"
#include "tools/cli/tool_registry.h"
#include "tools/commands/commands.h"
#include "tools/reports/document_report.h"

namespace vistrada::tools {

namespace {

// Loads one document and prints its tree on stdout, as text or as JSON. add_info_command binds the
// command line to a shared InfoOptions; after parsing, the callback hands them to run_info, whose
// return value becomes the caller's exit status. A setup or loading step that fails returns its
// nonzero status at once, before any of the tree is printed.
struct InfoOptions {
    std::string path;
    std::string plugins;
    bool as_json = false;
};

int run_info(const InfoOptions& options) {
    // Declared before the document so that it is destroyed after it: the document is loaded with
    // this registry, which setup has filled using the plugins folder.
    ClassRegistry registry;
    if (const int status = setup_command_registry("info", registry, options.plugins)) return status;
    Document document;
    if (const int status = load_command_document("info", options.path, registry, document)) return status;

    if (options.as_json) {
        std::printf("%s\n", document_to_json(document).dump(2).c_str());
    } else {
        std::printf("Document: %s\n", printable_name(path_text(options.path)).c_str());
        print_document_tree(document, stdout);
    }
    return 0;
}

}  // namespace

void add_info_command(CLI::App& tool, int& status) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* command = add_command(
        tool, "info", "print a document's tree",
        "Prints the document's music file, device driver, file list and composition\n"
        "(layers, effects and their time segments; under a scene player, the scene\n"
        "parameter gizmos its scene's tracks publish, marked \"hidden\" where the scene\n"
        "hides them). With --json, prints the same tree\n"
        "as one JSON object (docs/info-json.md describes it). Stored names are read as\n"
        "Windows-1252; text output shows control characters in them as \\xHH.\n");
    command->add_option("DOC", options->path, "the document")->required();
    command->add_flag("--json", options->as_json, "print JSON instead of text");
    add_plugins_option(*command, options->plugins);
    // The captured pointer keeps the options alive after this function returns, since the parser
    // writes into them later. status is held by reference and must outlive the parse.
    command->callback([options, &status] { status = run_info(*options); });
}

}  // namespace vistrada::tools
