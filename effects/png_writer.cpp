/*
 * Encodes 8-bit pictures as PNG and reads them back, using libpng's simplified png_image API. The
 * write functions funnel into encode_png, which works in memory; write_png then hands the finished
 * bytes to write_whole_file, so an encoding failure never touches the target file. The vector
 * versions check the buffer length first, because the pointer versions cannot.
 */
#include "effects/png_writer.h"

#include <png.h>

#include <cstring>

#include "base/whole_file.h"

namespace vistrada::tools {

bool encode_png(const uint8_t* pixels, int width, int height, int channels, std::vector<uint8_t>& png,
                std::string& error) {
    if (!pixels || width <= 0 || height <= 0 || (channels != 1 && channels != 3 && channels != 4)) {
        error = "no picture to write";
        return false;
    }
    png_image image;
    // The simplified API requires a zeroed struct with the version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    // The stride counts samples, which here are single bytes, and a positive one means top row
    // first.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels, width * channels, nullptr)) {
        png.resize(size);
        if (png_image_write_to_memory(&image, png.data(), &size, 0, pixels, width * channels, nullptr)) {
            // The second call reports the bytes it wrote; the buffer is cut to that.
            png.resize(size);
            return true;
        }
    }
    error = image.message;
    png_image_free(&image);
    return false;
}

bool encode_png_rgb(const std::vector<uint8_t>& rgb, int width, int height, std::vector<uint8_t>& png,
                    std::string& error) {
    // The product is taken in size_t to keep large sizes from overflowing int; a 2x2 picture must
    // have 12 bytes.
    if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3) {
        error = "no picture to write";
        return false;
    }
    return encode_png(rgb.data(), width, height, 3, png, error);
}

bool write_png(const std::string& path, const uint8_t* pixels, int width, int height, int channels,
               std::string& error) {
    std::vector<uint8_t> png;
    if (!encode_png(pixels, width, height, channels, png, error)) {
        error = "cannot encode '" + path + "': " + error;
        return false;
    }
    std::string why;
    if (write_whole_file(path, png, why) == WriteFailure::kNone) return true;
    error = "cannot write '" + path + "': " + why;
    return false;
}

bool write_png_rgb(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                   std::string& error) {
    if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3) {
        error = "no picture to write";
        return false;
    }
    return write_png(path, rgb.data(), width, height, 3, error);
}

bool read_png_rgb(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = "cannot read '" + path + "': " + image.message;
        return false;
    }
    // Set between the two calls: the first fills in the file's own format, and replacing it makes
    // the second convert to RGB.
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        error = "cannot decode '" + path + "': " + image.message;
        png_image_free(&image);
        return false;
    }
    // Set on success only; a failed read leaves the caller's width and height alone.
    width = int(image.width);
    height = int(image.height);
    return true;
}

}  // namespace vistrada::tools
