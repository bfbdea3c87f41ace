/*
 * Feeds PNG files to the shared image importer with the 8-byte signature removed. load_image
 * checks and strips it, decode_png works on what remains, and carried_file_bytes puts it back to
 * give the complete file again.
 */
#include "effects/png_importer.h"

#include <algorithm>
#include <iterator>

#include "effects/png_decoder.h"

namespace vistrada {

PNGImporterC::PNGImporterC(DataObject* parent) : ImageImporter(parent, decode_png) {}

PluginClass::ClassDescC* PNGImporterC::descriptor() {
    static const char* const kExtensions[] = {"png", nullptr};
    static ClassDescFor<PNGImporterC> desc({kClassTypeFileImporter, class_ids::kPngImage, super_class::kImageImporter,
                                            "VLM PNG Image", "VLM PNG Image Importer", "res://PNGImageHelp.html",
                                            kExtensions, true});
    return &desc;
}

bool PNGImporterC::load_image(const char* path, uint32_t) {
    begin_import(path);
    std::vector<uint8_t> bytes;
    if (!read_file(path, bytes)) return false;
    // The size goes first, so the comparison cannot run past the end of a file shorter than 8
    // bytes.
    if (bytes.size() < std::size(kPngSignature) ||
        !std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) {
        fail_import("not a PNG file (it does not start with the PNG signature)");
        return false;
    }
    bytes.erase(bytes.begin(), bytes.begin() + std::size(kPngSignature));
    return take_file_data(std::move(bytes));
}

const char* PNGImporterC::get_info() {
    const char* type_word = "?";
    // These are the header's colour types, not the decoded layout: a grey file decodes to RGB but
    // still shows GRAY.
    switch (header_colour_type()) {
    case 0: type_word = "GRAY"; break;
    case 2: type_word = "RGB"; break;
    case 3: type_word = "PAL"; break;
    case 4: type_word = "GRAYA"; break;
    case 6: type_word = "RGBA"; break;
    default: break;
    }
    return format_info(type_word, header_colour_type() != 3);
}

std::vector<uint8_t> PNGImporterC::carried_file_bytes() {
    const std::vector<uint8_t>& data = get_file_data();
    // No data gives an empty result rather than a lone signature.
    if (data.empty()) return {};
    std::vector<uint8_t> file(std::begin(kPngSignature), std::end(kPngSignature));
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

}  // namespace vistrada
