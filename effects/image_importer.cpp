/*
 * Keeps an image file's original bytes together with its decoded pixels, and makes an OpenGL
 * texture from the pixels when one is needed. The bytes arrive from a stored document through
 * load() or from an import through take_file_data(), and both end in decode(), which fills the
 * sizes and pixels and sets loaded_. An import begins with begin_import(), which drops the
 * previous image. The texture is derived data: it is released when the image changes, and
 * bind_texture(), get_texture() or initialize() create it again.
 */
#include "effects/image_importer.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <fstream>
#include <utility>

#include "effects/image_resample.h"
#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/stored_file.h"
#include "player/device_context.h"
#include "base/string_format.h"

namespace vistrada {

using namespace chunk_status;

ImageImporter::ImageImporter(DataObject* parent, Decoder decoder) : ImageImportable(parent), decoder_(decoder) {}

ImageImporter::~ImageImporter() { release_texture(); }

// Copies the file bytes and the pixels but not the texture name. Two importers holding one name
// would both delete it; this one makes its own at the next bind. The decoder also stays as
// constructed.
void ImageImporter::copy(DataObject* other) {
    auto* from = dynamic_cast<ImageImporter*>(other);
    if (!from || from == this) return;
    release_texture();
    file_data_ = from->file_data_;
    texture_width_ = from->texture_width_;
    texture_height_ = from->texture_height_;
    bit_depth_ = from->bit_depth_;
    pixels_ = from->pixels_;
    bytes_per_pixel_ = from->bytes_per_pixel_;
    source_width_ = from->source_width_;
    source_height_ = from->source_height_;
    colour_type_ = from->colour_type_;
    file_name_ = from->file_name_;
    loaded_ = from->loaded_;
    load_error_ = from->load_error_;
}

// ---- Storage ---------------------------------------------------------------

uint32_t ImageImporter::save(ChunkWriter* writer) { return stored_file::save(*writer, file_name_, loaded_, file_data_); }

uint32_t ImageImporter::load(ChunkReader* reader) {
    file_data_.clear();
    file_data_.shrink_to_fit();
    loaded_ = false;
    release_texture();
    // Called when the stored size does not fit its chunk; it reports the image by name and makes
    // the load fail.
    const auto refuse = [this, reader](uint32_t size, bool) {
        reader->add_message(
            string_printf("- Image \"%s\": the stored data size %u runs past its chunk.", file_name_.c_str(), size)
                .c_str());
        return kReadError;
    };
    const uint32_t status = stored_file::load(*reader, {file_name_, loaded_, file_data_, UINT32_MAX, refuse});
    if (is_failure(status)) {
        // loaded_ was handed to the loader, so it is reset here in case a value was read before
        // the failure.
        loaded_ = false;
        return status;
    }
    // Whether the image counts as loaded is settled by decoding the bytes again, not by the stored
    // flag. Bytes that do not decode turn a successful read into kWrongFormat.
    return decode() ? status : kWrongFormat;
}

// ---- Import ----------------------------------------------------------------

void ImageImporter::begin_import(const char* path) {
    file_name_ = path ? path : "";
    loaded_ = false;
    release_texture();
    file_data_.clear();
    // clear() alone keeps the capacity; this asks for the old file's memory back before the next
    // one is read.
    file_data_.shrink_to_fit();
    pixels_.clear();
    pixels_.shrink_to_fit();
    load_error_.clear();
}

bool ImageImporter::read_file(const char* path, std::vector<uint8_t>& bytes) {
    // Opened at the end, so that tellg() gives the file's size.
    std::ifstream in(path ? path : "", std::ios::binary | std::ios::ate);
    if (!in) {
        load_error_ = "cannot open the file";
        return false;
    }
    const std::streamoff size = in.tellg();
    // Checked before the buffer is allocated. tellg() returns -1 on failure, which is refused here
    // too; a file of exactly the limit passes.
    if (size < 0 || uint64_t(size) > kMaxImageFileBytes) {
        load_error_ = string_printf("the file is too large (more than %llu bytes)",
                                    static_cast<unsigned long long>(kMaxImageFileBytes));
        return false;
    }
    bytes.resize(size_t(size));
    in.seekg(0);
    // Fails when fewer bytes arrive than were measured, for instance if the file shrank meanwhile.
    // An empty file passes and is left to the decoder to judge.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        load_error_ = "cannot read the file";
        return false;
    }
    return true;
}

// Takes the vector by value, so a caller can move a large buffer in without copying it. The bytes
// are kept after decoding because save() writes them.
bool ImageImporter::take_file_data(std::vector<uint8_t> bytes) {
    file_data_ = std::move(bytes);
    return decode();
}

