// Deforming geometry per frame: skinning a mesh of 10,000 vertices with four
// influences each from 32 bones, beside the floor (the same influences
// through a plain matrix-times-vector loop, without the skin's rest pose,
// range checks and bound); and a system of 10,000 particles whose quads are
// rebuilt for the camera, alone and then drawn by the OpenGL renderer.
//
//   SDL_VIDEODRIVER=offscreen taskset -c 1 build/tests/bench/deform_bench
//   (add --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//   to read ratios from one run)
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cmath>
#include <vector>

#include "scene/animation/kyr_skin_controller.h"
#include "scene/geometry/kyr_particles.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/nodes/kyr_node.h"
#include "scene_player/scene_frame.h"
#include "tests/bench/draw_set_up.h"

namespace vistrada {
namespace {

constexpr int kVertices = 10000;
constexpr int kBones = 32;
constexpr int kInfluencesPerVertex = 4;
constexpr int kParticles = 10000;

using Influence = KyrSkinController::Influence;

// Bones turned and moved apart under a root, a mesh skinned by them, and
// the influences per bone (each vertex in four bones' lists).
struct SkinnedMesh {
    SkinnedMesh() {
        root = new KyrNode();
        std::vector<KyrNode*> bones;
        for (int b = 0; b < kBones; ++b) {
            auto* bone = new KyrNode();
            const float angle = 0.1f * float(b);
            bone->Local().rotate = {std::cos(angle / 2), 0, std::sin(angle / 2), 0};
            bone->Local().translate = {float(b), 0.5f * float(b % 4), 0};
            root->AttachChild(bone);
            bones.push_back(bone);
        }
        std::vector<KyrVector3f> positions(kVertices);
        influences.resize(kBones);
        for (int v = 0; v < kVertices; ++v) {
            positions[size_t(v)] = {float(v % 100) * 0.1f, float(v / 100) * 0.1f, 0};
            for (int k = 0; k < kInfluencesPerVertex; ++k) {
                const int bone = (v * 7 + k * 11) % kBones;
                influences[size_t(bone)].push_back({v, 0.25f, positions[size_t(v)]});
            }
        }
        mesh = new KyrTriMesh();
        mesh->SetData(kVertices, new KyrSmartVector3fDataContainer(positions), nullptr, nullptr);
        root->AttachChild(mesh);
        skin = new KyrSkinController();
        skin->SetBones(bones, influences);
        mesh->AttachController(skin);
        root->UpdateGeometricState(0.0f, true);
    }
    KyrRef<KyrNode> root;
    KyrTriMesh* mesh = nullptr;
    KyrSkinController* skin = nullptr;
    std::vector<std::vector<Influence>> influences;
};

void PerVertex(benchmark::State& state) {
    state.counters["vertices/s"] =
        benchmark::Counter(double(kVertices) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Skin10000Vertices4Weights32Bones(benchmark::State& state) {
    SkinnedMesh skinned;
    for (auto _ : state) {
        skinned.skin->Update(0.0f);
        benchmark::DoNotOptimize(skinned.mesh->GetVertices()->Elements().data());
    }
    PerVertex(state);
}
BENCHMARK(BM_Skin10000Vertices4Weights32Bones)->Unit(benchmark::kMicrosecond);

// The floor: the same bone worlds and influences, summed by the plainest
// loop.
void BM_SkinFloorMatrixTimesVector(benchmark::State& state) {
    SkinnedMesh skinned;
    std::vector<KyrMatrix4> worlds;
    for (int b = 0; b < kBones; ++b) worlds.push_back(skinned.root->GetChild(b)->GetWorld());
    std::vector<KyrVector3f> out(kVertices);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), KyrVector3f{});
        for (size_t b = 0; b < worlds.size(); ++b)
            for (const Influence& influence : skinned.influences[b])
                out[size_t(influence.vertex)] += influence.weight * worlds[b].TransformPoint(influence.offset);
        benchmark::DoNotOptimize(out.data());
    }
    PerVertex(state);
}
BENCHMARK(BM_SkinFloorMatrixTimesVector)->Unit(benchmark::kMicrosecond);

// 10,000 particles on a 100 x 100 grid, every one active.
KyrRef<KyrParticles> ParticleGrid() {
    KyrRef<KyrParticles> particles = new KyrParticles();
    std::vector<KyrVector3f> centres(kParticles);
    std::vector<KyrColorRGB> colours(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        centres[size_t(i)] = {float(i % 100) * 0.2f - 10.0f, float(i / 100) * 0.2f - 10.0f, 0};
        colours[size_t(i)] = {float(i % 3) * 0.5f, 0.5f, 1.0f};
    }
    particles->SetData(kParticles, new KyrSmartVector3fDataContainer(centres), nullptr,
                       new KyrSmartColorRGBDataContainer(colours));
    particles->Sizes().assign(kParticles, 0.05f);
    particles->SetSizeAdjust(1.0f);
    particles->SetActiveQuantity(kParticles);
    particles->SetUseTexture(0, true);
    return particles;
}

void PerParticle(benchmark::State& state) {
    state.counters["particles/s"] =
        benchmark::Counter(double(kParticles) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ParticleQuads10000(benchmark::State& state) {
    KyrRef<KyrParticles> particles = ParticleGrid();
    particles->UpdateGeometricState(0.0f, true);
    KyrRef<KyrCamera> camera = new KyrCamera();
    camera->SetFrame({0, 0, 20}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    for (auto _ : state) {
        particles->GenerateQuads(*camera);
        benchmark::DoNotOptimize(particles->GetQuadMesh()->GetVertices()->Elements().data());
    }
    PerParticle(state);
}
BENCHMARK(BM_ParticleQuads10000)->Unit(benchmark::kMicrosecond);

// The whole frame: the quads rebuilt and drawn through OpenGL, waiting for
// the GL to finish, into a 256 x 256 target.
void BM_ParticleFrameOpenGL10000(benchmark::State& state) {
    constexpr int kSize = 256;
    bench::DrawSetUp gl(kSize);
    if (!gl.renderer) return state.SkipWithError("no GL context");
    KyrRef<KyrNode> root = new KyrNode();
    root->AttachChild(ParticleGrid().Get());
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        UpdateSceneForFrame(*root, 0.0f);
        LoadProjection(CameraProjection(*gl.camera, kSize, kSize));
        DrawSceneThroughCamera(*gl.renderer, *root, *gl.camera, false);
        glFinish();
    }
    PerParticle(state);
}
BENCHMARK(BM_ParticleFrameOpenGL10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrada

BENCHMARK_MAIN();
