// "VLM PNG Image" and "VLM JPG Image" without a GL context: descriptors,
// import from disk, info texts, document storage and bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "effects/jpg_importer.h"
#include "effects/png_decoder.h"
#include "effects/png_importer.h"
#include "launcher/carried_classes.h"
#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/class_registry.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/file_list.h"
#include "tests/support/capture.h"
#include "tests/support/image_files.h"
#include "tests/support/raw_bytes.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using testing::TempDir;

// Colour type 2 is PNG truecolour, so each pixel takes three samples. The bit depth stays at the
// picture's default, which the importer reports as 24 bits per pixel in the 640x480 test.
std::vector<uint8_t> rgb_png(uint32_t width, uint32_t height) {
    testing::PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colour_type = 2;
    const auto pixels = testing::test_pattern(width, height, 3);
    picture.samples.assign(pixels.begin(), pixels.end());
    return testing::encode_png(picture);
}

// googletest builds a new fixture object for each test, so every test gets its own directory and
// names such as "a.png" can be used again without meeting another test's file.
class ImporterTest : public ::testing::Test {
protected:
    // Returns the full path so that a call can be written straight into load_image. The c_str() of
    // that temporary string stays valid until the whole load_image expression is done.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir_.file(name);
        testing::write_file(path, bytes);
        return path;
    }
    TempDir dir_;
};

TEST(ImageImporterClasses, DescriptorsAndIdentity) {
    struct Expected {
        PluginClass::ClassDescC* descriptor;
        ClassId id;
        const char* name;
        const char* description;
        std::vector<std::string> extensions;
    };
    // The extensions are compared as a vector, so their order counts as well as their spelling:
    // get_ext(0) of the JPG class has to be "jpg".
    const Expected cases[] = {
        {PNGImporterC::descriptor(), {0x66600003, 0x10}, "VLM PNG Image", "VLM PNG Image Importer", {"png"}},
        {JPGImporterC::descriptor(), {0x66600004, 0x10}, "VLM JPG Image", "VLM JPG/JPEG-2000 Importer",
         {"jpg", "jp2", "jpc", "j2k", "j2c", "jpx"}},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.name);
        PluginClass::ClassDescC& d = *c.descriptor;
        EXPECT_EQ(d.get_classtype(), 2u);
        EXPECT_EQ(d.get_class_id(), c.id);
        EXPECT_EQ(d.get_super_class_id(), SuperClassId{0x2000001});
        EXPECT_STREQ(d.get_name(), c.name);
        EXPECT_STREQ(d.get_description(), c.description);
        std::vector<std::string> extensions;
        for (int i = 0; i < d.get_ext_count(); ++i) extensions.push_back(d.get_ext(i));
        EXPECT_EQ(extensions, c.extensions);
        ASSERT_EQ(d.get_required_device_driver_count(), 1);
        EXPECT_EQ(*d.get_required_device_driver(0), (ClassId{0, 10000}));
        // create() gives a pointer to a general plugin object. The cast to Importable is unchecked
        // and relies on both descriptors making importers.
        PluginPtr<Importable> made(static_cast<Importable*>(d.create()));
        EXPECT_EQ(made->get_class_id(), c.id);
        EXPECT_STREQ(made->get_class_name(), c.name);
        EXPECT_EQ(made->get_super_class_id(), SuperClassId{0x2000001});
        EXPECT_EQ(made->get_default_effect(), (ClassId{0x66600000, 0x10}));
        EXPECT_EQ(made->get_duration(), -1);
        EXPECT_EQ(made->get_start_label(), 0.0f);
        EXPECT_EQ(made->get_end_label(), 0.0f);
        // A new importer that never saw a file gives the same text as one whose import failed, so
        // the info text alone cannot tell the two states apart.
        EXPECT_STREQ(made->get_info(), "error loading file");
    }
}

