/*
 * Loads a scene file into a hidden OpenGL window, picks a camera and draws the scene at a given
 * time into an RGB buffer. open builds everything in State in a fixed order: window and context,
 * renderer, scene, document, images, then the bind pass and the camera list. choose_camera works
 * on that list and on the root node, so it comes after open, and render draws through the camera
 * it stored. Loading and drawing both reach the player's services through a HostContext that is
 * pushed for the length of the pass.
 */
#include "tools/rendering/scene_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "platform/debug_output.h"
#include "platform/gl_window.h"
#include "player/class_registry.h"
#include "player/document.h"
#include "player/file_list.h"
#include "player/parameter.h"
#include "player/plugin_class.h"
#include "player/time_context.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/core/host_context.h"
#include "scene/core/kyr_stream.h"
#include "scene/nodes/kyr_camera_node.h"
#include "scene/nodes/kyr_node.h"
#include "scene/textures/kyr_image.h"
#include "scene_player/document_file_import.h"
#include "scene_player/kyr_opengl_camera.h"
#include "scene_player/kyr_opengl_renderer.h"
#include "scene_player/scene_frame.h"
#include "scene_player/scene_parameter_container.h"
#include "scene_player/vantor_scene_importer.h"
#include "tools/authoring/image_document.h"
#include "tools/cli/command_line.h"
#include "tools/cli/tool_registry.h"

namespace vistrada::tools {

struct SceneFileRenderer::State {
    ~State() {
        // Deleting GL objects acts on the current context, so this window's has to be current. The
        // window is declared ahead of the other objects and is therefore destroyed after them.
        if (window) window->make_current();
        // The scene's GL names go before the renderer and the context.
        root.Reset();
        stream.reset();
        default_camera.Reset();
        renderer.reset();
        document.reset();
    }

    int width = 0;
    int height = 0;
    std::unique_ptr<platform::GlWindow> window;
    std::unique_ptr<KyrRadaOGLRenderer> renderer;
    ClassRegistry registry;
    std::unique_ptr<Document> document;
    std::unique_ptr<DocumentFileImport> import;
    // A fixed timing, as no composition supplies one here. Host contexts point to this member
    // instead of holding their own.
    TimeContext time{120, 4, 4};
    // What the scene's objects publish, kept as the scene player keeps it.
    SceneParameterContainer parameters;
    std::unique_ptr<KyrStream> stream;
    KyrRef<KyrNode> root;
    // Plain pointers into the scene graph, which do not keep the nodes alive. Their order gives
    // the indices that choose_camera accepts.
    std::vector<KyrCameraNode*> cameras;
    // Points either to the camera of one of those nodes or to default_camera. While it is null,
    // render only clears the frame.
    KyrCamera* camera = nullptr;
    KyrRef<KyrOpenGLCamera> default_camera;
    std::set<std::string> problems_reported;  // each said once on stderr

    // The context holds plain pointers to members of this State, so it must not outlive it. Before
    // open creates the document and the import, those two pointers are null.
    HostContext Context(int32_t kind) {
        HostContext context;
        context.kind = kind;
        context.time_context = &time;
        context.device_context = document ? document->devices.get() : nullptr;
        context.gizmos = &parameters;
        context.import = import.get();
        return context;
    }

