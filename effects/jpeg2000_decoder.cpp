// JPEG 2000 decoding with OpenJPEG from memory.
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "effects/decoded_image.h"
#include "effects/jpg_decoder.h"
#include "base/string_format.h"

namespace vistrada {

namespace {

// ---- The stream over the data -----------------------------------------------

struct MemoryStream {
    const uint8_t* data;
    size_t size;
    // Stays within 0..size: reads and skips are clamped and seeks beyond the size are refused. The
    // subtractions size - position rely on this, as they would wrap otherwise.
    size_t position;
};

// Near the end a read is short, and only the next one reports the end with -1, OpenJPEG's
// end-of-stream value. With size 10 and position 8, a request for 4 bytes yields 2, then -1.
OPJ_SIZE_T read_stream(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    if (stream->position >= stream->size) return OPJ_SIZE_T(-1);
    const size_t n = std::min(size_t(count), stream->size - stream->position);
    std::memcpy(buffer, stream->data + stream->position, n);
    stream->position += n;
    return n;
}

// Returns the distance really moved, which may be less than asked: backwards it stops at the
// start, forwards at the end. Only a forward skip that cannot move at all returns -1.
OPJ_OFF_T skip_stream(OPJ_OFF_T count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    if (count < 0) {
        const size_t back = std::min(size_t(-count), stream->position);
        stream->position -= back;
        return -OPJ_OFF_T(back);
    }
    const size_t n = std::min(size_t(count), stream->size - stream->position);
    if (n == 0 && count > 0) return -1;
    stream->position += n;
    return OPJ_OFF_T(n);
}

OPJ_BOOL seek_stream(OPJ_OFF_T position, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    // A position equal to the size is valid: it is the end, where the next read returns -1.
    if (position < 0 || uint64_t(position) > stream->size) return OPJ_FALSE;
    stream->position = size_t(position);
    return OPJ_TRUE;
}

// The first error OpenJPEG reports, without its line end.
void on_error(const char* message, void* user) {
    auto* first = static_cast<std::string*>(user);
    if (!first->empty() || !message) return;
    *first = message;
    while (!first->empty() && (first->back() == '\n' || first->back() == '\r')) first->pop_back();
}

void on_ignored(const char*, void*) {}

// Owners of the library's objects.
struct Decoder {
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
    ~Decoder() {
        // Any of the three may still be null when decode returns early. Destroying the image also
        // frees the component samples that Channel::data points to, so channels must not outlive
        // this object.
        if (image) opj_image_destroy(image);
        if (codec) opj_destroy_codec(codec);
        if (stream) opj_stream_destroy(stream);
    }
};

// ---- Samples and colour ---------------------------------------------------

// One channel of the picture: samples of a component (or a converted copy).
struct Channel {
    // Not owned: points into the decoded image or into decode's rgb planes, both of which live
    // until pack has run.
    const int32_t* data;
    uint32_t precision;
    bool is_signed;
};

// The shift is done in 64 bits so that the largest accepted precision, 31, does not overflow.
// Precision 8 gives 255.
int64_t max_of(uint32_t precision) { return (int64_t(1) << precision) - 1; }

// An unsigned value of the channel's precision.
int64_t unsigned_sample(const Channel& channel, size_t i) {
    int64_t v = channel.data[i];
    // Signed samples are centred on zero, so half the range is added: at 8 bits -128 becomes 0 and
    // 127 becomes 255. The clamp catches decoded values outside the nominal range.
    if (channel.is_signed) v += int64_t(1) << (channel.precision - 1);
    return std::clamp<int64_t>(v, 0, max_of(channel.precision));
}

// YCbCr (sYCC or e-sYCC, full range) to RGB at the luma's precision.
void ycc_to_rgb(const Channel (&ycc)[3], size_t count, std::vector<int32_t> (&rgb)[3]) {
    const uint32_t precision = ycc[0].precision;
    const double max = double(max_of(precision));
    const double half = double(int64_t(1) << (precision - 1));
    for (auto& plane : rgb) plane.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Each channel is scaled by its own maximum, so chroma of another precision still fits the
        // luma's range; half is then subtracted to centre it. At 8 bits, y 100, cb 128 and cr 178
        // give cr = 50 and RGB 170, 64, 100.
        const double y = double(unsigned_sample(ycc[0], i)) * max / double(max_of(ycc[0].precision));
        const double cb = double(unsigned_sample(ycc[1], i)) * max / double(max_of(ycc[1].precision)) - half;
        const double cr = double(unsigned_sample(ycc[2], i)) * max / double(max_of(ycc[2].precision)) - half;
        const double values[3] = {y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb};
        for (int c = 0; c < 3; ++c) rgb[c][i] = int32_t(std::clamp(std::lround(values[c]), 0L, long(max)));
    }
}

// CMYK to RGB at the black channel's precision.
void cmyk_channels_to_rgb(const Channel (&cmyk)[4], size_t count, std::vector<int32_t> (&rgb)[3]) {
    const int64_t max = max_of(cmyk[3].precision);
    for (auto& plane : rgb) plane.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Turns ink into light left. The product of two samples of at most 31 bits still fits in
        // 64 bits.
        const int64_t k = max - unsigned_sample(cmyk[3], i) * max / max_of(cmyk[3].precision);
        for (int c = 0; c < 3; ++c) {
            const int64_t light = max - unsigned_sample(cmyk[c], i) * max / max_of(cmyk[c].precision);
            // Adding max / 2 rounds to nearest. At 8 bits, light 200 and k 100 give (20000 + 127)
            // / 255 = 78.
            rgb[c][i] = int32_t((light * k + max / 2) / max);
        }
    }
}

