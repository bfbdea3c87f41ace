// Importing 1024 x 768 images: the importers' whole import (read the file,
// decode, rescale to 1024 x 1024) beside our decoding alone, the decoding
// library alone (libpng's simplified reader, libjpeg into RGB rows,
// OpenJPEG's decode into its own planes) and the power-of-two rescale alone,
// so that each part reads as a ratio of the decode. A second rescale changes
// both dimensions (800 x 600 to 1024 x 512), where every source row is
// filtered across too. Run pinned and interleaved, e.g.
//   taskset -c 1 build/bench/image_bench --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <png.h>
#include <cstdio>
#include <jpeglib.h>
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "effects/decoded_image.h"
#include "effects/image_resample.h"
#include "effects/jpg_decoder.h"
#include "effects/jpg_importer.h"
#include "effects/png_decoder.h"
#include "effects/png_importer.h"
#include "tests/support/image_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vistrada;

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;

// Something like a photograph: smooth gradients with a little noise, so that
// no encoder finds it trivially compressible.
std::vector<uint8_t> photo_like() {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 3);
    uint32_t state = 12345;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            state = state * 214013u + 2531011u;
            // Four bits less 8, so -8 to 7; the three channels of a pixel share it.
            const int noise = int((state >> 16) & 15) - 8;
            uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 3];
            // At x = 512 the gradient is 512 * 255 / 1024 = 127, and the noise makes it 119 to
            // 134; clamping keeps the ends from wrapping round in the byte.
            p[0] = uint8_t(std::clamp(int(x * 255 / kWidth) + noise, 0, 255));
            p[1] = uint8_t(std::clamp(int(y * 255 / kHeight) + noise, 0, 255));
            p[2] = uint8_t(std::clamp(int((x + y) * 255 / (kWidth + kHeight)) + noise, 0, 255));
        }
    return pixels;
}

// The one picture in three encodings, each both on disk for the importers and in memory for the
// decoders, so that both sides work on identical bytes. The folder object comes first and is
// therefore destroyed last.
struct Files {
    vistrada::testing::TempDir dir;
    std::string png, jpeg, jp2;
    std::vector<uint8_t> png_bytes, jpeg_bytes, jp2_bytes;

    Files() {
        const auto pixels = photo_like();
        vistrada::testing::PngPicture picture;
        picture.width = kWidth;
        picture.height = kHeight;
        picture.colour_type = 2;
        picture.samples.assign(pixels.begin(), pixels.end());
        png_bytes = vistrada::testing::encode_png(picture);
        jpeg_bytes = vistrada::testing::encode_jpeg(kWidth, kHeight, 3, pixels, 90);
        jp2_bytes = vistrada::testing::encode_jpeg2000(kWidth, kHeight, 3, pixels, true);
        png = dir.file("photo.png");
        jpeg = dir.file("photo.jpg");
        jp2 = dir.file("photo.jp2");
        vistrada::testing::write_file(png, png_bytes);
        vistrada::testing::write_file(jpeg, jpeg_bytes);
        vistrada::testing::write_file(jp2, jp2_bytes);
    }
};

Files& files() {
    // Made on the first call, which the benchmarks place before their timed loops, so encoding is
    // not measured.
    static Files made;
    return made;
}

// ---- The importers ------------------------------------------------------------

template <typename Importer>
void import_file(benchmark::State& state, const std::string& path, size_t file_size) {
    for (auto _ : state) {
        // A fresh importer each time, so that its construction and destruction are timed and no
        // earlier image is reused.
        Importer importer;
        if (!importer.load_image(path.c_str(), 0)) state.SkipWithError(importer.get_load_error().c_str());
        benchmark::DoNotOptimize(importer.get_data());
    }
    // Counts compressed bytes, so rates of different formats do not compare pixel for pixel.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_size));
}

void BM_ImportPng(benchmark::State& state) {
    import_file<PNGImporterC>(state, files().png, files().png_bytes.size());
}
void BM_ImportJpeg(benchmark::State& state) {
    import_file<JPGImporterC>(state, files().jpeg, files().jpeg_bytes.size());
}
// JPEG 2000 goes through the same importer as JPEG; decode_jpg likewise takes both.
void BM_ImportJp2(benchmark::State& state) {
    import_file<JPGImporterC>(state, files().jp2, files().jp2_bytes.size());
}

// ---- Our decoders and the rescale apart -----------------------------------------

