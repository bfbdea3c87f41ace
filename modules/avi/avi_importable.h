// "VLM AVI Video": an image importer whose picture is the frame of an AVI
// video at the file's local time.
//
// Like the image importers it keeps the file's bytes in the document and
// makes its texture lazily; unlike them its picture changes: `eval_state`
// brings the picture to a time of the file (the frame shown then: the first
// before the start, the last after the end) and the texture follows at the
// next bind. The picture is the video frame scaled to power-of-two sides
// (the next power of two up, at most 2048), RGB, bottom row first.
//
// Storage: chunk 0x1000 version 1 the file name (at most 255 characters);
// 0x2000 version 1 the loaded flag (1 byte); when loaded, 0x3000 version 1
// the file's size (4 bytes) and bytes. Files over kMaxFileSize are refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/gl_share_group.h"
#include "platform/video_decoder.h"
#include "player/carried_file.h"
#include "player/image_importable.h"

namespace vistrada::modules {

inline constexpr ClassId kAviVideoId{0x66600005, 0x10};

class AviImportable : public ImageImportable, public CarriedFile {
public:
    static constexpr uint32_t kMaxFileSize = 256u << 20;
    static constexpr int kMaxTextureSize = 2048;
    static constexpr uint32_t kMaxNameLength = 255;

    explicit AviImportable(DataObject* parent = nullptr);
    ~AviImportable() override;

    PluginObject* create() override { return new AviImportable(); }
    DataObject* create_child(DataObject* parent) override { return new AviImportable(parent); }
    void copy(DataObject* other) override;
    uint32_t save(ChunkWriter* writer) override;
    // A file that does not decode fails the load with 6 (wrong format); a
    // stored failed import (not loaded, no data) loads as such.
    uint32_t load(ChunkReader* reader) override;

    const char* get_filename() override { return file_name_.c_str(); }
    bool load_image(const char* path, uint32_t flags) override;
    // For the authoring tools (`vistrada build` names the file as the
    // description does, not by the path it was read from).
    std::vector<uint8_t> carried_file_bytes() override { return data_; }
    void set_stored_name(const char* name) override {
        file_name_ = std::string(name ? name : "").substr(0, kMaxNameLength);
    }
    void initialize(uint32_t reason, DeviceContext* devices, TimeContext* time) override;
    SuperClassId get_super_class_id() override { return super_class::kImageImporter; }
    ClassId get_class_id() override { return kAviVideoId; }
    const char* get_class_name() override { return "VLM AVI Video"; }
    const char* get_info() override;
    void eval_state(int32_t time, DeviceContext* devices, TimeContext* time_context) override;
    // The video's length in ticks of the last time context seen (by
    // `initialize` or `eval_state`; before any, 120 BPM in quarters), -1
    // when not loaded.
    int32_t get_duration() override;
    float get_end_label() override;  // the length in seconds
    ClassId get_default_effect() override { return class_ids::kSimpleImage; }

    float get_data_width() override { return float(decoder_.width()); }
    float get_data_height() override { return float(decoder_.height()); }
    int get_width() override { return texture_width_; }
    int get_height() override { return texture_height_; }
    int get_pitch() override { return texture_width_; }
    int get_bpp() override { return loaded_ ? 24 : 0; }
    const uint8_t* get_data() override { return pixels_.empty() ? nullptr : pixels_.data(); }
    // Flags 0x20 bilinear (else nearest), 0x10 clamp to the edge (else
    // repeat). Not loaded: nothing is bound.
    void bind_texture(DeviceDriver* device, uint32_t flags) override;
    uint32_t get_texture(DeviceDriver* device, bool* created) override;
    void release_texture() override;

    // Not in the slot table.
    bool is_loaded() const { return loaded_; }
    int current_frame() const { return decoder_.current_frame(); }
    const std::vector<uint8_t>& file_data() const { return data_; }

    static PluginClass::ClassDescC* descriptor();

private:
    // Drops the data, the picture and the texture.
    void forget();
    // Drops the picture (the data stays).
    void drop_picture();
    // Opens the data and reads the first picture; sets the loaded flag.
    bool decode();
    void read_picture();
    // Makes the texture, or brings it up to the current picture; true when
    // it made one.
    bool update_texture();

    std::string file_name_;
    std::vector<uint8_t> data_;
    bool loaded_ = false;
    platform::VideoDecoder decoder_;
    std::vector<uint8_t> pixels_;
    int texture_width_ = 0;
    int texture_height_ = 0;
    uint32_t texture_ = 0;
    GlShareGroup share_group_;  // of the texture
    bool texture_stale_ = false;
    double ticks_per_second_;
    std::string info_;
};

}  // namespace vistrada::modules
