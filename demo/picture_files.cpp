/*
 * Saves a Picture to disk in three formats. PNG goes to a shared writer, JPEG is fed to libjpeg
 * row by row, and JPEG 2000 first has its interleaved samples split into one plane per channel for
 * OpenJPEG. The writers trust width, height and channels to match the length of the data.
 */
#include "demo/picture_files.h"

#include <jpeglib.h>
#include <openjpeg.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "effects/png_writer.h"

namespace vistrada::demo {

void write_png(const std::string& path, const Picture& picture) {
    // The PNG writer reports failure by returning false and filling this text, which becomes the
    // exception's message.
    std::string error;
    if (!tools::write_png(path, picture.data.data(), picture.width, picture.height, picture.channels, error))
        throw std::runtime_error(error);
}

void write_jpeg(const std::string& path, const Picture& picture, int quality) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager must be in place before jpeg_create_compress, which can already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(picture.width);
    info.image_height = JDIMENSION(picture.height);
    info.input_components = picture.channels;
    // JCS_RGB stands for three components, so the picture must have 1 or 3 channels.
    info.in_color_space = picture.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Derives its settings from in_color_space, so it must follow that line; it also resets the
    // quality, so jpeg_set_quality must follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // libjpeg advances next_scanline as it accepts rows, which makes it both loop counter and row
    // index.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&picture.data[size_t(info.next_scanline) * size_t(picture.width) *
                                                          size_t(picture.channels)]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out what is still buffered, so the file must stay open until afterwards.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

void write_j2k(const std::string& path, const Picture& picture) {
    std::vector<opj_image_cmptparm_t> parameters(size_t(picture.channels));
    for (auto& component : parameters) {
        std::memset(&component, 0, sizeof component);
        component.dx = component.dy = 1;
        component.w = OPJ_UINT32(picture.width);
        component.h = OPJ_UINT32(picture.height);
        component.prec = 8;
        component.sgnd = 0;
    }
    const OPJ_COLOR_SPACE space = picture.channels == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB;
    opj_image_t* image = opj_image_create(OPJ_UINT32(picture.channels), parameters.data(), space);
    if (!image) throw std::runtime_error("cannot make a JPEG 2000 image");
    // The component sizes do not set the extent of the image itself; that is left to the caller.
    image->x1 = OPJ_UINT32(picture.width);
    image->y1 = OPJ_UINT32(picture.height);
    // For RGB, pixel 2 of channel 1 comes from byte 2 * 3 + 1 = 7.
    for (int c = 0; c < picture.channels; ++c)
        for (size_t i = 0; i < size_t(picture.width) * size_t(picture.height); ++i)
            image->comps[c].data[i] = picture.data[i * size_t(picture.channels) + size_t(c)];

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 12;  // about 12:1
    settings.cp_disto_alloc = 1;
    // The colour transform combines three components, so grey must go without it.
    settings.tcp_mct = picture.channels >= 3 ? 1 : 0;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    bool ok = codec && opj_setup_encoder(codec, &settings, image);
    opj_stream_t* stream = ok ? opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE) : nullptr;
    // Stops at the first step that fails. The cleanup below runs either way, and the throw waits
    // for it.
    ok = stream && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
         opj_end_compress(codec, stream);
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace vistrada::demo
