// Writes the model fuzzer's seeds into a folder: small models of Debian's
// assimp-testmodels (a box in each format, a skinned and a morphing glTF
// with their data inside), each behind the byte that picks its format (the
// skinned one also with its animation as Rada tracks).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_model_fuzz_seeds DIR\n");
        return 64;
    }
    const std::filesystem::path models = "/usr/share/assimp/models";
    struct Seed {
        char format;  // the fuzzer's format index; plus 5: with Rada tracks
        const char* path;
    };
    const Seed seeds[] = {{0, "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"},
                          {1, "glTF2/simple_skin/simple_skin.gltf"},
                          {6, "glTF2/simple_skin/simple_skin.gltf"},
                          {1, "glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf"},
                          {2, "OBJ/box.obj"},
                          {2, "OBJ/testmixed.obj"},
                          {3, "Collada/cube_triangulate.dae"},
                          {4, "FBX/box.fbx"}};
    int written = 0;
    for (const Seed& seed : seeds) {
        std::ifstream in(models / seed.path, std::ios::binary);
        if (!in) continue;
        std::vector<char> bytes{seed.format};
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::ofstream(std::filesystem::path(argv[1]) / ("seed" + std::to_string(written++)), std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
    if (written == 0) std::fprintf(stderr, "write_model_fuzz_seeds: no models in %s (assimp-testmodels)\n", models.c_str());
    return written ? 0 : 1;
}
