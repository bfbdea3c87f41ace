// vistrada import, info and render with image documents, as a user runs them.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "tests/support/image_files.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"
#include "effects/png_writer.h"

namespace vistrada {
namespace {

using testing::TempDir;

using Result = testing::ToolResult;
using testing::run_tool;

// The part is matched literally, so the bars, brackets and quotes in the expected output need no
// escaping.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ImportCommand : public ::testing::Test {
protected:
    // The body runs after the member initialisers, so the paths are already set. Three pictures
    // are written, but doc_ stays a mere path: each test decides how the document comes to exist.
    ImportCommand() {
        testing::PngPicture picture;
        picture.width = 64;
        picture.height = 64;
        picture.colour_type = 2;
        const auto pattern = testing::test_pattern(64, 64, 3);
        picture.samples.assign(pattern.begin(), pattern.end());
        testing::write_file(png_, testing::encode_png(picture));
        // Neither 100 nor 50 is a power of two, so the info test can tell the picture's own size
        // from the 128x64 it also expects.
        testing::write_file(jpeg_, testing::encode_jpeg(100, 50, 3, testing::test_pattern(100, 50, 3)));
        // A JPEG 2000 code stream under a name without a known extension:
        // chosen by its first bytes.
        testing::write_file(stream_, testing::encode_jpeg2000(16, 16, 1, testing::test_pattern(16, 16, 1), false));
    }

    // Must stay the first member: members are initialised in declaration order, and the four paths
    // below call dir_.file.
    TempDir dir_;
    std::string png_ = dir_.file("pattern.png");
    std::string jpeg_ = dir_.file("photo.JPG");
    std::string stream_ = dir_.file("stream.bin");
    std::string doc_ = dir_.file("images.vdoc");
};

TEST_F(ImportCommand, MakesAnImageDocumentThatRenders) {
    Result result = run_tool("import " + doc_ + " --new 320x240 --layers " + png_ + " " + jpeg_ + " " + stream_);
    ASSERT_EQ(result.status, 0) << result.out;
    // Files are numbered from 0 in command line order. The last figure of the size is bits per
    // pixel: three channels of 8 bits give 24, the single channel of the code stream gives 8.
    EXPECT_TRUE(contains(result.out, "[0] VLM PNG Image \"" + png_ + "\": RGB 64x64x24 | ")) << result.out;
    EXPECT_TRUE(contains(result.out, "[1] VLM JPG Image \"" + jpeg_ + "\": RGB 100x50x24 | ")) << result.out;
    EXPECT_TRUE(contains(result.out, "[2] VLM JPG Image \"" + stream_ + "\": ALPHA 16x16x8 | ")) << result.out;

    result = run_tool("info " + doc_);
    ASSERT_EQ(result.status, 0) << result.out;
    // 64 x 64 pixels of 3 bytes are 12288 bytes, hence 12.00KB. 100x50 rounds up to 128x64, the
    // next powers of two.
    for (const char* expected : {"RGB 64x64x24 | ", "| 12.00KB | 64x64", "RGB 100x50x24 | ", "| 128x64",
                                 "layout 320 x 240", "VLM Simple Image (0x66600000, 0x00000010) \"pattern.png\""})
        EXPECT_TRUE(contains(result.out, expected)) << expected << "\n" << result.out;

    const std::string picture = dir_.file("frame.png");
    result = run_tool("render " + doc_ + " --tick 0 -o " + picture);
    ASSERT_EQ(result.status, 0) << result.out;
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(tools::read_png_rgb(picture, rgb, width, height, error)) << error;
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);
    // The first image is on top, centred: (128, 88)-(192, 152) in layout
    // units, y up. Inside it each pixel centre meets a texel centre, so even
    // bilinear sampling gives the written pattern exactly.
    const auto pattern = testing::test_pattern(64, 64, 3);  // top row first
    for (auto [x, y] : {std::pair{10, 10}, {32, 32}, {50, 3}, {5, 60}}) {
        // Pattern rows run down while layout y runs up, so y is flipped twice. For y = 10 the
        // layout row is 88 + 53 = 141 and the frame row 239 - 141 = 98, ten rows below the image's
        // top at row 88.
        const size_t frame_row = size_t(240 - 1 - (88 + (63 - y)));  // frame rows top first
        const uint8_t* got = &rgb[(frame_row * 320 + size_t(128 + x)) * 3];
        const uint8_t* want = &pattern[(size_t(y) * 64 + size_t(x)) * 3];
        // As int the levels print as numbers in a failure, not as characters. The outer
        // parentheses keep the commas in the braces from splitting the macro's arguments.
        EXPECT_EQ((std::array<int, 3>{got[0], got[1], got[2]}), (std::array<int, 3>{want[0], want[1], want[2]}))
            << x << ", " << y;
    }
}

TEST_F(ImportCommand, AddsToAnExistingDocument) {
    // The sample document holds five files, 0 to 4, so the added picture becomes number 5 and the
    // output file counts 6.
    ASSERT_EQ(run_tool("sample " + doc_).status, 0);
    const std::string out = dir_.file("more.vdoc");
    Result result = run_tool("import " + doc_ + " " + png_ + " -o " + out);
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(contains(result.out, "[5] VLM PNG Image")) << result.out;
    result = run_tool("info " + out);
    EXPECT_TRUE(contains(result.out, "Files: 6")) << result.out;
    EXPECT_TRUE(contains(run_tool("info " + doc_).out, "Files: 5")) << "the original stays";
}

