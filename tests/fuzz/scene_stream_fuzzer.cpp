// libFuzzer target: any byte string handed to the scene stream loader as a
// body must load or fail cleanly, never crash, hang, recurse without bound or
// read out of bounds. What loads is finished, updated, drawn, dumped and
// saved, and reported as `vistrada scene info --json` and `scene dump` report
// it (whatever bytes its names hold); our own save of it must load again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "player/file_list.h"
#include "player/time_context.h"
#include "scene_player/document_file_import.h"
#include "scene/core/host_context.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/textures/kyr_image.h"
#include "scene/lights/kyr_light.h"
#include "scene/core/kyr_spatial.h"
#include "scene/core/kyr_stream.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/scene_host_fixture.h"
#include "tools/reports/scene_report.h"

namespace {

// Binds and publishes the scene against a document holding one image, and
// runs what cameras, lights and images do on their own.
void ExerciseHost(vistrada::KyrStream& stream, vistrada::HostContext& context) {
    using namespace vistrada;
    stream.BindHostPass(&context);
    stream.PublishHostPass(&context);
    stream.RegisterAll();
    std::vector<KyrObject*> objects;
    for (int i = 0; i < stream.GetRegisteredCount(); ++i) objects.push_back(stream.GetRegisteredAt(i));
    stream.ClearRegistration();
    const KyrVector3f positions[2] = {{0, 0, 0}, {1, 1, 1}};
    const KyrVector3f normals[2] = {{0, 0, 1}, {0, 1, 0}};
    KyrColorRGB colors[2] = {};
    KyrLitVertices vertices;
    vertices.count = 2;
    vertices.positions = positions;
    vertices.normals = normals;
    vertices.colors = colors;
    vertices.eye = {0, 0, 5};
    for (KyrObject* object : objects) {
        if (KyrCamera* camera = KyrCast<KyrCamera>(object)) {
            camera->UpdateTime(0.5f);
            camera->PushPlane({{0, 1, 0}, 1.0f});
            camera->Culled({{0, 0, 0}, 1.0f});
            camera->PopPlane();
            camera->SetPlaneState(0xFFFFFFFFu);
        }
        if (KyrLight* light = KyrCast<KyrLight>(object)) {
            light->UpdateDirection();
            light->LightVertices(vertices);
            light->LightVerticesAt(vertices);
        }
        if (KyrImage* image = KyrCast<KyrImage>(object)) {
            image->UpdateTime(0.5f);
            image->BindForDrawing(nullptr, 0);
            image->GetWidth();
        }
    }
}

void Exercise(vistrada::KyrStream& stream) {
    using namespace vistrada;
    stream.RegisterAll();
    stream.FinishPass();
    stream.ClearRegistration();
    FileList files;
    files.add_importable(new testing::TestImage("wood.jpg"), -1);
    DocumentFileImport import(&files);
    TimeContext time(120, 4, 4);
    testing::TestParameterContainer gizmos;
    HostContext context;
    context.import = &import;
    context.time_context = &time;
    context.gizmos = &gizmos;
    PushHostContext(context);
    ExerciseHost(stream, context);
    KyrRef<KyrCamera> camera = new KyrCamera();
    camera->SetFrame({0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    testing::RecordingRenderer renderer;
    renderer.SetCamera(camera.Get());
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        KyrObject* object = stream.GetObjectAt(i);
        object->FindByName("cube");
        std::vector<KyrObject*> found;
        object->FindAllByName("root", found);
        KyrSpatial* spatial = KyrCast<KyrSpatial>(object);
        if (!spatial) continue;
        spatial->UpdateRenderStates();
        spatial->RunPreprocess(0.5f);
        spatial->UpdateGeometricState(0.5f, true);
        spatial->RunPostprocess(0.5f);
        renderer.DrawScene(*spatial);
        std::vector<KyrSpatial*> picked;
        spatial->Pick({0, 0, 10}, {0, 0, -1}, picked);
    }
    stream.GetMemoryUsed();
    const std::string text = stream.SaveText("fuzz", 2, true);
    PopHostContext();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (vistrada::testing::RegisterSceneTestClasses(), true);
    (void)registered;
    if (size > 1u << 24) return 0;
    vistrada::KyrStream stream;
    if (!stream.LoadBuffer(0, static_cast<int32_t>(size), data)) return 0;
    // The reports as `vistrada scene` makes them: before any host binds the
    // images (Exercise's host context is gone when it returns).
    const std::string json = vistrada::tools::scene_to_json(stream, "fuzz.scene").dump(2);
    const std::string dump = vistrada::tools::scene_dump_text(stream, "fuzz.scene");
    Exercise(stream);
    std::vector<uint8_t> body;
    if (!stream.SaveBuffer(body)) __builtin_trap();  // a loaded graph always saves
    vistrada::KyrStream again;
    if (!again.LoadBuffer(0, static_cast<int32_t>(body.size()), body.data())) __builtin_trap();
    return 0;
}