// The names are read back by registry index and compared as a whole list. Adding, removing or
// moving a carried class therefore needs a matching change here; note that JPG stands before PNG.
TEST(ImageImporterClasses, CarriedInTheLaunchersOrder) {
    ClassRegistry registry;
    register_carried_classes(registry);
    std::vector<std::string> names;
    for (int i = 0; i < registry.get_class_count(); ++i) names.push_back(registry.get_classdesc(i)->get_name());
    EXPECT_EQ(names, (std::vector<std::string>{"OpenGL Device Driver", "VLM Simple Image", "VLM Extended Image",
                                               "VLM JPG Image", "VLM PNG Image", "VLM Vantor Scene",
                                               "VLM Vantor Player"}));
}

TEST_F(ImporterTest, RgbPngOf640x480) {
    const auto file = rgb_png(640, 480);
    PNGImporterC importer;
    ASSERT_TRUE(importer.load_image(write("wide.png", file).c_str(), 0)) << importer.get_load_error();
    EXPECT_TRUE(importer.is_loaded());
    EXPECT_EQ(importer.get_filename(), dir_.file("wide.png"));
    // The data size is that of the picture in the file and stays 640x480, while width and height
    // are those of the resampled pixels. Code that mixes the two pairs would get the proportions
    // wrong.
    EXPECT_EQ(importer.get_data_width(), 640.0f);
    EXPECT_EQ(importer.get_data_height(), 480.0f);
    // Both sides become powers of two, here one shrinking and one growing. The rule is not simply
    // the nearest power: InfoTextsByKind expects a side of 5 to become 8, although 4 is closer.
    EXPECT_EQ(importer.get_width(), 512);
    EXPECT_EQ(importer.get_height(), 512);
    // The pitch counts pixels, not bytes: a row of 512 pixels at 24 bits takes 1536 bytes.
    EXPECT_EQ(importer.get_pitch(), 512);
    EXPECT_EQ(importer.get_bpp(), 24);
    ASSERT_NE(importer.get_data(), nullptr);
    // A PNG signature is 8 bytes long. Since it is the same in every PNG, the importer can drop it
    // and still hold everything needed to decode the picture again.
    EXPECT_EQ(importer.get_file_data().size(), file.size() - 8) << "kept without its signature";
    EXPECT_TRUE(std::equal(file.begin() + 8, file.end(), importer.get_file_data().begin()));
    const std::string info = importer.get_info();
    char stored[32];
    // The size of the kept file bytes depends on how well the encoder compressed, so it is worked
    // out here. The decoded size is fixed: 512 * 512 * 3 bytes are 786432, or 768.00KB.
    std::snprintf(stored, sizeof stored, "%.2fKB", double(file.size() - 8) / 1024.0);
    EXPECT_EQ(info, std::string("RGB 640x480x24 | ") + stored + " | 768.00KB | 512x512");
}

TEST_F(ImporterTest, PowerOfTwoImagesKeepTheirPixels) {
    const auto file = rgb_png(256, 256);
    PNGImporterC importer;
    ASSERT_TRUE(importer.load_image(write("square.png", file).c_str(), 0));
    EXPECT_EQ(importer.get_width(), 256);
    // No resampling happens at 256x256, so the bytes can be compared exactly. The pattern is
    // written top row first and the importer holds the bottom row first, hence the flip.
    const auto expected = testing::flip_rows(testing::test_pattern(256, 256, 3), 256, 256, 3);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), importer.get_data()));
}

