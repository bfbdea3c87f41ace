// What the PNG and the JPG/JPEG-2000 importers share: the stored file bytes,
// the decoded pixels rescaled to power-of-two sizes, the lazily created
// texture, and their document chunks. The two classes differ in their class
// identity, in what of a file they keep, in their decoder and in their info
// text. This class adds no virtual operations: the image interface's slots
// stay the last ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/decoded_image.h"
#include "player/carried_file.h"
#include "player/image_importable.h"
#include "player/stored_file.h"

namespace vistrada {

class ImageImporter : public ImageImportable, public CarriedFile {
public:
    static constexpr uint32_t kNameChunk = stored_file::kNameChunk;
    static constexpr uint32_t kLoadedChunk = stored_file::kLoadedChunk;
    static constexpr uint32_t kDataChunk = stored_file::kDataChunk;
    static constexpr uint32_t kMaxNameLength = stored_file::kMaxNameLength;

    ~ImageImporter() override;

    // A deep copy: the copy owns its own file data and pixels and makes its
    // own texture when it is first bound.
    void copy(DataObject* other) override;
    // 0x1000 v1 the file name (at most 255 characters); 0x2000 v1 the loaded
    // flag (1 byte); when loaded, 0x3000 v1 the data size (u32) and the data.
    uint32_t save(ChunkWriter* writer) override;
    // Reads those chunks (others are skipped), then decodes the data: the
    // last status on success, else 6 (wrong file format).
    uint32_t load(ChunkReader* reader) override;

    const char* get_filename() override { return file_name_.c_str(); }
    // Takes the OpenGL device from the context; with reason 2 and a device
    // whose state value is 2 the texture is deleted first. A loaded image then
    // gets its texture.
    void initialize(uint32_t reason, DeviceContext* devices, TimeContext* time) override;
    SuperClassId get_super_class_id() override { return super_class::kImageImporter; }
    ClassId get_default_effect() override { return class_ids::kSimpleImage; }

    float get_data_width() override { return float(source_width_); }
    float get_data_height() override { return float(source_height_); }
    int get_width() override { return int(texture_width_); }
    int get_height() override { return int(texture_height_); }
    int get_pitch() override { return int(texture_width_); }
    int get_bpp() override { return int(bytes_per_pixel_ * 8); }
    const uint8_t* get_data() override { return pixels_.empty() ? nullptr : pixels_.data(); }
    // Enables 2-D texturing (3-D and cube maps off) and binds the texture,
    // creating it first if needed; flags 0x20 linear (else nearest), 0x10
    // clamp (else repeat). Without a loaded image nothing is bound.
    void bind_texture(DeviceDriver* device, uint32_t flags) override;
    uint32_t get_texture(DeviceDriver* device, bool* created) override;
    void release_texture() override;

    // Not in the slot table.
    bool is_loaded() const { return loaded_; }
    // Why the last import or load failed (empty after a success).
    const std::string& get_load_error() const { return load_error_; }
    const std::vector<uint8_t>& get_file_data() const { return file_data_; }
    uint32_t get_texture_name() const { return texture_; }
    // For the authoring tools: the file as imported, and the stored name.
    std::vector<uint8_t> carried_file_bytes() override { return file_data_; }
    void set_stored_name(const char* name) override { file_name_ = std::string(name ? name : "").substr(0, kMaxNameLength); }

protected:
    using Decoder = bool (*)(const uint8_t* data, size_t size, DecodedImage& image, std::string& error);

    ImageImporter(DataObject* parent, Decoder decoder);

    // Starts an import: name := path, not loaded, no texture, no data.
    void begin_import(const char* path);
    // Reads a whole file (at most kMaxImageFileBytes); false with the load
    // error set when it cannot.
    bool read_file(const char* path, std::vector<uint8_t>& bytes);
    // Records why an import failed.
    void fail_import(const std::string& why) { load_error_ = why; }
    // Keeps the bytes as the file data and decodes them.
    bool take_file_data(std::vector<uint8_t> bytes);
    // Decodes the file data into the pixels (rescaled to powers of two);
    // sets the loaded flag.
    bool decode();

    // "%s %dx%dx%d | %.2fKB | %.2fKB | %dx%d", or without the bits per pixel.
    const char* format_info(const char* type_word, bool with_bits);

    int header_bit_depth() const { return bit_depth_; }
    int header_colour_type() const { return colour_type_; }
    uint32_t bytes_per_pixel() const { return bytes_per_pixel_; }

private:
    void create_texture();

    Decoder decoder_;
    std::vector<uint8_t> file_data_;
    uint32_t texture_width_ = 0;
    uint32_t texture_height_ = 0;
    int bit_depth_ = 0;
    std::vector<uint8_t> pixels_;
    uint32_t bytes_per_pixel_ = 0;
    uint32_t source_width_ = 0;
    uint32_t source_height_ = 0;
    int colour_type_ = -1;
    std::string file_name_;
    uint32_t texture_ = 0;
    bool loaded_ = false;
    std::string load_error_;
    std::string info_;
};

}  // namespace vistrada
