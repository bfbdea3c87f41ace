// Importing the largest glTF model of Debian's assimp-testmodels (the
// two-cylinder engine, 1.8 MB, 75,730 triangles in 59 meshes): Assimp's own
// read of the file with the post-processing the import asks for, beside our
// conversion of what it read into a scene graph and the scene file written.
// Both in the same run; the conversion should cost less than the read.
//
//   taskset -c 1 build/tests/bench/model_import_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/whole_file.h"
#include "scene/core/kyr_stream.h"
#include "scene/nodes/kyr_node.h"
#include "tools/model_import/model_converter.h"
#include "tools/model_import/model_reader.h"

namespace {

const std::string kEngine = "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";

bool HaveModel(benchmark::State& state) {
    if (std::filesystem::is_regular_file(kEngine)) return true;
    state.SkipWithError("assimp-testmodels is not installed");
    return false;
}

// The peer: Assimp parsing the file, with validation, triangulation, normals
// and sorting by primitive kind.
void BM_AssimpReadFile(benchmark::State& state) {
    if (!HaveModel(state)) return;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(kEngine, vistrada::tools::ModelReader::PostProcessing());
        benchmark::DoNotOptimize(scene);
        if (!scene) state.SkipWithError(importer.GetErrorString());
    }
}
BENCHMARK(BM_AssimpReadFile)->Unit(benchmark::kMillisecond);

// Ours: what Assimp read, as a scene graph saved as a scene file on disk.
void BM_ConvertAndWriteScene(benchmark::State& state) {
    if (!HaveModel(state)) return;
    vistrada::tools::ModelReader reader;
    std::string error;
    const aiScene* scene = reader.ReadFile(kEngine, error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::filesystem::path output = std::filesystem::temp_directory_path() / "vistrada-bench-engine.scn";
    for (auto _ : state) {
        vistrada::tools::ConvertedScene converted;
        if (!vistrada::tools::ModelConverter(*scene, kEngine, {}).Convert(converted, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        vistrada::KyrStream stream;
        stream.Insert(converted.root.Get());
        std::vector<uint8_t> bytes;
        stream.SaveBytes(bytes);
        vistrada::write_whole_file(output, bytes, error);
        state.counters["triangles"] = converted.summary.triangles;
    }
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
}
BENCHMARK(BM_ConvertAndWriteScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
