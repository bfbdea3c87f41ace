// Writes the fuzzer's seed corpus: valid documents as the tests make them.
#include <cstdio>
#include <filesystem>
#include <string>

#include "player/class_registry.h"
#include "player/composition.h"
#include "player/document.h"
#include "player/file_list.h"
#include "scene/animation/kyr_keyframe_controller.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/core/kyr_stream.h"
#include "scene/effects/kyr_effect_model.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/nodes/kyr_camera_node.h"
#include "scene/nodes/kyr_node.h"
#include "scene_player/vantor_scene_importer.h"
#include "tests/support/document_fixture.h"
#include "tools/authoring/image_document.h"
#include "tools/authoring/sample_document.h"
#include "tools/cli/tool_registry.h"

namespace {

using namespace vistrada;

// The sample document with a scene layer: a camera and a keyframed mesh
// drawn by an effect model, shown through the scene player.
bool make_scene_document(Document& document, const std::string& dir) {
    // Starts from the plain sample, so the scene layer is added to a document that already has
    // content.
    tools::make_sample_document(document);
    // The reference keeps the root alive until the function returns; the nodes made below are
    // handed to their parents as raw pointers.
    KyrRef<KyrNode> root = new KyrNode();
    auto* camera = new KyrCamera();
    camera->SetFrustum(60.0f, 1.0f, 1.0f, 50.0f);
    auto* eye = new KyrCameraNode(camera);
    eye->SetName("eye");
    eye->Local().translate = {0, 0, 5};
    root->AttachChild(eye);
    auto* mesh = new KyrTriMesh();
    // The triangle lies in the z = 0 plane, five units along z from the eye node.
    mesh->SetData(3, new KyrSmartVector3fDataContainer({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr, nullptr);
    mesh->SetTriangles(1, new KyrSmartIntDataContainer({0, 1, 2}));
    mesh->AttachEffect(new KyrEffectModel());
    auto* keys = new KyrKeyframeController();
    keys->SetTimeRange(0, 2);
    // Three times pair with three positions, and the last time, 2, is also the end of the range
    // set above.
    keys->SetTranslateKeys({0, 1, 2}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh->AttachController(keys);
    root->AttachChild(mesh);
    const std::string path = dir + "/scene.scn.tmp";
    KyrStream stream;
    stream.Insert(root.Get());
    auto* importer = new VantorSceneImporterC();
    // The importer reads from a path, so the scene goes through a temporary file. If saving fails,
    // && skips the import.
    const bool imported = stream.SaveFile(path.c_str()) && importer->import_file(path.c_str(), nullptr);
    // Runs after success and failure alike, so that the temporary file does not stay in the corpus
    // folder as a seed.
    std::filesystem::remove(path);
    FileHandle* scene = document.file_list->add_importable(importer, -1);
    ClassRegistry registry;
    tools::setup_registry(registry);
    // A failed import is reported here, after the importer has joined the file list; && then skips
    // adding the layer.
    return imported && tools::add_image_layer(registry, document, scene, "scene") != nullptr;
}

}  // namespace

// Builds all four documents first and saves them afterwards. Returns 64 for a wrong argument count
// and 1 when the scene or a save fails.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_fuzz_seeds DIR\n");
        return 64;
    }
    // Must come before make_scene_document, which writes its temporary file into this folder.
    std::filesystem::create_directories(argv[1]);
    const std::string dir = argv[1];
    vistrada::Document test_document;
    vistrada::testing::fill_test_document(test_document);
    vistrada::Document sample;
    vistrada::tools::make_sample_document(sample);
    // Names as Windows makes them (Windows-1252), and with control characters.
    vistrada::Document windows_names;
    vistrada::tools::make_sample_document(windows_names);
    windows_names.composition->set_name("Caf\xE9 \x81\x9D \x1B[31m\r\n");
    // 0xFC is u with diaeresis in Windows-1252. The letter after it is no hex digit, so the escape
    // ends there.
    windows_names.music_file = "m\xFCsic.mp3";
    vistrada::Document with_scene;
    // The chain stops at the first failure, so later seeds are then not written.
    // save_document_file reports success as 0.
    const bool ok = make_scene_document(with_scene, dir) &&
                    vistrada::save_document_file((dir + "/scene_layer.vdoc").c_str(), with_scene) == 0 &&
                    vistrada::save_document_file((dir + "/test_document.vdoc").c_str(), test_document) == 0 &&
                    vistrada::save_document_file((dir + "/sample.vdoc").c_str(), sample) == 0 &&
                    vistrada::save_document_file((dir + "/windows_names.vdoc").c_str(), windows_names) == 0;
    return ok ? 0 : 1;
}
