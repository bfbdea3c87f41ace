// "VLM PNG Image": imports PNG files. It keeps the file without its 8-byte
// signature and decodes it with libpng.
#pragma once

#include "effects/image_importer.h"

namespace vistrada {

class PNGImporterC : public ImageImporter {
public:
    explicit PNGImporterC(DataObject* parent = nullptr);

    PluginObject* create() override { return new PNGImporterC(); }
    DataObject* create_child(DataObject* parent) override { return new PNGImporterC(parent); }
    // The file must start with the PNG signature; the rest becomes the data.
    bool load_image(const char* path, uint32_t flags) override;
    // The stored data is the file without its signature.
    std::vector<uint8_t> carried_file_bytes() override;
    ClassId get_class_id() override { return class_ids::kPngImage; }
    const char* get_class_name() override { return "VLM PNG Image"; }
    // "PAL 32x32 | ..." for palette images, else "RGB 640x480x24 | ...".
    const char* get_info() override;

    static PluginClass::ClassDescC* descriptor();
};

}  // namespace vistrada
