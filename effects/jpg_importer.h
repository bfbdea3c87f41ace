// "VLM JPG Image": imports JPEG and JPEG 2000 files (JP2, JPX and raw J2K,
// JPC, J2C code streams, told apart by their magic bytes). It keeps the
// whole file; JPEG decodes with libjpeg-turbo, JPEG 2000 with OpenJPEG.
#pragma once

#include "effects/image_importer.h"

namespace vistrada {

class JPGImporterC : public ImageImporter {
public:
    explicit JPGImporterC(DataObject* parent = nullptr);

    PluginObject* create() override { return new JPGImporterC(); }
    DataObject* create_child(DataObject* parent) override { return new JPGImporterC(parent); }
    bool load_image(const char* path, uint32_t flags) override;
    ClassId get_class_id() override { return class_ids::kJpgImage; }
    const char* get_class_name() override { return "VLM JPG Image"; }
    // "RGB 640x480x24 | ...", with ALPHA for one channel and RGBA for four.
    const char* get_info() override;

    static PluginClass::ClassDescC* descriptor();
};

}  // namespace vistrada
