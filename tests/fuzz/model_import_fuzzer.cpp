// libFuzzer target: a model in memory, in the formats demo makers exchange
// (the first byte picks glTF binary, glTF, OBJ, Collada or FBX as the
// format hint, and whether node animations become Rada tracks; the rest is
// the file), through Assimp's read with its
// validation and our conversion and save. Whatever the bytes, the import
// must succeed or fail with a reason, never crash or read out of bounds;
// what it makes must load again as a scene.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "scene/core/kyr_stream.h"
#include "tools/model_import/scene_import.h"

namespace {

constexpr const char* kFormats[] = {"glb", "gltf", "obj", "dae", "fbx"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vistrada;
    if (size < 1) return 0;
    const std::string format = kFormats[data[0] % std::size(kFormats)];
    tools::ModelImportOptions options;
    options.tracks = data[0] / std::size(kFormats) % 2 == 1;
    tools::ImportedModel model;
    std::string error;
    const int status = tools::SceneImport::ImportMemory(std::span(data + 1, size - 1), format, options, model, error);
    if (status != 0) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    // The body after the file header, read as the 1.06 stream we write.
    KyrStream stream;
    const int32_t body = int32_t(model.scene.size()) - KyrStream::kHeaderSize;
    if (body < 0 || !stream.LoadBuffer(0, body, model.scene.data() + KyrStream::kHeaderSize)) std::abort();
    return 0;
}