TEST_F(ImporterTest, InfoTextsByKind) {
    testing::PngPicture palette;
    palette.width = 3;
    palette.height = 1;
    palette.colour_type = 3;
    palette.samples = {0, 1, 2};
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // One transparency entry makes palette index 0 fully transparent; PNG treats the entries
    // without one as opaque. That alpha is why the palette image is expected at 32 bits per pixel
    // instead of 24.
    palette.transparency = {0};
    testing::PngPicture deep;
    deep.width = 5;
    deep.height = 3;
    deep.colour_type = 0;
    deep.bit_depth = 16;
    deep.samples.assign(15, 40000);
    // Takes over the 5x3 size from the 16-bit picture. Grey with alpha has two samples per pixel,
    // so 15 pixels need 30 samples.
    testing::PngPicture grey_alpha = deep;
    grey_alpha.colour_type = 4;
    grey_alpha.bit_depth = 8;
    grey_alpha.samples.assign(30, 9);
    const auto grey_jpeg = testing::encode_jpeg(16, 8, 1, testing::test_pattern(16, 8, 1));
    const auto rgba_jp2 = testing::encode_jpeg2000(3, 3, 4, testing::test_pattern(3, 3, 4), true);
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        bool png;
        const char* info_start;
        const char* info_end;
        int bpp;
    };
    // The last size is that of the decoded pixels: 4 * 1 * 4 bytes are 16, shown as 0.02KB, and 8
    // * 4 * 4 are 128, shown as 0.12KB. The 16-bit grey image becomes three 16-bit channels and
    // keeps its 5x3 size: 5 * 3 * 6 bytes are 90, or 0.09KB.
    const Case cases[] = {
        {"pal.png", testing::encode_png(palette), true, "PAL 3x1 | ", " | 0.02KB | 4x1", 32},
        {"deep.png", testing::encode_png(deep), true, "GRAY 5x3x48 | ", " | 0.09KB | 5x3", 48},
        {"ga.png", testing::encode_png(grey_alpha), true, "GRAYA 5x3x32 | ", " | 0.12KB | 8x4", 32},
        {"grey.jpg", grey_jpeg, false, "ALPHA 16x8x8 | ", " | 0.12KB | 16x8", 8},
        {"rgba.jp2", rgba_jp2, false, "RGBA 3x3x32 | ", " | 0.06KB | 4x4", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PluginPtr<ImageImporter> importer(c.png ? static_cast<ImageImporter*>(new PNGImporterC())
                                                : static_cast<ImageImporter*>(new JPGImporterC()));
        ASSERT_TRUE(importer->load_image(write(c.file, c.bytes).c_str(), 0)) << importer->get_load_error();
        const std::string info = importer->get_info();
        // Only the start and the end are compared, because the part between them is the compressed
        // size, which varies with the encoder.
        EXPECT_EQ(info.rfind(c.info_start, 0), 0u) << info;
        // The subtraction needs an info text at least as long as the expected end; with a shorter
        // one the unsigned result would wrap and substr would throw. The ASSERT on load_image
        // above keeps the short error text from getting here.
        EXPECT_EQ(info.substr(info.size() - std::strlen(c.info_end)), c.info_end) << info;
        EXPECT_EQ(importer->get_bpp(), c.bpp);
    }
}

TEST_F(ImporterTest, RefusedFilesLeaveTheImporterUnloaded) {
    const auto png = rgb_png(4, 4);
    auto no_signature = png;
    // Changes the second signature byte from 'P' to 'p' and leaves the rest a valid PNG, so
    // nothing but the signature check can refuse it.
    no_signature[1] = 'p';
    auto truncated = png;
    // Half the file still starts with a whole signature. The refusal must then come from the
    // decoder, whose message carries the "PNG:" prefix.
    truncated.resize(png.size() / 2);
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        bool png;
        const char* why;
    };
    // The third column picks the importer and the last is a part of the expected message.
    // "png.jpg" holds a sound PNG under a JPG name, which shows that the JPG importer goes by the
    // first bytes and not by the extension.
    const Case cases[] = {
        {"plain.png", no_signature, true, "signature"},
        {"short.png", {0x89, 'P', 'N'}, true, "signature"},
        {"cut.png", truncated, true, "PNG:"},
        {"png.jpg", png, false, "unknown magic"},
        {"empty.jpg", {}, false, "unknown magic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PluginPtr<ImageImporter> importer(c.png ? static_cast<ImageImporter*>(new PNGImporterC())
                                                : static_cast<ImageImporter*>(new JPGImporterC()));
        EXPECT_FALSE(importer->load_image(write(c.file, c.bytes).c_str(), 0));
        EXPECT_FALSE(importer->is_loaded());
        EXPECT_STREQ(importer->get_info(), "error loading file");
        EXPECT_NE(importer->get_load_error().find(c.why), std::string::npos) << importer->get_load_error();
        EXPECT_EQ(importer->get_data(), nullptr);
        EXPECT_EQ(importer->get_width(), 0);
    }
    // A missing file needs its own check, since write() in the loop above would create it. This
    // message is compared in full.
    PNGImporterC missing;
    EXPECT_FALSE(missing.load_image(dir_.file("nowhere.png").c_str(), 0));
    EXPECT_EQ(missing.get_load_error(), "cannot open the file");
}