void BM_DecodePng(benchmark::State& state) {
    const auto& bytes = files().png_bytes;
    for (auto _ : state) {
        DecodedImage image;
        std::string error;
        // The decoder is handed what follows the 8-byte PNG signature.
        decode_png(bytes.data() + 8, bytes.size() - 8, image, error);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

void BM_DecodeJpeg(benchmark::State& state) {
    const auto& bytes = files().jpeg_bytes;
    for (auto _ : state) {
        DecodedImage image;
        std::string error;
        decode_jpg(bytes.data(), bytes.size(), image, error);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

void BM_DecodeJp2(benchmark::State& state) {
    const auto& bytes = files().jp2_bytes;
    for (auto _ : state) {
        DecodedImage image;
        std::string error;
        decode_jpg(bytes.data(), bytes.size(), image, error);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

void rescale(benchmark::State& state, int width, int height, int to_width, int to_height) {
    std::vector<uint8_t> pixels = photo_like();
    // Only the amount of data matters here: 800 x 600 x 3 cuts the 2359296 bytes to 1440000, so
    // rows no longer line up as a picture. The value 128 would fill in only for a size above 1024
    // x 768.
    pixels.resize(size_t(width) * size_t(height) * 3, 128);
    std::vector<uint8_t> out(size_t(to_width) * size_t(to_height) * 3);
    for (auto _ : state) {
        resample_image(24, pixels.data(), width, height, out.data(), to_width, to_height);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Rescale1024x768To1024x1024(benchmark::State& state) { rescale(state, int(kWidth), int(kHeight), 1024, 1024); }
void BM_Rescale800x600To1024x512(benchmark::State& state) { rescale(state, 800, 600, 1024, 512); }

// ---- The libraries alone ----------------------------------------------------------

void BM_LibpngAlone(benchmark::State& state) {
    const auto& bytes = files().png_bytes;
    // Allocated once outside the loop, so the library's figure leaves out the output buffer, while
    // each decode_png pass starts with an empty image.
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        png_image image;
        // The simplified reader wants a zeroed struct with the version set before the first call.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
        // Reading the header sets the file's own format; choosing RGB must come after it and
        // before the pixels are read.
        image.format = PNG_FORMAT_RGB;
        // No background is given, as the file has no alpha; a row stride of 0 means rows packed
        // without gaps.
        png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
        png_image_free(&image);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_LibjpegAlone(benchmark::State& state) {
    const auto& bytes = files().jpeg_bytes;
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        // Set before the decompressor is created, since creation can already report errors. The
        // standard handler ends the process on a fatal one.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), bytes.size());
        jpeg_read_header(&info, TRUE);
        // jpeg_read_header fills in defaults, so the choice of colour space has to follow it and
        // precede the start.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        // jpeg_read_scanlines advances output_scanline, which both picks the row's place in the
        // buffer and ends the loop. jpeg_finish_decompress expects all rows to have been read.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out.data() + size_t(info.output_scanline) * kWidth * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(out.data());
    }
}

// Where OpenJPEG stands in a byte vector that this struct does not own. The three callbacks below
// share it through the user pointer, so it must outlive the stream.
struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t position;
};

OPJ_SIZE_T read_bytes(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* reader = static_cast<Reader*>(user);
    // OpenJPEG takes -1, not 0, as the end of the stream.
    if (reader->position >= reader->bytes->size()) return OPJ_SIZE_T(-1);
    const size_t n = std::min(size_t(count), reader->bytes->size() - reader->position);
    std::memcpy(buffer, reader->bytes->data() + reader->position, n);
    reader->position += n;
    return n;
}

OPJ_OFF_T skip_bytes(OPJ_OFF_T count, void* user) {
    auto* reader = static_cast<Reader*>(user);
    // May pass the end; the next read then finds the position beyond the size and reports the end.
    reader->position += size_t(count);
    return count;
}

OPJ_BOOL seek_bytes(OPJ_OFF_T position, void* user) {
    static_cast<Reader*>(user)->position = size_t(position);
    return OPJ_TRUE;
}

void BM_OpenJpegAlone(benchmark::State& state) {
    const auto& bytes = files().jp2_bytes;
    for (auto _ : state) {
        Reader reader{&bytes, 0};
        opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
        // No free function, as the reader lives on the stack.
        opj_stream_set_user_data(stream, &reader, nullptr);
        opj_stream_set_user_data_length(stream, bytes.size());
        opj_stream_set_read_function(stream, read_bytes);
        opj_stream_set_skip_function(stream, skip_bytes);
        opj_stream_set_seek_function(stream, seek_bytes);
        opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        opj_setup_decoder(codec, &parameters);
        opj_image_t* image = nullptr;
        opj_read_header(stream, codec, &image);
        opj_decode(codec, stream, image);
        opj_end_decompress(codec, stream);
        // One integer plane per component: interleaving into RGB bytes is not part of this figure,
        // unlike those of the two libraries above.
        benchmark::DoNotOptimize(image->comps[0].data);
        opj_image_destroy(image);
        opj_destroy_codec(codec);
        opj_stream_destroy(stream);
    }
}

}  // namespace

// Within a format the whole import comes first, then our decoder, then the library, to be read as
// ratios.
BENCHMARK(BM_ImportPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rescale1024x768To1024x1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rescale800x600To1024x512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportJp2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJp2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenJpegAlone)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