    // Imports every image the scene names that has a file beside the scene.
    void ImportImages(const std::filesystem::path& folder) {
        // Walks the stream's registered objects, so it has to run after RegisterAll and before
        // ClearRegistration. Unnamed images are passed over, and a failed import is reported
        // without stopping the load.
        std::vector<std::string> names;
        for (int i = 0; i < stream->GetRegisteredCount(); ++i)
            if (auto* image = KyrCast<KyrImage>(stream->GetRegisteredAt(i)); image && image->GetName())
                names.push_back(image->GetName());
        for (const std::string& failure : import_scene_images(registry, *document, folder, names).failed)
            std::fprintf(stderr, "vistrada scene: %s\n", failure.c_str());
    }
};

SceneFileRenderer::SceneFileRenderer() : state_(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to delete it.
SceneFileRenderer::~SceneFileRenderer() = default;

bool SceneFileRenderer::open(const std::string& path, int width, int height, std::string& error, int& status) {
    State& s = *state_;
    s.width = width;
    s.height = height;
    platform::prefer_offscreen_video();
    s.window = platform::GlWindow::create({"vistrada scene", width, height, false, true}, error);
    if (!s.window || !s.window->make_current()) {
        if (error.empty()) error = "no OpenGL context";
        status = kUnavailable;
        return false;
    }
    // The renderer first: the scene's containers make their buffer objects
    // as they load when buffer objects are there.
    s.renderer = std::make_unique<KyrRadaOGLRenderer>(width, height);
    s.renderer->QueryCapabilities();
    s.renderer->Resize(width, height);

    s.stream = std::make_unique<KyrStream>();
    if (!s.stream->LoadFile(path.c_str())) {
        error = s.stream->GetLastError();
        // A load failure without a status of its own reports 5, so the caller does not get zero,
        // the usual exit status for success.
        status = s.stream->GetLastErrorStatus() ? int(s.stream->GetLastErrorStatus()) : 5;
        return false;
    }
    // Only the first object in the stream is considered as the root. A file whose first object is
    // no node is refused, even if nodes follow.
    s.root = s.stream->GetObjectCount() > 0 ? KyrCast<KyrNode>(s.stream->GetObjectAt(0)) : nullptr;
    if (!s.root) {
        error = "the scene holds no node to draw";
        status = kDataError;
        return false;
    }
    setup_registry(s.registry);
    s.document = std::make_unique<Document>();
    // Takes the document's file list, so the document has to exist first.
    s.import = std::make_unique<DocumentFileImport>(s.document->file_list.get());
    s.stream->RegisterAll();
    // Images go into the document before the bind pass, whose context carries that document's
    // devices and the import.
    s.ImportImages(std::filesystem::path(path).parent_path());
    HostContext bind = s.Context(HostContext::kBind);
    // Push and pop must stay paired. bind is a local, so no return may slip in between them and
    // leave it pushed.
    PushHostContext(bind);
    s.stream->BindHostPass(&bind);
    s.stream->PublishHostPass(&bind);
    s.stream->FinishPass();
    PopHostContext();
    s.stream->ClearRegistration();
    CollectSceneCameras(*s.root, s.cameras);
    return true;
}

std::vector<std::string> SceneFileRenderer::camera_names() const {
    std::vector<std::string> names;
    for (KyrCameraNode* node : state_->cameras) names.push_back(node->GetName() ? node->GetName() : "");
    return names;
}

bool SceneFileRenderer::choose_camera(const std::string& selector, std::string& error, std::string& notice) {
    State& s = *state_;
    const std::vector<std::string> names = camera_names();
    if (s.cameras.empty()) {
        if (!selector.empty()) {
            error = "the scene has no camera '" + selector + "'";
            return false;
        }
        // The default camera is placed from the root's bound, so the geometric state is updated
        // first, here at time zero.
        s.root->UpdateGeometricState(0.0f, true);
        s.default_camera = new KyrOpenGLCamera(s.width, s.height);
        FrameBoundWithDefaultCamera(*s.default_camera, s.root->GetNodeBound(), s.width, s.height);
        s.camera = s.default_camera.Get();
        notice = "the scene has no camera: a default camera looks down -z at the whole scene";
        return true;
    }
    // Stays -1 when nothing matches, so an index out of range and an unknown name share the error
    // below.
    int index = -1;
    if (selector.empty()) {
        index = 0;
    } else if (std::all_of(selector.begin(), selector.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
               selector.size() < 10) {
        // At most nine digits get here, so the value fits an int. A short selector made of digits
        // is taken as an index even if a camera has that name; with ten or more digits it is
        // looked up as a name.
        index = std::stoi(selector);
        if (index >= int(s.cameras.size())) index = -1;
    } else {
        // The first of several cameras with the same name wins; the others can be reached by
        // index.
        const auto found = std::find(names.begin(), names.end(), selector);
        if (found != names.end()) index = int(found - names.begin());
    }
    if (index < 0) {
        error = "the scene has no camera '" + selector + "' (cameras: ";
        for (size_t i = 0; i < names.size(); ++i)
            error += (i ? ", " : "") + std::to_string(i) + " '" + names[i] + "'";
        error += ")";
        return false;
    }
    s.camera = s.cameras[size_t(index)]->GetCamera();
    // A camera node may come without a camera, so a valid index can still fail.
    if (!s.camera) {
        error = "camera " + std::to_string(index) + " holds no camera";
        return false;
    }
    return true;
}

void SceneFileRenderer::set_background(const KyrColorRGB& color) {
    state_->window->make_current();
    state_->renderer->SetBackgroundColor(color);
}

void SceneFileRenderer::render(float seconds, std::vector<uint8_t>& rgb) {
    State& s = *state_;
    s.window->make_current();
    glViewport(0, 0, s.width, s.height);
    glClearColor(s.renderer->GetBackgroundColor().r, s.renderer->GetBackgroundColor().g,
                 s.renderer->GetBackgroundColor().b, 1.0f);
    s.renderer->ClearBuffers();
    HostContext draw = s.Context(HostContext::kDraw);
    draw.seconds = seconds;
    // Only the bind pass gets the import; drawing runs without it.
    draw.import = nullptr;
    PushHostContext(draw);
    UpdateSceneForFrame(*s.root, seconds);
    if (s.camera) {
        s.camera->UpdateTime(seconds);
        glViewport(0, 0, s.width, s.height);
        const KyrProjection projection = CameraProjection(*s.camera, s.width, s.height);
        const std::string problem = ProjectionProblem(projection);
        if (problem.empty()) {
            LoadProjection(projection);
            DrawSceneThroughCamera(*s.renderer, *s.root, *s.camera, false);
        } else {
            // Goes to the debug output for each frame concerned, while stderr gets a given problem
            // once: insert reports true just for a new entry.
            debug_output("Scene camera not drawn: " + problem + "\n");
            if (s.problems_reported.insert(problem).second)
                std::fprintf(stderr, "vistrada scene: nothing drawn through the camera: %s\n", problem.c_str());
        }
    }
    PopHostContext();
    glFinish();
    rgb.resize(size_t(s.width) * size_t(s.height) * 3);
    // Selects the window's own frame buffer for reading, whichever one the drawing left bound.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Nothing has swapped the buffers yet, so with double buffering the new frame is in the back
    // buffer.
    glReadBuffer(s.window->double_buffered() ? GL_BACK : GL_FRONT);
    // The default alignment of 4 would pad rows: at width 101 a row is 303 bytes, but GL would
    // step 304 and write past the end of rgb.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s.width, s.height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    const size_t row = size_t(s.width) * 3;
    // GL delivers the bottom row first, so rows are swapped from the outside in. With height 5,
    // rows 0 and 4 and rows 1 and 3 change places, and row 2 stays.
    for (int top = 0, bottom = s.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgb.begin() + std::ptrdiff_t(size_t(top) * row),
                         rgb.begin() + std::ptrdiff_t(size_t(top + 1) * row),
                         rgb.begin() + std::ptrdiff_t(size_t(bottom) * row));
}

void FrameBoundWithDefaultCamera(KyrCamera& camera, const KyrSphere& bound, int width, int height) {
    constexpr float kFov = 45.0f;
    // An empty or non-finite bound is framed as if its radius were 1, which keeps the distance and
    // the clip planes usable.
    const float radius = bound.radius > 0.0f && std::isfinite(bound.radius) ? bound.radius : 1.0f;
    KyrVector3f centre = bound.center;
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z)) centre = {};
    // Far enough that the bound fits the narrower of the two angles.
    const float aspect = width > 0 && height > 0 ? float(height) / float(width) : 1.0f;
    // Half of the narrower angle. At 640x480 the aspect is 0.75, so the 22.5 degree half angle
    // shrinks to about 17.3; in a square or tall frame it stays 22.5.
    const float half = std::atan(std::tan(kFov * 3.14159265f / 360.0f) * std::min(aspect, 1.0f));
    // The sine, not the tangent, because the edge of the view has to touch the sphere rather than
    // a flat disc. Five percent is added as a margin: radius 1 at 640x480 gives about 3.54.
    const float distance = radius / std::sin(half) * 1.05f;
    // Leaves half a radius of room in front of the bound, as the far plane does behind it. For
    // radius 1 at distance 3.54 the planes lie at about 2.04 and 5.04.
    const float near = std::max(distance - radius * 1.5f, distance * 0.01f);
    const float far = distance + radius * 1.5f;
    camera.SetFrustum(kFov, 1.0f / aspect, near, far);
    camera.SetFOV(kFov);
    camera.SetFrame(centre + KyrVector3f{0, 0, distance}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
}

}  // namespace vistrada::tools