// One importer goes through good, bad and good files. The refused second import must already have
// dropped the first picture while taking on the new name, and the third shows that a failure does
// not block later imports.
TEST_F(ImporterTest, ReimportReplacesEverything) {
    PNGImporterC importer;
    ASSERT_TRUE(importer.load_image(write("a.png", rgb_png(8, 8)).c_str(), 0));
    EXPECT_FALSE(importer.load_image(write("b.png", {1, 2, 3}).c_str(), 0));
    EXPECT_EQ(importer.get_filename(), dir_.file("b.png"));
    EXPECT_EQ(importer.get_data(), nullptr);
    EXPECT_TRUE(importer.get_file_data().empty());
    ASSERT_TRUE(importer.load_image(write("c.png", rgb_png(2, 2)).c_str(), 0));
    EXPECT_EQ(importer.get_width(), 2);
}

// Every shared test image goes through the importer of its kind: loaded, or
// refused with "error loading file".
TEST(ImporterTestdata, EveryFileLoadsOrIsRefused) {
    const std::string dir = testing::testdata_dir();
    ASSERT_FALSE(dir.empty()) << "no tests/data";
    int loaded = 0;
    std::vector<std::string> refused;
    for (const char* sub : {"png", "jpeg", "jpeg2000"}) {
        // directory_iterator gives its entries in no fixed order, which is why the refused names
        // are sorted before they are compared.
        for (const auto& entry : std::filesystem::directory_iterator(dir + "/" + sub)) {
            const std::string ext = entry.path().extension().string();
            // The comparison is case-sensitive and lets only these four extensions through, so
            // other files may lie in the same directories without changing the result.
            if (ext != ".png" && ext != ".jpg" && ext != ".jp2" && ext != ".j2k") continue;
            PluginPtr<ImageImporter> importer(ext == ".png" ? static_cast<ImageImporter*>(new PNGImporterC())
                                                            : static_cast<ImageImporter*>(new JPGImporterC()));
            if (importer->load_image(entry.path().c_str(), 0)) {
                ++loaded;
                EXPECT_STRNE(importer->get_info(), "error loading file");
            } else {
                refused.push_back(entry.path().filename().string());
                EXPECT_STREQ(importer->get_info(), "error loading file");
            }
        }
    }
    std::sort(refused.begin(), refused.end());
    // The PngSuite's corrupt files (two of them only by their signature), the
    // 12-bit JPEG and the code stream whose components differ in size.
    EXPECT_EQ(refused, (std::vector<std::string>{"monkey12.jpg", "p1_07.j2k", "xc1n0g08.png", "xcrn0g04.png",
                                                 "xd0n2c08.png", "xhdn0g08.png", "xs1n0g01.png"}));
    // The list of refused files would still match if good images were absent from the directories;
    // this lower bound catches that.
    EXPECT_GT(loaded, 130);
}

// ---- Storage ------------------------------------------------------------------

// Saves the importer into a chunk and loads it into a fresh one.
template <typename Importer>
uint32_t round_trip(Importer& from, Importer& to) {
    // The importer's chunks are wrapped in an outer chunk, which must be closed before the bytes
    // are read. The reader then enters that outer chunk before load() runs. The writer lives until
    // the function returns, so its buffer is still there during the load. The result is load()'s
    // status, 0 for success.
    ChunkWriter writer;
    writer.open_memory("IMG", 3);
    writer.begin_chunk(0x1000, 1);
    from.save(&writer);
    writer.end_chunk();
    MemoryChunkReader reader;
    reader.open_memory(writer.data().data(), writer.data().size(), "IMG", 3);
    reader.open_chunk();
    return to.load(&reader);
}

