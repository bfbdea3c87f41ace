// libFuzzer target: any byte string handed to the scene stream loader as a
// body must load or fail cleanly, never crash, hang, recurse without bound or
// read out of bounds. What loads is finished, updated, drawn, dumped and
// saved; our own save of it must load again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/kyr_camera.h"
#include "scene/kyr_spatial.h"
#include "scene/kyr_stream.h"
#include "tests/support/scene_fixture.h"

namespace {

void Exercise(vistrada::KyrStream& stream) {
    using namespace vistrada;
    stream.RegisterAll();
    stream.FinishPass();
    stream.ClearRegistration();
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (vistrada::testing::RegisterSceneTestClasses(), true);
    (void)registered;
    if (size > 1u << 24) return 0;
    vistrada::KyrStream stream;
    if (!stream.LoadBuffer(0, static_cast<int32_t>(size), data)) return 0;
    Exercise(stream);
    std::vector<uint8_t> body;
    if (!stream.SaveBuffer(body)) __builtin_trap();  // a loaded graph always saves
    vistrada::KyrStream again;
    if (!again.LoadBuffer(0, static_cast<int32_t>(body.size()), body.data())) __builtin_trap();
    return 0;
}
