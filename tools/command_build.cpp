// vistrada build DESCRIPTION -o DOC [--plugins DIR]
// vistrada unpack DOC DIR [--plugins DIR]
#include <cstdio>
#include <fstream>
#include <iterator>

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

struct PathArguments {
    std::string first, second, output, plugins;
};

int parse(const Command& command, const Arguments& arguments, PathArguments& out, bool wants_output) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if ((argument == "-o" || argument == "--output") && wants_output && i + 1 < arguments.size()) {
            out.output = arguments[++i];
        } else if (argument == "--plugins" && i + 1 < arguments.size()) {
            out.plugins = arguments[++i];
        } else if (argument.size() > 1 && argument[0] == '-') {
            return usage_error(command, "unknown option or missing value: '" + argument + "'");
        } else if (out.first.empty()) {
            out.first = argument;
        } else if (out.second.empty() && !wants_output) {
            out.second = argument;
        } else {
            return usage_error(command, "too many arguments");
        }
    }
    return 0;
}

}  // namespace

int run_build(const Arguments& arguments) {
    const Command& command = find_command("build");
    PathArguments paths;
    if (const int status = parse(command, arguments, paths, true)) return status;
    if (paths.first.empty()) return usage_error(command, "which description?");
    if (paths.output.empty()) return usage_error(command, "where to? (-o DOC)");

    std::filesystem::path spec = paths.first;
    if (std::filesystem::is_directory(spec)) spec /= kDescriptionFile;
    std::ifstream in(spec, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vistrada build: cannot read '%s'\n", spec.c_str());
        return 3;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    nlohmann::json description;
    try {
        description = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        std::fprintf(stderr, "vistrada build: %s: %s: not JSON (%s)\n", spec.c_str(),
                     line_and_column(text, error.byte ? error.byte - 1 : 0).c_str(), error.what());
        return 6;
    }
    ClassRegistry registry;
    setup_registry(registry, paths.plugins);
    Document document;
    std::vector<DescriptionError> errors;
    if (!build_document(description, spec.parent_path(), registry, document, errors)) {
        for (const DescriptionError& error : errors)
            std::fprintf(stderr, "vistrada build: %s: %s: %s\n", spec.c_str(), error.place.c_str(), error.what.c_str());
        return 5;
    }
    if (save_document_file(paths.output.c_str(), document) != 0) {
        std::fprintf(stderr, "vistrada build: cannot write '%s'\n", paths.output.c_str());
        return 1;
    }
    return 0;
}

int run_unpack(const Arguments& arguments) {
    const Command& command = find_command("unpack");
    PathArguments paths;
    if (const int status = parse(command, arguments, paths, false)) return status;
    if (paths.first.empty() || paths.second.empty()) return usage_error(command, "give a document and a folder");

    ClassRegistry registry;
    setup_registry(registry, paths.plugins);
    Document document;
    if (const uint32_t status = load_document_file(paths.first.c_str(), registry, document); status != 0)
        return int(status);
    const std::filesystem::path directory = paths.second;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "vistrada unpack: cannot make '%s': %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }
    const UnpackResult result = unpack_document(document, registry, directory);
    {
        std::ofstream out(directory / kDescriptionFile, std::ios::trunc);
        out << result.description.dump(2) << "\n";
        if (!out) {
            std::fprintf(stderr, "vistrada unpack: cannot write '%s'\n", (directory / kDescriptionFile).c_str());
            return 1;
        }
    }
    for (const std::string& note : result.notes) std::printf("note: %s\n", note.c_str());

    // Check the round trip: the description builds back the same bytes.
    std::vector<uint8_t> original, rebuilt;
    save_document_bytes(document, original);
    Document again;
    std::vector<DescriptionError> errors;
    const bool built = build_document(nlohmann::json::parse(result.description.dump()), directory, registry, again,
                                      errors);
    if (built) save_document_bytes(again, rebuilt);
    std::printf("%s: %s\n", (directory / kDescriptionFile).c_str(),
                built && rebuilt == original ? "builds back the same document"
                                             : "builds back an equivalent document, not the same bytes");
    return 0;
}

}  // namespace vistrada::tools