TEST_F(ImportCommand, RefusalsWriteNothing) {
    // The size after --new is optional, so here the path is read as the picture. The document must
    // exist first: the cases compare its bytes, and one expects --new to refuse it.
    ASSERT_EQ(run_tool("import " + doc_ + " --new " + png_).status, 0);
    const auto before = testing::read_file(doc_);
    // The PNG signature and the length of the first chunk, then nothing: recognisable as PNG, but
    // it ends before the header.
    testing::write_file(dir_.file("broken.png"), {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13});
    testing::write_file(dir_.file("notes.txt"), {'h', 'i'});
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    // 64, 65 and 66 follow the sysexits convention: wrong usage, bad data, missing input. In the
    // second row a good picture precedes the bad file, so one refusal must stop the whole import.
    const Case cases[] = {
        {doc_ + " " + dir_.file("broken.png"), 65,
         "broken.png': cannot be imported with \"VLM PNG Image\": PNG: "},
        {doc_ + " " + png_ + " " + dir_.file("notes.txt"), 65, "notes.txt': no importer takes it"},
        {doc_ + " " + dir_.file("missing.png"), 66, "cannot read '" + dir_.file("missing.png") + "': no such file"},
        {doc_ + " " + dir_.path().string(), 66, "': not a regular file"},
        {doc_ + " --new " + png_, 64, "exists; --new would replace it"},
        {dir_.file("absent.vdoc") + " " + png_, 3, "Cannot open file for input."},
        {doc_, 64, "vistrada import: command line: FILE is required"},
        {"--frobnicate " + doc_ + " " + png_, 64, "not expected: --frobnicate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = run_tool("import " + c.arguments);
        EXPECT_EQ(result.status, c.status) << result.out;
        EXPECT_TRUE(contains(result.out, c.message)) << result.out;
        EXPECT_EQ(testing::read_file(doc_), before);
    }
    const Result help = run_tool("import --help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"-o OUT", "--new [WxH]", "--layers", "--plugins DIR"})
        EXPECT_TRUE(contains(help.out, option)) << option;
}

// Pictures the player cannot show in colour import (the player keeps its
// behaviour), with a warning that says how to convert them.
TEST_F(ImportCommand, WarnsOfPicturesThePlayerCannotShowInColour) {
    testing::PngPicture deep;
    deep.width = deep.height = 4;
    deep.colour_type = 2;
    deep.bit_depth = 16;
    deep.samples.assign(4 * 4 * 3, 40000);
    testing::write_file(dir_.file("deep.png"), testing::encode_png(deep));
    testing::write_file(dir_.file("grey.jpg"), testing::encode_jpeg(8, 8, 1, testing::test_pattern(8, 8, 1)));
    struct Case {
        std::string image;
        const char* warning;  // null: none
    };
    const Case cases[] = {
        {dir_.file("deep.png"), "which the player draws untextured (a white box); convert it to 8-bit"},
        {dir_.file("grey.jpg"), "which the player uses as an alpha texture"},
        {png_, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const Result result = run_tool("import " + dir_.file("warned.vdoc") + " --new " + c.image);
        EXPECT_EQ(result.status, 0) << result.out;
        // Checks both ways: rows with a text must warn, and the plain 8-bit RGB picture must not.
        EXPECT_EQ(contains(result.out, "warning:"), c.warning != nullptr) << result.out;
        if (c.warning) {
            EXPECT_TRUE(contains(result.out, c.warning)) << result.out;
        }
        // --new refuses a file that exists, so the next case needs the name free again.
        std::filesystem::remove(dir_.file("warned.vdoc"));
    }
}

// Takes one picture of each format that imports and one of each that is refused; the refusals are
// tried on the document the good import made.
TEST_F(ImportCommand, EveryTestdataImageImportsOrIsRefusedWithAReason) {
    const std::string dir = testing::testdata_dir();
    ASSERT_FALSE(dir.empty()) << "no tests/data";
    const Result good = run_tool("import " + doc_ + " --new " + dir + "/jpeg/testimgari.jpg " + dir +
                                 "/jpeg2000/subsampling_2.jp2 " + dir + "/png/tbbn3p08.png");
    ASSERT_EQ(good.status, 0) << good.out;
    EXPECT_TRUE(contains(good.out, "RGB 640x512x24")) << good.out;
    EXPECT_TRUE(contains(good.out, "PAL 32x32 | ")) << good.out;
    for (const char* refused : {"/jpeg/monkey12.jpg", "/jpeg2000/p1_07.j2k", "/png/xcrn0g04.png"}) {
        const Result result = run_tool("import " + doc_ + " " + dir + refused);
        EXPECT_EQ(result.status, 65) << result.out;
        EXPECT_TRUE(contains(result.out, "cannot be imported")) << result.out;
    }
}

}  // namespace
}  // namespace vistrada
