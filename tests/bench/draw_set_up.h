// What a drawing benchmark needs: a hidden square window with its GL context
// current, the scene player's renderer with its capabilities, a draw host
// context and a camera at (0, 0, 20) looking down -z with a 90-degree field
// of view. Without a context `renderer` stays null.
#pragma once

#include <memory>
#include <string>

#include "platform/gl_window.h"
#include "scene/core/host_context.h"
#include "scene_player/kyr_opengl_camera.h"
#include "scene_player/kyr_opengl_renderer.h"

namespace vistrada::bench {

struct DrawSetUp {
    explicit DrawSetUp(int size) {
        platform::prefer_offscreen_video();
        std::string error;
        window = platform::GlWindow::create({"scene draw bench", size, size, false, true}, error);
        if (!window || !window->make_current()) return;
        renderer = std::make_unique<KyrRadaOGLRenderer>(size, size);
        renderer->QueryCapabilities();
        camera = new KyrOpenGLCamera(size, size);
        camera->SetFrustum(90.0f, 1.0f, 1.0f, 100.0f);
        camera->SetFOV(90.0f);
        camera->SetFrame({0, 0, 20}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
        HostContext draw;
        draw.kind = HostContext::kDraw;
        PushHostContext(draw);
    }
    ~DrawSetUp() {
        if (window) PopHostContext();
        camera.Reset();
        renderer.reset();
    }
    DrawSetUp(const DrawSetUp&) = delete;
    DrawSetUp& operator=(const DrawSetUp&) = delete;

    std::unique_ptr<platform::GlWindow> window;
    std::unique_ptr<KyrRadaOGLRenderer> renderer;
    KyrRef<KyrOpenGLCamera> camera;
};

}  // namespace vistrada::bench
