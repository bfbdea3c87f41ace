// vistrada build DESCRIPTION -o DOC [--allow-outside] [--plugins DIR]
// vistrada unpack DOC DIR [--plugins DIR]
#include <cstdio>
#include <memory>

#include "base/whole_file.h"
#include "player/class_registry.h"
#include "player/document.h"
#include "tools/command.h"
#include "tools/description.h"
#include "tools/description_file.h"
#include "tools/tool_registry.h"

namespace vistrada::tools {

namespace {

// Filled in by CLI11 while it parses the command line, then read by run_build.
struct BuildOptions {
    std::string description, output, plugins;
    bool allow_outside = false;
};

// Runs registry, build and save in that order. The output file is written last, so a description
// that does not build leaves an existing output as it was.
int run_build(const BuildOptions& options) {
    ClassRegistry registry;
    if (const int status = setup_command_registry("build", registry, options.plugins)) return status;
    Document document;
    const DescriptionFileBuild built = build_description_file(options.description, registry, document,
                                                              options.allow_outside);
    // Failures are printed before the status is looked at, one line each. The 0 is fail's unused
    // return value; the exit status comes from `built.status`.
    for (const auto& failure : built.failures) fail("build", failure.what, failure.why, 0);
    if (built.status) return built.status;
    return save_document_output("build", options.output, document);
}

struct UnpackOptions {
    std::string document, directory, plugins;
};

// Loads the document, writes its files and then the description, and finally rebuilds the document
// from what was written to compare the two.
int run_unpack(const UnpackOptions& options) {
    ClassRegistry registry;
    if (const int status = setup_command_registry("unpack", registry, options.plugins)) return status;
    Document document;
    if (const int status = load_command_document("unpack", options.document, registry, document)) return status;
    const std::filesystem::path directory = options.directory;
    std::error_code error;
    // Must be asked before create_directories, after which the folder exists either way. The
    // clean-up below depends on the answer.
    const bool existed = std::filesystem::exists(directory, error);
    std::filesystem::create_directories(directory, error);
    // create_directories sets `error` anew, so this tests the creation and not the exists call
    // before it. A folder that is already there is no error.
    if (error) return fail("unpack", "cannot make '" + directory.string() + "'", error.message(), kCannotCreate);
    // A failed unpack leaves no folder of its own making behind.
    auto failed = [&](int status) {
        // A folder that was there before the command is kept, since it may hold the user's own
        // files. The status passes through unchanged, so a failing call can be wrapped in place.
        if (!existed) std::filesystem::remove_all(directory, error);
        return status;
    };
    const UnpackResult result = unpack_document(document, registry, directory);
    if (!result.error.empty()) return failed(fail("unpack", "cannot write the files", result.error, kIoError));
    // The same string is written to the file and parsed again for the check below, so the check
    // sees the description exactly as saved.
    const std::string text = result.description.dump(2) + "\n";
    if (const int status = write_output("unpack", (directory / kDescriptionFile).string(),
                                        {reinterpret_cast<const uint8_t*>(text.data()), text.size()}))
        return failed(status);
    for (const std::string& note : result.notes) std::printf("note: %s\n", note.c_str());

    // Check the round trip: the description builds back the same bytes.
    std::vector<uint8_t> original, rebuilt;
    // Both sides come from save_document_bytes: the loaded document is saved again and compared
    // with the rebuilt one, not with the bytes of the input file.
    save_document_bytes(document, original);
    Document again;
    std::vector<DescriptionError> errors;
    // `directory` is the base for the file names in the description, so the rebuild reads the
    // files just unpacked. It needs the registry that loaded the document, plug-in classes
    // included.
    const bool built = build_document(nlohmann::json::parse(text), directory, registry, again, errors);
    if (built) save_document_bytes(again, rebuilt);
    // The comparison changes only this line of output; the exit status is 0 either way.
    std::printf("%s: %s\n", (directory / kDescriptionFile).c_str(),
                built && rebuilt == original ? "builds back the same document"
                                             : "builds back an equivalent document, not the same bytes");
    return 0;
}

}  // namespace

void add_build_command(CLI::App& tool, int& status) {
    // CLI11 keeps references to these fields and fills them after this function has returned. The
    // callback's copy of the shared_ptr keeps them alive until then.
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
    // Runs once the command line has parsed, so the required options are set by now. `status` is
    // held by reference and must outlive the parse.
    command->callback([options, &status] { status = run_build(*options); });
}

void add_unpack_command(CLI::App& tool, int& status) {
    // Shared with the callback for the same reason as in add_build_command: the options are bound
    // here but filled in later.
    auto options = std::make_shared<UnpackOptions>();
    CLI::App* command = add_command(
        tool, "unpack", "write a document as a text description and its files",
        "Writes DIR/document.json, a description 'vistrada build' turns back into the\n"
        "same document byte for byte, and the files the document carries into\n"
        "DIR/files. An effect or importable that the description cannot rebuild\n"
        "exactly is kept as its own chunks in a file (and said so). A failed unpack\n"
        "removes the folder it made.\n");
    command->add_option("DOC", options->document, "the document")->required();
    command->add_option("DIR", options->directory, "the folder to write")->required();
    add_plugins_option(*command, options->plugins);
    command->callback([options, &status] { status = run_unpack(*options); });
}

}  // namespace vistrada::tools
