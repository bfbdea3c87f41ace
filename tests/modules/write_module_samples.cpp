// module_samples PLUGINS OUT: writes documents that show the effect modules
// loaded from the directory PLUGINS ("plasma.vdoc", "blur.vdoc",
// "video.vdoc", and single full-screen effects "bench-*.vdoc") into the
// directory OUT, for `vistrada render/bench --plugins`.
#include <cstdio>
#include <filesystem>
#include <string>

#include "launcher/carried_classes.h"
#include "player/class_registry.h"
#include "player/document.h"
#include "player/framework_classes.h"
#include "tests/modules/module_documents.h"

using namespace vistrada;

// Fills one class registry from the plug-in directory and the built-in classes, then builds and
// saves each document of a fixed table. The registry has to be complete before the first document
// is made, since the makers take their effects from it. Each saved path is printed; the first
// document that cannot be made or saved ends the program with status 1, and wrong arguments give
// 64.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: module_samples PLUGINS OUT\n");
        return 64;
    }
    ClassRegistry registry;
    registry.load_plugins(argv[1]);
    register_carried_classes(registry);
    register_framework_classes(registry);
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);

    struct Sample {
        const char* file;
        // A plain function pointer, so the lambdas below must not capture anything. Those that
        // build with a call that cannot report failure use the comma operator to return true;
        // make_avi_document has this signature itself and can return false with a text in the
        // string.
        bool (*make)(ClassRegistry&, Document&, std::string&);
    };
    const Sample samples[] = {
        {"plasma.vdoc", [](ClassRegistry& r, Document& d, std::string&) { return testing::make_plasma_document(r, d), true; }},
        {"blur.vdoc", [](ClassRegistry& r, Document& d, std::string&) { return testing::make_blur_document(r, d), true; }},
        {"video.vdoc", testing::make_avi_document},
        {"bench-plasma.vdoc", [](ClassRegistry& r, Document& d, std::string&) {
             return testing::make_bench_document(r, d, testing::kPlasmaId), true; }},
        {"bench-blur-4.vdoc", [](ClassRegistry& r, Document& d, std::string&) {
             // The last argument sets the blur variant and matches the number in the file name: 4,
             // 16 or 64. Keep the two in step.
             return testing::make_bench_document(r, d, testing::kBlurId, 4), true; }},
        {"bench-blur-16.vdoc", [](ClassRegistry& r, Document& d, std::string&) {
             return testing::make_bench_document(r, d, testing::kBlurId, 16), true; }},
        {"bench-blur-64.vdoc", [](ClassRegistry& r, Document& d, std::string&) {
             return testing::make_bench_document(r, d, testing::kBlurId, 64), true; }},
    };
    for (const Sample& sample : samples) {
        // Each sample starts from a new document, so nothing of the one before gets into the file.
        Document document;
        std::string error;
        const std::string path = (out / sample.file).string();
        // Saving is tried only after the document was made. An empty error text therefore is
        // reported as a failed save.
        if (!sample.make(registry, document, error) || save_document_file(path.c_str(), document) != 0) {
            std::fprintf(stderr, "module_samples: %s: %s\n", path.c_str(), error.empty() ? "cannot be saved" : error.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
