// Writes the scene fuzzer's seed corpus: bodies as the tests make them,
// among them a scene with every render-state kind, a texture and its image,
// a camera and lights, a scene with a track of every kind, and one with every
// procedural effect.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "scene/animation/kyr_keyframe_controller.h"
#include "scene/core/kyr_stream.h"
#include "scene/effects/kyr_effect_model.h"
#include "tests/support/deformed_scene.h"
#include "tests/support/effect_scene.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/track_scene.h"

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

// Every procedural effect on its meshes.
bool WriteEffectSeeds(const std::string& dir) {
    vistrada::KyrRef<vistrada::KyrNode> effects = vistrada::testing::MakeEffectScene();
    return Write(dir + "/effects.body", vistrada::testing::SaveBody(effects.Get()));
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vistrada;
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_scene_fuzz_seeds DIR\n");
        return 64;
    }
    std::filesystem::create_directories(argv[1]);
    const std::string dir = argv[1];
    bool ok = true;
    for (const bool with_test_classes : {true, false}) {
        KyrStream stream;
        testing::FillSampleStream(stream, with_test_classes);
        std::vector<uint8_t> body;
        ok = ok && stream.SaveBuffer(body) &&
             Write(dir + (with_test_classes ? "/sample_with_test_classes.body" : "/sample.body"), body);
    }
    {
        // Names as Windows makes them (Windows-1252), and with control characters.
        KyrStream stream;
        testing::FillSampleStream(stream, false);
        stream.GetObjectAt(0)->SetName("W\xE9rm \x81\x1B[2J\r\n");
        std::vector<uint8_t> body;
        ok = ok && stream.SaveBuffer(body) && Write(dir + "/windows_names.body", body);
    }
    KyrRef<KyrNode> lit = testing::MakeLitScene();
    ok = ok && Write(dir + "/lit.body", testing::SaveBody(lit.Get()));
    // Skinning, an IK chain, particles and points with their controllers.
    KyrRef<KyrNode> deformed = testing::MakeDeformedScene();
    ok = ok && Write(dir + "/deformed.body", testing::SaveBody(deformed.Get()));
    {
        // Meshes drawn by effect models and moved by keyframe controllers,
        // with separate and shared key times.
        KyrRef<KyrNode> animated = testing::MakeLitScene();
        KyrTriMesh* cube = testing::MakeCube("moving");
        cube->AttachEffect(new KyrEffectModel());
        auto* keys = new KyrKeyframeController();
        keys->SetTimeRange(0, 3);
        keys->SetRepeat(KyrController::CYCLE);
        keys->SetTranslateKeys({0, 1, 3}, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}});
        keys->SetRotateKeys({0, 2}, {{1, 0, 0, 0}, {0, 0, 0, 1}});
        cube->AttachController(keys);
        animated->AttachChild(cube);
        KyrTriMesh* other = testing::MakeCube("shared");
        other->AttachEffect(new KyrEffectModel());
        auto* shared = new KyrKeyframeController();
        shared->SetSharedKeys({0, 1}, {{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {1, 2});
        other->AttachController(shared);
        animated->AttachChild(other);
        ok = ok && Write(dir + "/animated.body", testing::SaveBody(animated.Get()));
    }
    // Nodes, lights, states and meshes animated by a track of every kind.
    KyrRef<KyrNode> tracked = testing::MakeTrackedScene();
    ok = ok && Write(dir + "/tracked.body", testing::SaveBody(tracked.Get()));
    KyrRef<KyrNode> large = testing::MakeLargeScene(3, 4);
    ok = ok && Write(dir + "/small_grid.body", testing::SaveBody(large.Get()));
    ok = ok && WriteEffectSeeds(dir);
    return ok ? 0 : 1;
}
