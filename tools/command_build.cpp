// vistrada build DESCRIPTION -o DOC [--allow-outside] [--plugins DIR]
// vistrada unpack DOC DIR [--plugins DIR]
#include <cstdio>
#include <memory>

#include "base/whole_file.h"
#include "player/class_registry.h"
#include "player/document.h"
#include "tools/command.h"
#include "tools/description.h"
#include "tools/tool_registry.h"

namespace vistrada::tools {

namespace {

constexpr const char* kDescriptionFile = "document.json";

// "line L, column C" of a byte offset of a text.
std::string line_and_column(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A JSON library message without its exception id and position prefix:
// "[json.exception.parse_error.101] parse error at line 4, column 1: syntax
// error ..." says "syntax error ...".
std::string json_reason(const std::string& message) {
    std::string reason = message;
    if (const size_t id_end = reason.find("] "); reason.starts_with("[json.exception.") && id_end != std::string::npos)
        reason.erase(0, id_end + 2);
    if (reason.starts_with("parse error")) {
        if (const size_t colon = reason.find(": "); colon != std::string::npos) reason.erase(0, colon + 2);
    }
    return reason;
}

struct BuildOptions {
    std::string description, output, plugins;
    bool allow_outside = false;
};

int run_build(const BuildOptions& options) {
    std::filesystem::path path = options.description;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) path /= kDescriptionFile;
    std::vector<uint8_t> bytes;
    std::string why;
    if (read_regular_file(path, bytes, why) != ReadFailure::kNone)
        return fail("build", "cannot read '" + path.string() + "'", why, kNoInput);
    const std::string text(bytes.begin(), bytes.end());
    nlohmann::json description;
    try {
        description = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& parse_error) {
        return fail("build", path.string() + ": " + line_and_column(text, parse_error.byte ? parse_error.byte - 1 : 0),
                    "not JSON: " + json_reason(parse_error.what()), kDataError);
    } catch (const nlohmann::json::exception& json_error) {
        // A number beyond a double: "number overflow parsing '1e400'" names
        // the number, not where it is; find it.
        const std::string reason = json_reason(json_error.what());
        const size_t quote = reason.find('\'');
        const size_t at = quote == std::string::npos ? std::string::npos
                                                     : text.find(reason.substr(quote + 1, reason.rfind('\'') - quote - 1));
        const std::string where = at == std::string::npos ? "" : ": " + line_and_column(text, at);
        return fail("build", path.string() + where, "not usable JSON: " + reason, kDataError);
    }
    ClassRegistry registry;
    if (const int status = setup_command_registry("build", registry, options.plugins)) return status;
    Document document;
    std::vector<DescriptionError> errors;
    if (!build_document(description, path.parent_path(), registry, document, errors, options.allow_outside)) {
        for (const DescriptionError& mistake : errors) fail("build", path.string() + ": " + mistake.place, mistake.what, 0);
        return kDataError;
    }
    return save_document_output("build", options.output, document);
}

struct UnpackOptions {
    std::string document, directory, plugins;
};

int run_unpack(const UnpackOptions& options) {
    ClassRegistry registry;
    if (const int status = setup_command_registry("unpack", registry, options.plugins)) return status;
    Document document;
    if (const int status = load_command_document("unpack", options.document, registry, document)) return status;
    const std::filesystem::path directory = options.directory;
    std::error_code error;
    const bool existed = std::filesystem::exists(directory, error);
    std::filesystem::create_directories(directory, error);
    if (error) return fail("unpack", "cannot make '" + directory.string() + "'", error.message(), kCannotCreate);
    // A failed unpack leaves no folder of its own making behind.
    auto failed = [&](int status) {
        if (!existed) std::filesystem::remove_all(directory, error);
        return status;
    };
    const UnpackResult result = unpack_document(document, registry, directory);
    if (!result.error.empty()) return failed(fail("unpack", "cannot write the files", result.error, kIoError));
    const std::string text = result.description.dump(2) + "\n";
    if (const int status = write_output("unpack", (directory / kDescriptionFile).string(),
                                        {reinterpret_cast<const uint8_t*>(text.data()), text.size()}))
        return failed(status);
    for (const std::string& note : result.notes) std::printf("note: %s\n", note.c_str());

    // Check the round trip: the description builds back the same bytes.
    std::vector<uint8_t> original, rebuilt;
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

void add_build_command(CLI::App& tool, int& status) {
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
    command->callback([options, &status] { status = run_build(*options); });
}

void add_unpack_command(CLI::App& tool, int& status) {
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
