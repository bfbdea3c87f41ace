/*
 * Plugs JPEG and JPEG 2000 decoding into the shared image importer. The constructor hands
 * decode_jpg to the base class, load_image reads the whole file and passes the bytes on, and
 * get_info words its label from the decoded pixel size.
 */
#include "effects/jpg_importer.h"

#include "effects/jpg_decoder.h"

namespace vistrada {

JPGImporterC::JPGImporterC(DataObject* parent) : ImageImporter(parent, decode_jpg) {}

PluginClass::ClassDescC* JPGImporterC::descriptor() {
    static const char* const kExtensions[] = {"jpg", "jp2", "jpc", "j2k", "j2c", "jpx", nullptr};
    static ClassDescFor<JPGImporterC> desc({kClassTypeFileImporter, class_ids::kJpgImage, super_class::kImageImporter,
                                            "VLM JPG Image", "VLM JPG/JPEG-2000 Importer", "res://JPGImageHelp.html",
                                            kExtensions, true});
    return &desc;
}

bool JPGImporterC::load_image(const char* path, uint32_t) {
    begin_import(path);
    std::vector<uint8_t> bytes;
    if (!read_file(path, bytes)) return false;
    // No signature test here: decode_jpg tells the formats apart by their magic bytes, so the
    // extension does not matter.
    return take_file_data(std::move(bytes));
}

const char* JPGImporterC::get_info() {
    const char* type_word = "?";
    switch (bytes_per_pixel()) {
    case 1: type_word = "ALPHA"; break;
    case 3: type_word = "RGB"; break;
    case 4: type_word = "RGBA"; break;
    default: break;
    }
    return format_info(type_word, true);
}

}  // namespace vistrada