TEST_F(ImporterTest, StorageRoundTrip) {
    const auto jpeg = testing::encode_jpeg(20, 10, 3, testing::test_pattern(20, 10, 3));
    JPGImporterC from;
    ASSERT_TRUE(from.load_image(write("pic.jpg", jpeg).c_str(), 0));
    EXPECT_EQ(from.get_file_data(), jpeg) << "the whole file";
    JPGImporterC to;
    EXPECT_EQ(round_trip(from, to), 0u);
    EXPECT_TRUE(to.is_loaded());
    EXPECT_STREQ(to.get_filename(), from.get_filename());
    EXPECT_EQ(to.get_file_data(), jpeg);
    EXPECT_STREQ(to.get_info(), from.get_info());
    // The 20x10 picture is held as 16x8 pixels of 3 bytes, so 384 bytes are compared.
    EXPECT_TRUE(std::equal(from.get_data(), from.get_data() + 16 * 8 * 3, to.get_data()));

    // A failed import stores its name and the flag only, and loads as status 6.
    JPGImporterC failed;
    // These four bytes begin as a JPEG does, with the start-of-image marker and the next marker,
    // but no picture follows.
    EXPECT_FALSE(failed.load_image(write("bad.jpg", {0xFF, 0xD8, 0xFF, 0xE0}).c_str(), 0));
    JPGImporterC after;
    EXPECT_EQ(round_trip(failed, after), 6u);
    EXPECT_FALSE(after.is_loaded());
    EXPECT_STREQ(after.get_filename(), failed.get_filename());
}

TEST_F(ImporterTest, LongNamesAreCutTo255Characters) {
    // File systems commonly limit one name to 255 characters, so the length is built up from a
    // directory of 250 plus the temporary directory's own path and "/x.png".
    const std::filesystem::path deep = dir_.path() / std::string(250, 'd');
    std::filesystem::create_directory(deep);
    const std::string path = (deep / "x.png").string();
    testing::write_file(path, rgb_png(2, 2));
    PNGImporterC from;
    ASSERT_TRUE(from.load_image(path.c_str(), 0));
    ASSERT_GT(path.size(), 255u);
    PNGImporterC to;
    // The load succeeds although the shortened name no longer leads to the file: the picture comes
    // from the bytes stored in the chunk, not from the disk.
    EXPECT_EQ(round_trip(from, to), 0u);
    EXPECT_EQ(std::string(to.get_filename()), path.substr(0, 255));
    EXPECT_TRUE(to.is_loaded());
}

