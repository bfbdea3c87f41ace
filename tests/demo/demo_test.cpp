// The carried demo's document, as the build makes it from its description:
// it unpacks and builds back to the same bytes, every section draws a
// picture with the effect modules loaded, and the last frame is black.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "device/opengl_device.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/document.h"
#include "player/file_list.h"
#include "player/importable.h"
#include "tests/modules/module_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"

namespace vistrada::testing {
namespace {

struct Brightness {
    double mean = 0;
    double deviation = 0;
    int brightest = 0;
};

Brightness brightness(const Frame& frame) {
    double sum = 0, squares = 0;
    int brightest = 0;
    const size_t pixels = frame.rgb.size() / 3;
    for (size_t i = 0; i < pixels; ++i) {
        const int r = frame.rgb[i * 3], g = frame.rgb[i * 3 + 1], b = frame.rgb[i * 3 + 2];
        const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        sum += luma;
        squares += luma * luma;
        brightest = std::max({brightest, r, g, b});
    }
    const double mean = sum / double(pixels);
    return {mean, std::sqrt(std::max(0.0, squares / double(pixels) - mean * mean)), brightest};
}

class DemoTest : public ::testing::Test {
protected:
    DemoTest() { load_modules(registry_); }

    void load() { ASSERT_EQ(load_document_file(DEMO_DOCUMENT, registry_, document_), 0u); }

    Frame render(int32_t tick) {
        if (!renderer_) {
            renderer_ = std::make_unique<tools::FrameRenderer>(document_);
            std::string error;
            EXPECT_TRUE(renderer_->open(200, 150, error)) << error;
        }
        Frame frame;
        frame.rgb = renderer_->render(tick, frame.width, frame.height);
        return frame;
    }

    ClassRegistry registry_;
    Document document_;
    std::unique_ptr<tools::FrameRenderer> renderer_;
};

TEST_F(DemoTest, TheDocumentBuildsBackFromItsDescription) {
    TempDir dir;
    const auto unpacked = run_tool(std::string("unpack ") + DEMO_DOCUMENT + " " + dir.file("demo") + " --plugins " +
                                   module_directory());
    ASSERT_EQ(unpacked.status, 0) << unpacked.out;
    EXPECT_NE(unpacked.out.find("builds back the same document"), std::string::npos) << unpacked.out;
}

// The carried files are named as the description names them, relative to
// it, never by the build machine's path to them.
TEST_F(DemoTest, CarriedFilesAreNamedRelativeToTheDescription) {
    load();
    int carried = 0;
    for (int i = 0; i < document_.file_list->get_handle_count(); ++i) {
        Importable* importable = document_.file_list->get_handle(i)->get_importable();
        if (!importable || !importable->get_filename()) continue;
        const std::string name = importable->get_filename();
        EXPECT_EQ(name.find('/'), std::string::npos) << importable->get_class_name() << " \"" << name << "\"";
        carried += name.ends_with(".avi") || name.ends_with(".png") || name.ends_with(".jpg");
    }
    EXPECT_GE(carried, 5);
}

// Each section is named by a marker; halfway through it something must be
// on screen: not black, not one flat colour, and not the previous section's
// picture.
TEST_F(DemoTest, EverySectionDrawsItsOwnPicture) {
    load();
    const auto& markers = document_.composition->get_markers();
    ASSERT_EQ(markers.size(), 6u);
    std::vector<uint8_t> previous;
    for (size_t i = 0; i < markers.size(); ++i) {
        const int32_t end = i + 1 < markers.size() ? markers[i + 1].time : document_.composition->get_length();
        const Frame frame = render((markers[i].time + end) / 2);
        const Brightness b = brightness(frame);
        SCOPED_TRACE(markers[i].name);
        EXPECT_GT(b.mean, 20.0);
        EXPECT_GT(b.deviation, 15.0);
        EXPECT_NE(frame.rgb, previous);
        previous = frame.rgb;
    }
}

TEST_F(DemoTest, ItFadesToBlackAtTheEnd) {
    load();
    const Frame last = render(document_.composition->get_length() - 1);
    EXPECT_EQ(brightness(last).brightest, 0);
}

}  // namespace
}  // namespace vistrada::testing