uint32_t bytes_of(uint32_t precision) { return precision <= 8 ? 1 : (precision + 7) / 8; }

// Interleaves the channels into bottom-row-first pixels: samples of 8 bits
// or less widened to 0..255, wider ones stored more significant byte first.
void pack(const std::vector<Channel>& channels, uint32_t width, uint32_t height, DecodedImage& image) {
    uint32_t bpp = 0;
    // The pixel size follows from the precisions: three 8-bit channels take 3 bytes, three 12-bit
    // ones 6, a size that rescale_to_power_of_two leaves alone.
    for (const Channel& channel : channels) bpp += bytes_of(channel.precision);
    image.width = width;
    image.height = height;
    image.bytes_per_pixel = bpp;
    image.pixels.resize(size_t(width) * height * bpp);
    for (uint32_t y = 0; y < height; ++y) {
        // Source rows run from the top down, so row 0 goes last: with height 4, y = 0 is written
        // to row 3.
        uint8_t* out = image.pixels.data() + size_t(height - 1 - y) * width * bpp;
        for (uint32_t x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            for (const Channel& channel : channels) {
                const int64_t v = unsigned_sample(channel, i);
                // A 4-bit 7 becomes 7 * 255 / 15 = 119. A 12-bit 0xABC skips this branch and is
                // stored as 0x0A, 0xBC.
                if (channel.precision <= 8) {
                    *out++ = uint8_t(channel.precision == 8 ? v : v * 255 / max_of(channel.precision));
                    continue;
                }
                for (int b = int(bytes_of(channel.precision)) - 1; b >= 0; --b) *out++ = uint8_t(v >> (8 * b));
            }
        }
    }
}

// ---- Decoding -------------------------------------------------------------

uint32_t ceil_div(uint32_t a, uint32_t b) { return uint32_t((uint64_t(a) + b - 1) / b); }

// Refuses, from the header alone, what the pixels could not be: too large, or
// components of different sizes.
bool check_header(const opj_image_t& header, std::string& error) {
    if (header.numcomps == 0 || !header.comps) {
        error = "the image has no components";
        return false;
    }
    uint32_t width = 0, height = 0;
    for (uint32_t c = 0; c < header.numcomps; ++c) {
        const opj_image_comp_t& comp = header.comps[c];
        // A zero step would divide by zero in ceil_div. A precision of 0 would make max_of zero, a
        // divisor later on, and more than 31 bits would not fit the int32_t planes.
        if (comp.dx == 0 || comp.dy == 0 || comp.prec == 0 || comp.prec > 31) {
            error = string_printf("component %u has an invalid sampling or precision", c);
            return false;
        }
        // A component has a sample at each multiple of dx from x0 up to but excluding x1. With x0
        // = 1, x1 = 101 and dx = 2 that is 51 - 1 = 50 samples.
        const uint32_t w = ceil_div(header.x1, comp.dx) - ceil_div(header.x0, comp.dx);
        const uint32_t h = ceil_div(header.y1, comp.dy) - ceil_div(header.y0, comp.dy);
        if (c == 0) {
            width = w;
            height = h;
            if (!check_image_size(width, height, error)) return false;
        } else if (w != width || h != height) {
            // Pictures with subsampled chroma end here, since their second component is smaller
            // than the first. The later steps use one index for all channels and depend on equal
            // sizes.
            error = string_printf("component %u is %ux%u, the first %ux%u: components of different sizes are "
                                  "not supported",
                                  c, w, h, width, height);
            return false;
        }
    }
    // Bounds the total number of samples, because the size check alone ignores how many components
    // there are.
    if (uint64_t(width) * height * header.numcomps > kMaxImagePixels * 4) {
        error = string_printf("too many components (%u) for a %ux%u image", header.numcomps, width, height);
        return false;
    }
    return true;
}

