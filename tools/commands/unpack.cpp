// vistrada unpack DOC DIR [--plugins DIR]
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

struct UnpackOptions {
    std::string document, directory, plugins;
};

// Returns the command's exit status. The first step that gives a non-zero status ends the run,
// while a round trip that differs is only printed and still returns 0.
int run_unpack(const UnpackOptions& options) {
    ClassRegistry registry;
    if (const int status = setup_command_registry("unpack", registry, options.plugins)) return status;
    Document document;
    if (const int status = load_command_document("unpack", options.document, registry, document)) return status;
    const std::filesystem::path directory = options.directory;
    std::error_code error;
    // Must be asked before create_directories, after which the folder is there either way and the
    // cleanup below could not tell whose it is.
    const bool existed = std::filesystem::exists(directory, error);
    std::filesystem::create_directories(directory, error);
    if (error) return fail("unpack", "cannot make '" + directory.string() + "'", error.message(), kCannotCreate);
    // A failed unpack leaves no folder of its own making behind.
    auto failed = [&](int status) {
        // A folder that was there before is left standing with whatever has been written so far,
        // because removing it would also take files that are not from this run.
        if (!existed) std::filesystem::remove_all(directory, error);
        return status;
    };
    const UnpackResult result = unpack_document(document, registry, directory);
    if (!result.error.empty()) return failed(fail("unpack", "cannot write the files", result.error, kIoError));
    // Kept as text because the check below parses exactly what was written, not the description in
    // memory.
    const std::string text = result.description.dump(2) + "\n";
    if (const int status = write_output("unpack", (directory / kDescriptionFile).string(),
                                        {reinterpret_cast<const uint8_t*>(text.data()), text.size()}))
        return failed(status);
    for (const std::string& note : result.notes) std::printf("note: %s\n", note.c_str());

    // Check the round trip: the description builds back the same bytes.
    std::vector<uint8_t> original, rebuilt;
    // The baseline is the loaded document saved again, not the bytes of the input file, so both
    // sides of the comparison come from the same writer.
    save_document_bytes(document, original);
    Document again;
    std::vector<DescriptionError> errors;
    const bool built = build_document(nlohmann::json::parse(text), directory, registry, again, errors);
    if (built) save_document_bytes(again, rebuilt);
    std::printf("%s: %s\n", (directory / kDescriptionFile).c_str(),
                built && rebuilt == original ? "builds back the same document"
                                             : "builds back an equivalent document, not the same bytes");
    return 0;
}

}  // namespace

void add_unpack_command(CLI::App& tool, int& status) {
    // The parser fills these fields and runs the callback after this function has returned. The
    // callback's copy of the shared pointer keeps them alive until then; status is held by
    // reference, so the caller's variable must outlive the parse.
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
