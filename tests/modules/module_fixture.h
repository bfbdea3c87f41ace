// The effect modules as a program sees them: a registry that loaded them
// from their directory, and documents drawn off-screen and read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "device/opengl_device.h"
#include "launcher/carried_classes.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/effect.h"
#include "player/framework_classes.h"
#include "tests/modules/module_documents.h"
#include "tests/render/pixels.h"
#include "tools/rendering/frame_renderer.h"
#include "effects/png_writer.h"

namespace vistrada::testing {

// The directory the build puts plasma.so, blurplugin.so and aviplugin.so in.
inline const char* module_directory() { return VISTRADA_MODULE_DIR; }

// A registry as the tool sets it up: the module directory first, then the
// carried and the framework classes.
inline void load_modules(ClassRegistry& registry) {
    registry.load_plugins(module_directory());
    register_carried_classes(registry);
    register_framework_classes(registry);
}

// A document of a small layout drawn at its own size. The registry outlives
// the document: the modules' code must stay loaded while their objects live.
// With VISTRADA_TEST_PICTURES set to a directory, every frame drawn is also
// written there as "<suite>.<test>-<tick>.png", to be looked at.
class ModuleFrameTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    ModuleFrameTest() {
        load_modules(registry_);
        document_.devices->add(new OpenGLDeviceC());
        document_.composition->set_layout_size(kWidth, kHeight);
    }

    Frame render(int32_t tick) {
        if (!renderer_) {
            renderer_ = std::make_unique<tools::FrameRenderer>(document_);
            std::string error;
            EXPECT_TRUE(renderer_->open(0, 0, error)) << error;
        }
        Frame frame;
        frame.rgb = renderer_->render(tick, frame.width, frame.height);
        if (const char* directory = std::getenv("VISTRADA_TEST_PICTURES")) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            const std::string name =
                std::string(test->test_suite_name()) + "." + test->name() + "-" + std::to_string(tick) + ".png";
            std::string error;
            tools::write_png_rgb((std::filesystem::path(directory) / name).string(), frame.rgb, frame.width,
                                 frame.height, error);
        }
        return frame;
    }

    ClassRegistry registry_;
    Document document_;
    std::unique_ptr<tools::FrameRenderer> renderer_;
};

}  // namespace vistrada::testing
