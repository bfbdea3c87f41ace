// vistrada import DOC IMAGE... [-o OUT] [--new [WxH]] [--layers] [--plugins DIR]
#include <cstdio>
#include <filesystem>

#include "player/class_registry.h"
#include "player/document.h"
#include "player/file_list.h"
#include "player/importable.h"
#include "tools/command.h"
#include "tools/image_document.h"
#include "tools/size_argument.h"
#include "tools/tool_registry.h"

namespace vistrada::tools {

namespace {

struct ImportOptions {
    std::string document;
    std::vector<std::string> images;
    std::string output;
    std::string plugins;
    bool create = false;
    int width = 640, height = 480;
    bool layers = false;
};

int parse(const Arguments& arguments, ImportOptions& options) {
    const Command& command = find_command("import");
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-o" || argument == "--output") {
            if (++i == arguments.size()) return usage_error(command, argument + " needs a file");
            options.output = arguments[i];
        } else if (argument == "--plugins") {
            if (++i == arguments.size()) return usage_error(command, "--plugins needs a directory");
            options.plugins = arguments[i];
        } else if (argument == "--new") {
            options.create = true;
            // An optional size follows.
            if (i + 1 < arguments.size() && parse_size(arguments[i + 1], options.width, options.height)) ++i;
        } else if (argument == "--layers") {
            options.layers = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return usage_error(command, "unknown option '" + argument + "'");
        } else if (options.document.empty()) {
            options.document = argument;
        } else {
            options.images.push_back(argument);
        }
    }
    if (options.document.empty()) return usage_error(command, "which document?");
    if (options.images.empty()) return usage_error(command, "which images?");
    return 0;
}

}  // namespace

int run_import(const Arguments& arguments) {
    ImportOptions options;
    if (const int status = parse(arguments, options)) return status;

    ClassRegistry registry;
    setup_registry(registry, options.plugins);
    Document document;
    if (options.create) {
        std::error_code error;
        if (std::filesystem::exists(options.document, error) && options.output.empty()) {
            std::fprintf(stderr,
                         "vistrada import: '%s' exists; --new would replace it (give -o OUT to write elsewhere, or "
                         "leave out --new to add to it)\n",
                         options.document.c_str());
            return 1;
        }
        if (!start_document(registry, document, options.width, options.height)) {
            std::fprintf(stderr, "vistrada import: the OpenGL device driver cannot be created\n");
            return 1;
        }
    } else if (const uint32_t status = load_document_file(options.document.c_str(), registry, document); status != 0) {
        return int(status);
    }

    for (const std::string& path : options.images) {
        std::string error;
        FileHandle* file = import_file(registry, document, path, error);
        if (!file) {
            std::fprintf(stderr, "vistrada import: %s\n", error.c_str());
            return 1;
        }
        Importable& importable = *file->get_importable();
        std::printf("[%d] %s \"%s\": %s\n", document.file_list->index_of(file), importable.get_class_name(),
                    importable.get_filename(), importable.get_info());
        if (options.layers &&
            !add_image_layer(registry, document, file, std::filesystem::path(path).filename().string())) {
            std::fprintf(stderr, "vistrada import: no effect class shows \"%s\" (its default effect is missing)\n",
                         importable.get_class_name());
            return 1;
        }
    }

    const std::string& target = options.output.empty() ? options.document : options.output;
    if (save_document_file(target.c_str(), document) != 0) {
        std::fprintf(stderr, "vistrada import: cannot write '%s'\n", target.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vistrada::tools
