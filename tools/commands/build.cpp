// vistrada build DESCRIPTION -o DOC [--allow-outside] [--plugins DIR]
#include <cstdio>
#include <memory>

#include "base/whole_file.h"
#include "player/class_registry.h"
#include "player/document.h"
#include "tools/authoring/description.h"
#include "tools/authoring/description_file.h"
#include "tools/cli/command_line.h"
#include "tools/cli/tool_registry.h"
#include "tools/commands/commands.h"

namespace vistrada::tools {

namespace {

struct BuildOptions {
    std::string description, output, plugins;
    bool allow_outside = false;
};

// Each step runs only if the one before it gave status 0, so a build that fails never reaches the
// save and writes no output.
int run_build(const BuildOptions& options) {
    // Declared before the document and so destroyed after it.
    ClassRegistry registry;
    if (const int status = setup_command_registry("build", registry, options.plugins)) return status;
    Document document;
    const DescriptionFileBuild built = build_description_file(options.description, registry, document,
                                                              options.allow_outside);
    // Every failure is reported before the status is looked at, so one run shows them all. The 0
    // given to fail is not used as the exit status; built.status alone decides whether the command
    // stops here.
    for (const auto& failure : built.failures) fail("build", failure.what, failure.why, 0);
    if (built.status) return built.status;
    return save_document_output("build", options.output, document);
}

}  // namespace

void add_build_command(CLI::App& tool, int& status) {
    // Held by shared_ptr because the options below bind to its fields and the callback reads them
    // during parsing, after this function has returned.
    auto options = std::make_shared<BuildOptions>();
    CLI::App* command = add_command(
        tool, "build", "build a document from a text description",
        "Builds a document from a JSON description (docs/description.md; the schema of\n"
        "'vistrada info --json'), DESCRIPTION being the file or a folder with\n"
        "document.json. Importables name the file to import (\"import\":\n"
        "\"files/logo.png\") relative to the description, in its folder or below; every\n"
        "field left out takes its class's default. Names are written as text and stored\n"
        "as Windows-1252. Errors name the place in the description as a JSON pointer.\n");
    command->add_option("DESCRIPTION", options->description, "the description file or its folder")->required();
    command->add_option("-o,--output", options->output, "the document to write")->option_text("DOC")->required();
    command->add_flag("--allow-outside", options->allow_outside,
                      "also take files from outside the description's folder");
    add_plugins_option(*command, options->plugins);
    // status is captured by reference, so the caller's variable has to live until parsing has run
    // this callback.
    command->callback([options, &status] { status = run_build(*options); });
}

}  // namespace vistrada::tools