// Clears the previous result before calling the decoder, so a failure leaves no pixels, zero sizes
// and loaded_ false, with the decoder's message in load_error_.
bool ImageImporter::decode() {
    pixels_.clear();
    pixels_.shrink_to_fit();
    loaded_ = false;
    texture_width_ = texture_height_ = 0;
    source_width_ = source_height_ = 0;
    bytes_per_pixel_ = 0;
    DecodedImage image;
    if (!decoder_(file_data_.data(), file_data_.size(), image, load_error_)) return false;
    load_error_.clear();
    bit_depth_ = image.bit_depth;
    colour_type_ = image.colour_type;
    bytes_per_pixel_ = image.bytes_per_pixel;
    source_width_ = image.width;
    source_height_ = image.height;
    // Produces the size that create_texture() uploads, while source_width_ and source_height_ keep
    // the picture's own. The pixels are moved out afterwards, so they match the texture size.
    rescale_to_power_of_two(image, texture_width_, texture_height_);
    pixels_ = std::move(image.pixels);
    loaded_ = true;
    return true;
}

// Describes the source size, the stored file size, the texture's memory and the texture size. A
// 512 x 512 texture with 3 bytes per pixel shows 768.00KB, without counting mipmaps. The pointer
// refers to info_ and holds until the next call changes it.
const char* ImageImporter::format_info(const char* type_word, bool with_bits) {
    if (!loaded_) return "error loading file";
    const double stored_kb = double(file_data_.size()) / 1024.0;
    const double texture_kb = double(bytes_per_pixel_) * double(texture_width_) * double(texture_height_) / 1024.0;
    if (with_bits) {
        info_ = string_printf("%s %dx%dx%d | %.2fKB | %.2fKB | %dx%d", type_word, int(source_width_),
                              int(source_height_), int(bytes_per_pixel_ * 8), stored_kb, texture_kb,
                              int(texture_width_), int(texture_height_));
    } else {
        info_ = string_printf("%s %dx%d | %.2fKB | %.2fKB | %dx%d", type_word, int(source_width_),
                              int(source_height_), stored_kb, texture_kb, int(texture_width_), int(texture_height_));
    }
    if (info_.size() > 255) info_.resize(255);
    return info_.c_str();
}

// ---- Texture ---------------------------------------------------------------

void ImageImporter::initialize(uint32_t reason, DeviceContext* devices, TimeContext*) {
    DeviceInterface* device = devices ? devices->find_by_class_id(class_ids::kOpenGLDevice) : nullptr;
    if (!device) return;
    // This applies even when no image is loaded. If one is, the release below finds no texture and
    // does nothing.
    if (reason == 2 && device->get_owner() == 2) release_texture();
    // A second initialisation replaces the texture rather than leaking it.
    if (loaded_) {
        release_texture();
        create_texture();
    }
}

void ImageImporter::create_texture() {
    if (!loaded_) return;
    GLuint name = 0;
    glGenTextures(1, &name);
    // Stored before the format is known: if the switch below returns early, bind_texture() finds a
    // name and does not try again on each draw.
    texture_ = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // Has to be set before glTexImage2D, since the mipmaps are generated when level 0 is
    // specified.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    GLenum format = 0;
    switch (bytes_per_pixel_) {
    // A single channel is uploaded as alpha, so under GL_MODULATE the colour comes from the
    // current GL colour and the texture supplies the coverage.
    case 1: format = GL_ALPHA; break;
    case 3: format = GL_RGB; break;
    case 4: format = GL_RGBA; break;
    default: return;  // no image: the texture stays incomplete, drawing untextured
    }
    // Rows are tightly packed (an RGB row of 1 or 2 pixels is not 4-aligned).
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // At the default alignment of 4, an RGB row of 2 pixels (6 bytes) would be read as 8, skewing
    // the image and running past the buffer. The other settings clear what earlier uploads may
    // have left, and the pop restores the caller's values.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(texture_width_), GLsizei(texture_height_), 0, format,
                 GL_UNSIGNED_BYTE, pixels_.data());
    glPopClientAttrib();
}

void ImageImporter::bind_texture(DeviceDriver*, uint32_t flags) {
    glEnable(GL_TEXTURE_2D);
    // In fixed-function OpenGL an enabled 3D or cube map target takes precedence over the 2D one
    // and would hide this texture.
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    // Creates the texture on first use after a load, import or copy.
    if (!texture_) create_texture();
    glBindTexture(GL_TEXTURE_2D, texture_);
    if (!texture_) return;  // nothing to set up on the default texture
    // Set at each bind, because the texture object keeps these values and users may ask for
    // different ones. The minifying filter replaces the mipmap filter chosen at creation.
    const GLint filter = (flags & texture_flags::kLinear) ? GL_LINEAR : GL_NEAREST;
    const GLint wrap = (flags & texture_flags::kClamp) ? GL_CLAMP : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Like bind_texture(), but leaves filter and wrap as they are. Without a loaded image it returns 0
// and reports that nothing was created.
uint32_t ImageImporter::get_texture(DeviceDriver*, bool* created) {
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    bool made = false;
    if (texture_) {
        glBindTexture(GL_TEXTURE_2D, texture_);
    } else {
        // create_texture() leaves the new texture bound, so this branch needs no bind of its own.
        create_texture();
        made = texture_ != 0;
    }
    if (created) *created = made;
    return texture_;
}

void ImageImporter::release_texture() {
    if (!texture_) return;
    const GLuint name = texture_;
    glDeleteTextures(1, &name);
    // Zero marks the texture as absent, which makes repeated releases harmless and lets the next
    // bind create a new one.
    texture_ = 0;
}

}  // namespace vistrada
