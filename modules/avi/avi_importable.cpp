/*
 * Carries the bytes of an AVI file, decodes the frame for a given time into a power-of-two RGB
 * buffer and uploads that buffer as an OpenGL texture. load_image, load and copy fill data_ and
 * then go through decode, which alone sets loaded_. From then on eval_state moves the decoder and
 * refreshes pixels_, while texture_stale_ records that the texture lags behind. Uploads wait for
 * initialize, bind_texture or get_texture.
 */
#include "modules/avi/avi_importable.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "modules/common/picture_texture.h"
#include "platform/debug_output.h"
#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/stored_file.h"
#include "player/device_context.h"
#include "player/time_context.h"

namespace vistrada::modules {

using namespace chunk_status;

namespace {


const char* const kExtensions[] = {"avi", nullptr};

// Doubles from 1 until the size is covered or the limit is reached: 640 gives 1024, 1024 stays
// 1024, 3000 stops at 2048 and 0 gives 1.
int texture_side(int size) {
    int side = 1;
    while (side < size && side < AviImportable::kMaxTextureSize) side *= 2;
    return side;
}

}  // namespace

AviImportable::AviImportable(DataObject* parent)
    : ImageImportable(parent), ticks_per_second_(vistrada::ticks_per_second(120, 4)) {}

AviImportable::~AviImportable() { release_texture(); }

PluginClass::ClassDescC* AviImportable::descriptor() {
    static ClassDescFor<AviImportable> desc({kClassTypeFileImporter, kAviVideoId, super_class::kImageImporter,
                                             "VLM AVI Video", "VLM AVI Video Importer", "res://AviVideo.html",
                                             kExtensions, true});
    return &desc;
}

// ---- Data -------------------------------------------------------------------

void AviImportable::forget() {
    release_texture();
    drop_picture();
    data_.clear();
    data_.shrink_to_fit();
    // clear() keeps the capacity, so both buffers are asked to shrink as well; the file alone may
    // take up to 256 MiB. The file name is kept.
    pixels_.shrink_to_fit();
}

void AviImportable::drop_picture() {
    loaded_ = false;
    decoder_.close();
    pixels_.clear();
    texture_width_ = texture_height_ = 0;
}

bool AviImportable::decode() {
    // Starting from nothing means that a failure to open leaves loaded_ false and no pixels
    // behind.
    drop_picture();
    if (!decoder_.open(data_.data(), data_.size())) {
        debug_output("VLM AVI Video: '" + file_name_ + "' cannot be shown: " + decoder_.error() + ".\n");
        return false;
    }
    texture_width_ = texture_side(decoder_.width());
    texture_height_ = texture_side(decoder_.height());
    // Widened to size_t before multiplying. A 640x480 video gets 1024x512 texels, so 1,572,864
    // bytes.
    pixels_.assign(size_t(texture_width_) * size_t(texture_height_) * 3, 0);
    if (!decoder_.read_rgb(pixels_.data(), texture_width_, texture_height_)) {
        debug_output("VLM AVI Video: '" + file_name_ + "': its pictures cannot be converted to RGB.\n");
        drop_picture();
        return false;
    }
    texture_stale_ = true;
    loaded_ = true;
    return true;
}

void AviImportable::read_picture() {
    // The buffer keeps the size decode gave it. If the conversion fails the flag is not raised,
    // and the texture is not uploaded again on this account.
    if (decoder_.read_rgb(pixels_.data(), texture_width_, texture_height_)) texture_stale_ = true;
}

void AviImportable::copy(DataObject* other) {
    auto* from = dynamic_cast<AviImportable*>(other);
    // Copying from itself must stop here, because forget() would empty the very data about to be
    // copied.
    if (!from || from == this) return;
    forget();
    file_name_ = from->file_name_;
    data_ = from->data_;
    ticks_per_second_ = from->ticks_per_second_;
    // The copy decodes for itself and starts at the first picture, wherever the source stands in
    // its video.
    if (from->loaded_) decode();
}

uint32_t AviImportable::save(ChunkWriter* writer) { return stored_file::save(*writer, file_name_, loaded_, data_); }

uint32_t AviImportable::load(ChunkReader* reader) {
    forget();
    bool stored_loaded = false;
    const auto refuse = [reader](uint32_t, bool past_chunk) {
        if (past_chunk) {
            reader->add_message("- VLM AVI Video: the stored file is larger than its chunk.");
            return kReadError;
        }
        reader->add_message("- VLM AVI Video: the stored file is larger than 256 MiB.");
        return kWrongFormat;
    };
    const uint32_t status = stored_file::load(*reader, {file_name_, stored_loaded, data_, kMaxFileSize, refuse});
    // A failure part way may have filled some of the fields, so the data is dropped before the
    // status is passed on.
    if (is_failure(status)) {
        forget();
        return status;
    }
    // No bytes with the loaded flag set is a contradiction and fails; no bytes with the flag clear
    // is accepted.
    if (data_.empty()) return stored_loaded ? kWrongFormat : kOk;  // a failed import stays one
    if (!decode()) {
        reader->add_message(("- VLM AVI Video: '" + file_name_ + "' cannot be decoded: " + decoder_.error()).c_str());
        // decode() has already dropped the picture, so only the bytes are left to clear.
        data_.clear();
        return kWrongFormat;
    }
    return status;
}

bool AviImportable::load_image(const char* path, uint32_t) {
    forget();
    file_name_ = path ? path : "";
    std::ifstream file(file_name_, std::ios::binary | std::ios::ate);
    if (!file) {
        debug_output("VLM AVI Video: cannot open '" + file_name_ + "'.\n");
        return false;
    }
    const std::streamoff size = file.tellg();
    // The file was opened at its end, so tellg() is its size. It gives -1 on failure, which the
    // first test catches before the cast to unsigned.
    if (size <= 0 || uint64_t(size) > kMaxFileSize) {
        debug_output("VLM AVI Video: '" + file_name_ + "' is empty or larger than 256 MiB.\n");
        return false;
    }
    data_.resize(size_t(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(data_.data()), size)) {
        debug_output("VLM AVI Video: cannot read '" + file_name_ + "'.\n");
        forget();
        return false;
    }
    if (!decode()) data_.clear();  // a failed import keeps nothing
    return loaded_;
}

// ---- Time ---------------------------------------------------------------------

void AviImportable::initialize(uint32_t, DeviceContext* devices, TimeContext* time) {
    // The tick rate is taken even when there is no OpenGL device and the texture work below is
    // skipped.
    if (time) ticks_per_second_ = time->ticks_per_second();
    if (!devices || !devices->find_by_class_id(class_ids::kOpenGLDevice)) return;
    release_texture();
    if (loaded_) update_texture();
}

void AviImportable::eval_state(int32_t time, DeviceContext*, TimeContext* time_context) {
    if (time_context) ticks_per_second_ = time_context->ticks_per_second();
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // rates, before the division.
    if (!loaded_ || !(ticks_per_second_ > 0.0)) return;
    // At 8 ticks per second, time 20 asks for the picture at 2.5 s. Pixels are converted again
    // only when show_time returns true.
    if (decoder_.show_time(double(time) / ticks_per_second_)) read_picture();
}

int32_t AviImportable::get_duration() {
    if (!loaded_) return -1;
    const double ticks = std::round(decoder_.duration() * ticks_per_second_);
    // Clamped to the int32_t range first, since converting a larger double would be undefined. A
    // 2.5 s video at 8 ticks per second gives 20.
    return int32_t(std::clamp(ticks, 0.0, 2147483647.0));
}

float AviImportable::get_end_label() { return loaded_ ? float(decoder_.duration()) : 0.0f; }

const char* AviImportable::get_info() {
    if (!loaded_) return "error loading file";
    char text[256];
    std::snprintf(text, sizeof text, "%s %dx%d | %d frames, %.2f fps, %.2fs | %.2fKB | %dx%d", decoder_.codec_name(),
                  decoder_.width(), decoder_.height(), decoder_.frame_count(), decoder_.frames_per_second(),
                  decoder_.duration(), double(data_.size()) / 1024.0, texture_width_, texture_height_);
    // Held in a member so that the returned pointer outlives this call; the next call on a loaded
    // video rewrites it.
    info_ = text;
    return info_.c_str();
}

// ---- Texture ------------------------------------------------------------------

bool AviImportable::update_texture() {
    if (!share_group_.holds()) texture_ = 0;  // gone with the windows that had it
    if (!loaded_ || pixels_.empty()) return false;
    // A texture that matches the picture is left alone. One lost with its share group was zeroed
    // above, so it is made anew even when the picture has not changed.
    if (texture_ && !texture_stale_) return false;
    if (!texture_) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const bool make = upload_picture_texture(texture_, share_group_, texture_width_, texture_height_, GL_RGB,
                                             pixels_.data(), GL_REPEAT);
    texture_stale_ = false;
    return make;
}

void AviImportable::bind_texture(DeviceDriver*, uint32_t flags) {
    glEnable(GL_TEXTURE_2D);
    // In fixed-function texturing an enabled 3D or cube map target takes precedence over 2D and
    // would hide this texture.
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    if (!loaded_) {
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    update_texture();
    glBindTexture(GL_TEXTURE_2D, texture_);
    const GLint filter = (flags & texture_flags::kLinear) ? GL_LINEAR : GL_NEAREST;
    // Filter and wrap belong to the texture object, so they are set on each bind; an earlier bind
    // may have used other flags.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const GLint wrap = (flags & texture_flags::kClamp) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

uint32_t AviImportable::get_texture(DeviceDriver*, bool* created) {
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    const bool made = update_texture();
    if (texture_) glBindTexture(GL_TEXTURE_2D, texture_);
    // True only when this call made the texture, not when it refreshed an existing one. Without a
    // loaded video the result is 0 and the binding is left alone.
    if (created) *created = made;
    return texture_;
}

void AviImportable::release_texture() {
    if (texture_ && share_group_.can_delete()) glDeleteTextures(1, &texture_);
    // Forgotten even when it could not be deleted, so that a stale name is not used again.
    texture_ = 0;
}

}  // namespace vistrada::modules
