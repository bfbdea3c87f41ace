// vistrada import DOC IMAGE... [-o OUT] [--new [WxH]] [--layers] [--plugins DIR]
#include <cstdio>
#include <filesystem>
#include <memory>

#include "player/class_registry.h"
#include "player/document.h"
#include "player/file_list.h"
#include "player/image_importable.h"
#include "player/importable.h"
#include "tools/command.h"
#include "tools/image_document.h"
#include "tools/name_encoding.h"
#include "tools/size_argument.h"
#include "tools/tool_registry.h"

namespace vistrada::tools {

namespace {

// The width and height hold for --new without a size; when an existing document is read they are
// not used.
struct ImportOptions {
    std::string document;
    std::vector<std::string> images;
    std::string output;
    std::string plugins;
    bool create = false;
    int width = 640, height = 480;
    bool layers = false;
};

// The player keeps textures of 1 byte per pixel as alpha and draws those of
// other sizes than 1, 3 and 4 untextured: say so, and how to convert.
void warn_about_texture(const std::string& path, Importable& importable) {
    // Importables of other kinds have no pixel depth to judge and pass without a warning.
    auto* image = dynamic_cast<ImageImportable*>(&importable);
    if (!image) return;
    // Bits for the whole pixel, not per channel: 24 and 32 are silent, 8 gets the alpha warning,
    // and 16 (grey with alpha) or 48 (RGB with 16-bit channels) the untextured one. A depth of 0
    // is let through without a word.
    const int bits = image->get_bpp();
    if (bits == 8) {
        std::fprintf(stderr,
                     "vistrada import: warning: '%s' has one channel (grey), which the player uses as an alpha "
                     "texture (transparency, no colour); for grey pixels convert it to RGB, e.g. 'convert IN "
                     "-type TrueColor OUT.png'\n",
                     path.c_str());
    } else if (bits != 24 && bits != 32 && bits != 0) {
        std::fprintf(stderr,
                     "vistrada import: warning: '%s' has %d bits per pixel (16-bit channels, or grey with alpha), "
                     "which the player draws untextured (a white box); convert it to 8-bit RGB or RGBA, e.g. "
                     "'convert IN -depth 8 -type TrueColorAlpha OUT.png'\n",
                     path.c_str(), bits);
    }
}

// The image files as given; 66 (said) for one that is missing or not a
// regular file.
int check_images_exist(const std::vector<std::string>& images) {
    // Stops at the first bad path. The error_code form of status does not throw for a missing file
    // but reports it as not found, and it follows links, so a link to a regular file passes.
    for (const std::string& path : images) {
        std::error_code error;
        const auto status = std::filesystem::status(path, error);
        if (!std::filesystem::is_regular_file(status))
            return fail("import", "cannot read '" + path + "'",
                        std::filesystem::exists(status) ? "not a regular file" : "no such file", kNoInput);
    }
    return 0;
}

// Takes the options by value because it edits them: a leading size is removed from the image list.
// The document is changed in memory and written once at the end, so an early return leaves the
// files on disk alone.
int run_import(ImportOptions options) {
    // "--new WxH IMAGE...": the size given right after --new.
    std::string size_error;
    // --new is a flag, so CLI11 puts the size among the images: "DOC --new 800x600 a.png" arrives
    // as the images "800x600" and "a.png". The size is taken out only if another image remains and
    // no file has that name. When the first entry is no size, parse_size leaves 640x480 in place.
    if (options.create && options.images.size() > 1 && !std::filesystem::exists(options.images.front()) &&
        parse_size(options.images.front(), kMaxLayoutSide, options.width, options.height, size_error))
        options.images.erase(options.images.begin());
    // Has to follow the removal of the size, which would otherwise be reported as a missing image.
    // It comes before the registry and the document, so a mistyped path fails early.
    if (const int status = check_images_exist(options.images)) return status;

    ClassRegistry registry;
    if (const int status = setup_command_registry("import", registry, options.plugins)) return status;
    Document document;
    if (options.create) {
        std::error_code error;
        // Without -o the new document is written to DOC, so an existing file there is refused.
        // With -o, DOC is neither read nor written in this mode.
        if (std::filesystem::exists(options.document, error) && options.output.empty())
            return usage_error("import", "'" + options.document +
                                             "' exists; --new would replace it (give -o OUT to write elsewhere, or "
                                             "leave out --new to add to it)");
        if (!start_document(registry, document, options.width, options.height))
            return fail("import", "cannot start a document", "the OpenGL device driver cannot be created",
                        kInternalError);
    } else if (const int status = load_command_document("import", options.document, registry, document)) {
        // The load has already printed its reasons, so the status is just passed on.
        return status;
    }

    // Images go in as ordered on the command line, which also sets the order of the new layers. A
    // path given twice is imported twice as far as this loop is concerned.
    for (const std::string& path : options.images) {
        std::string error;
        FileHandle* file = import_file(registry, document, path, error);
        if (!file) return fail("import", "'" + path + "'", error, kDataError);
        Importable& importable = *file->get_importable();
        // Printed as soon as an image is in, so these lines can appear even if a later image fails
        // and nothing is saved.
        std::printf("[%d] %s \"%s\": %s\n", document.file_list->index_of(file), importable.get_class_name(),
                    printable_name(importable.get_filename()).c_str(), importable.get_info());
        // A warning does not stop the import; the picture is kept as it is.
        warn_about_texture(path, importable);
        // Needs the handle import_file returned, so the layer is added after its file. The layer
        // is named after the file without its folder.
        if (options.layers &&
            !add_image_layer(registry, document, file, std::filesystem::path(path).filename().string()))
            return fail("import", "cannot add a layer for '" + path + "'",
                        std::string("no effect class shows \"") + importable.get_class_name() +
                            "\" (its default effect is missing)",
                        kDataError);
    }
    // The one place that writes. Reaching it means that every image, and every layer asked for,
    // was added.
    return save_document_output("import", options.output.empty() ? options.document : options.output, document);
}

}  // namespace

void add_import_command(CLI::App& tool, int& status) {
    // Bound by reference below and filled during the parse, so the callback shares ownership to
    // keep the options alive after this function returns.
    auto options = std::make_shared<ImportOptions>();
    CLI::App* command = add_command(
        tool, "import", "add image files to a document",
        "Imports each IMAGE into the document's file list, as the editor would, and\n"
        "writes the document back (or to OUT). The importer is chosen by the file's\n"
        "extension (\"VLM PNG Image\": png; \"VLM JPG Image\": jpg, jp2, jpc, j2k, j2c,\n"
        "jpx), else by its first bytes (PNG, JPEG, JP2 or JPEG 2000 code stream). The\n"
        "file's bytes are kept inside the document. Prints each new file's index and\n"
        "info text, and warns of pictures the player cannot show in colour (grey\n"
        "pictures become alpha textures; 16-bit channels draw untextured). Nothing is\n"
        "written when any image fails to import.\n");
    command->add_option("DOC", options->document, "the document")->required();
    // Being a vector, this takes the positional arguments left after DOC, among them the size that
    // may follow --new.
    command->add_option("IMAGE", options->images, "the image files")->required();
    command->add_option("-o,--output", options->output, "write the document to OUT instead of DOC")
        ->option_text("OUT");
    // The option text changes just the help: a flag takes no value of its own, which is why
    // run_import looks for the size in the image list.
    command
        ->add_flag("--new", options->create,
                   "start a new document (composition \"Main Scene\", default 640x480, the OpenGL device "
                   "driver) instead of reading DOC, of size WxH when that follows; refuses to replace an "
                   "existing DOC unless -o is given")
        ->option_text("[WxH]");
    command->add_flag("--layers", options->layers,
                      "also add one layer per image, after the existing ones, holding the image's default "
                      "effect (\"VLM Simple Image\") centred on the layout for the whole composition");
    add_plugins_option(*command, options->plugins);
    // Passes a copy, so run_import's edits do not reach the options bound to the command line.
    command->callback([options, &status] { status = run_import(*options); });
}

}  // namespace vistrada::tools