bool decode(const uint8_t* data, size_t size, bool jp2, DecodedImage& image, std::string& error) {
    // Declared before the decoder so that it is destroyed after it: the library's stream keeps a
    // pointer to this object.
    MemoryStream source{data, size, 0};
    Decoder decoder;
    decoder.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    decoder.codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (!decoder.stream || !decoder.codec) {
        error = "OpenJPEG cannot start";
        return false;
    }
    // No free function is given, because the source lives on this stack frame.
    opj_stream_set_user_data(decoder.stream, &source, nullptr);
    // Tells OpenJPEG how much data there is, as it cannot learn this from the callbacks.
    opj_stream_set_user_data_length(decoder.stream, size);
    opj_stream_set_read_function(decoder.stream, read_stream);
    opj_stream_set_skip_function(decoder.stream, skip_stream);
    opj_stream_set_seek_function(decoder.stream, seek_stream);

    std::string library_error;
    opj_set_error_handler(decoder.codec, on_error, &library_error);
    opj_set_warning_handler(decoder.codec, on_ignored, nullptr);
    opj_set_info_handler(decoder.codec, on_ignored, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // Strict: a truncated code stream is an error, not a partial picture.
    if (!opj_setup_decoder(decoder.codec, &parameters) || !opj_decoder_set_strict_mode(decoder.codec, OPJ_TRUE)) {
        error = "OpenJPEG cannot start";
        return false;
    }
    // Prefers the library's own first message and falls back to the step's text. It returns false
    // so that callers can return its result directly.
    auto failed = [&](const char* step) {
        error = library_error.empty() ? std::string(step) : library_error;
        return false;
    };
    if (!opj_read_header(decoder.stream, decoder.codec, &decoder.image) || !decoder.image)
        return failed("the header cannot be read");
    // Must come before opj_decode, so that an oversized picture is refused before its samples are
    // decoded.
    if (!check_header(*decoder.image, error)) return false;
    if (!opj_decode(decoder.codec, decoder.stream, decoder.image) ||
        !opj_end_decompress(decoder.codec, decoder.stream))
        return failed("the image cannot be decoded");

    const opj_image_t& decoded = *decoder.image;
    // From here on the sizes of the decoded components count, not those computed from the header,
    // because the sample buffers are indexed by them. Hence the second size check.
    const uint32_t width = decoded.comps[0].w;
    const uint32_t height = decoded.comps[0].h;
    if (!check_image_size(width, height, error)) return false;
    std::vector<Channel> channels;
    for (uint32_t c = 0; c < decoded.numcomps; ++c) {
        const opj_image_comp_t& comp = decoded.comps[c];
        // Every component must have samples and match the first, as the loops below read count
        // values from each.
        if (comp.w != width || comp.h != height || !comp.data || comp.prec == 0 || comp.prec > 31)
            return failed("the components differ in size");
        channels.push_back({comp.data, comp.prec, comp.sgnd != 0});
    }

    // Colour: YCbCr and CMYK become RGB; sRGB, grey and unspecified spaces
    // are taken as they are (1 channel grey, 3 RGB, further ones alpha).
    const size_t count = size_t(width) * height;
    // Declared out here because the replaced channels point into these planes until pack has read
    // them.
    std::vector<int32_t> rgb[3];
    const OPJ_COLOR_SPACE space = decoded.color_space;
    if ((space == OPJ_CLRSPC_SYCC || space == OPJ_CLRSPC_EYCC) && channels.size() >= 3) {
        ycc_to_rgb({channels[0], channels[1], channels[2]}, count, rgb);
        // Only the first three channels are replaced; an alpha channel after them keeps its own
        // samples and precision. The new planes are already unsigned.
        for (int c = 0; c < 3; ++c) channels[c] = {rgb[c].data(), channels[0].precision, false};
    } else if (space == OPJ_CLRSPC_CMYK && channels.size() >= 4) {
        cmyk_channels_to_rgb({channels[0], channels[1], channels[2], channels[3]}, count, rgb);
        // Saved before the erase removes the black channel.
        const uint32_t precision = channels[3].precision;
        channels.erase(channels.begin(), channels.begin() + 4);
        // Each insertion goes to the front, so blue is inserted first and red last, leaving R, G,
        // B ahead of any further channels.
        for (int c = 2; c >= 0; --c) channels.insert(channels.begin(), Channel{rgb[c].data(), precision, false});
    }
    pack(channels, width, height, image);
    return true;
}

}  // namespace

bool decode_jpeg2000(const uint8_t* data, size_t size, bool jp2, DecodedImage& image, std::string& error) {
    // Cleared first, so that a previous picture in the caller's object cannot survive a failure.
    image = DecodedImage();
    bool ok = false;
    std::string why;
    try {
        ok = data && decode(data, size, jp2, image, why);
        if (!data) why = "no data";
    } catch (const std::bad_alloc&) {
        why = "out of memory";
    }
    if (!ok) {
        error = "JPEG 2000: " + why;
        // pack sets the dimensions before it allocates the pixels, so a failed allocation would
        // otherwise leave a size without pixels.
        image = DecodedImage();
    }
    return ok;
}

}  // namespace vistrada