TEST(ImporterStorage, HostileChunksFailCleanly) {
    const auto png = rgb_png(4, 4);
    // Stored PNG data lacks its signature, so the hand-made chunks have to leave it out too.
    const std::vector<uint8_t> data(png.begin() + 8, png.end());
    // Each chunk size includes its own 12-byte header. With a payload of 10 bytes the flag chunk
    // is 12 + 1 = 13, the data chunk 12 + 4 + 10 = 26 and the outer chunk 12 + 13 + 26 = 51. The
    // size field is a separate argument so that it can disagree with the payload. No name chunk is
    // written, and the "good" case still loads.
    auto importer_chunk = [](testing::RawBytes& bytes, uint32_t size_field, const std::vector<uint8_t>& payload) {
        bytes.header(0x1000, 1, 12 + 12 + 1 + 12 + 4 + uint32_t(payload.size()));
        bytes.header(0x2000, 1, 13).u8(1);
        bytes.header(0x3000, 1, 12 + 4 + uint32_t(payload.size())).u32(size_field);
        for (uint8_t b : payload) bytes.u8(b);
    };
    struct Case {
        const char* what;
        uint32_t size_field;
        std::vector<uint8_t> payload;
        uint32_t status;
    };
    std::vector<uint8_t> corrupt = data;
    // The data starts with 4 bytes of length and 4 of type, so the 13 IHDR bytes lie at 8 to 20
    // and this is the last of them, the interlace method.
    corrupt[20] ^= 0xFF;  // inside IHDR: its CRC no longer matches
    // Status 5 is for a size field that reaches beyond its chunk, 6 for bytes that arrive whole
    // but do not decode. The 10 bytes of "short data" agree with their size field, so they pass
    // the size check and fail in the decoder, two bytes into IHDR.
    const Case cases[] = {
        {"good", uint32_t(data.size()), data, 0},
        {"size past the chunk", 0xFFFFFFF0u, data, 5},
        {"corrupt PNG", uint32_t(corrupt.size()), corrupt, 6},
        {"short data", 10, std::vector<uint8_t>(data.begin(), data.begin() + 10), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::RawBytes bytes;
        bytes.text("IMG");
        importer_chunk(bytes, c.size_field, c.payload);
        // The bytes are kept in a local variable that outlives the reader, so the memory given to
        // open_memory stays valid through load().
        const auto raw = bytes.bytes();
        MemoryChunkReader reader;
        reader.open_memory(raw.data(), raw.size(), "IMG", 3);
        reader.open_chunk();
        PNGImporterC importer;
        EXPECT_EQ(importer.load(&reader), c.status);
        EXPECT_EQ(importer.is_loaded(), c.status == 0);
        if (c.status != 0) {
            EXPECT_STREQ(importer.get_info(), "error loading file");
        }
    }
}

TEST_F(ImporterTest, DocumentsCarryTheirImages) {
    ClassRegistry registry;
    register_carried_classes(registry);
    Document document;
    auto* png = new PNGImporterC();
    ASSERT_TRUE(png->load_image(write("a.png", rgb_png(30, 20)).c_str(), 0));
    document.file_list->add_importable(png, -1);
    auto* jp2 = new JPGImporterC();
    ASSERT_TRUE(jp2->load_image(
        write("b.jp2", testing::encode_jpeg2000(8, 8, 3, testing::test_pattern(8, 8, 3), true)).c_str(), 0));
    // Both importers are added with index -1 and come out in the order of the calls, the PNG as
    // handle 0 and the JPEG 2000 as handle 1. The loop at the end relies on this when it pairs the
    // two documents.
    document.file_list->add_importable(jp2, -1);
    document.devices->add(static_cast<DeviceInterface*>(registry.create(class_ids::kOpenGLDevice)));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(save_document_bytes(document, bytes), 0u);

    Document loaded;
    ASSERT_EQ(load_document_memory(bytes.data(), bytes.size(), registry, loaded), 0u);
    ASSERT_EQ(loaded.file_list->get_handle_count(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* from = static_cast<ImageImporter*>(document.file_list->get_handle(i)->get_importable());
        // The loaded object was made by the registry, so its type is checked with dynamic_cast;
        // the source objects were made above and need no check.
        auto* to = dynamic_cast<ImageImporter*>(loaded.file_list->get_handle(i)->get_importable());
        ASSERT_NE(to, nullptr);
        EXPECT_EQ(to->get_class_id(), from->get_class_id());
        EXPECT_STREQ(to->get_info(), from->get_info());
        EXPECT_EQ(to->get_file_data(), from->get_file_data());
    }
}

TEST_F(ImporterTest, CopiesOwnTheirData) {
    // Held by a plain pointer because the test itself releases the original halfway through, while
    // the copy is still in use.
    auto* original = new PNGImporterC();
    ASSERT_TRUE(original->load_image(write("a.png", rgb_png(6, 6)).c_str(), 0));
    PluginPtr<PNGImporterC> copy(static_cast<PNGImporterC*>(original->duplicate()));
    const std::string info = original->get_info();
    // Expected pixels are copied out before the release, since the original's buffer cannot be
    // read afterwards. The 6x6 picture is held as 8x8 pixels of 3 bytes, 192 in all.
    const std::vector<uint8_t> pixels(original->get_data(), original->get_data() + 8 * 8 * 3);
    release_object(original);  // the copy must not share what this frees
    EXPECT_TRUE(copy->is_loaded());
    EXPECT_EQ(copy->get_info(), info);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), copy->get_data()));
    EXPECT_EQ(copy->get_texture_name(), 0u);
}

}  // namespace
}  // namespace vistrada
