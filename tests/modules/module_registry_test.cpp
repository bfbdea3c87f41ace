// The three effect modules load through the registry from a directory, make
// their classes by id, and keep documents byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "player/chunk_writer.h"
#include "player/file_list.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/image_importable.h"
#include "player/layer.h"
#include "tests/modules/module_fixture.h"
#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using namespace testing;

// What one module file must bring. The file name serves twice: to find the module in its directory
// and as the name the registry reports for it.
struct ModuleClass {
    const char* file;
    ClassId id;
    const char* name;
    const char* description;
    uint32_t class_type;
    SuperClassId super_class;
    const char* extension;  // or null
};

// The tests walk this table and look classes up by id, so the order of the rows is free. A new
// module needs a row here and a higher class count in the first test.
const ModuleClass kModules[] = {
    {"plasma.so", kPlasmaId, "Plasma Effect", "VLM Plasma Effect", kClassTypeEffect, super_class::kEffect, nullptr},
    {"blurplugin.so", kBlurId, "Blur", "VLM Blur Effect", kClassTypeEffect, super_class::kEffect, nullptr},
    {"aviplugin.so", kAviId, "VLM AVI Video", "VLM AVI Video Importer", kClassTypeFileImporter,
     super_class::kImageImporter, "avi"},
};

void expect_describes(PluginClass::ClassDescC& desc, const ModuleClass& m) {
    EXPECT_EQ(desc.get_class_id(), m.id) << m.name;
    EXPECT_STREQ(desc.get_name(), m.name);
    EXPECT_STREQ(desc.get_description(), m.description);
    EXPECT_EQ(desc.get_classtype(), m.class_type) << m.name;
    EXPECT_EQ(desc.get_super_class_id(), m.super_class) << m.name;
    EXPECT_EQ(desc.get_ext_count(), m.extension ? 1 : 0) << m.name;
    if (m.extension) {
        EXPECT_STREQ(desc.get_ext(0), m.extension);
    }
    // One past the end for the importer with its single extension, and null for the effects as
    // well.
    EXPECT_EQ(desc.get_ext(1), nullptr);
    // ASSERT leaves only this helper, before the driver id is dereferenced; the calling test goes
    // on.
    ASSERT_EQ(desc.get_required_device_driver_count(), 1) << m.name;
    EXPECT_EQ(*desc.get_required_device_driver(0), class_ids::kOpenGLDevice);
}

TEST(EffectModules, LoadFromTheirDirectoryAndMakeTheirClassesById) {
    // Has to exist before load_plugins runs, as the lines looked for below are printed while
    // loading.
    DebugCapture debug;
    ClassRegistry registry;
    registry.load_plugins(module_directory());
    // Exactly three, because the carried and framework classes are not registered here.
    ASSERT_EQ(registry.get_class_count(), 3) << debug.text();
    for (const char* line : {"API version: 0.7\n", " * Plasma Effect\n", " * Blur\n", " * VLM AVI Video\n"})
        EXPECT_NE(debug.text().find(line), std::string::npos) << line << debug.text();
    EXPECT_EQ(debug.text().find("Failed"), std::string::npos) << debug.text();

    for (const ModuleClass& m : kModules) {
        PluginClass::ClassDescC* desc = registry.get_classdesc_by_id(m.id);
        ASSERT_NE(desc, nullptr) << m.name;
        expect_describes(*desc, m);
        // Declared inside the loop, so the object goes at the end of each round, while the
        // registry and with it the module's code are still there.
        PluginPtr<PluginObject> made(registry.create(m.id));
        ASSERT_NE(made, nullptr) << m.name;
        if (m.super_class == super_class::kEffect) {
            auto* effect = dynamic_cast<Effect*>(made.get());
            ASSERT_NE(effect, nullptr) << m.name;
            EXPECT_EQ(effect->get_class_id(), m.id);
            EXPECT_STREQ(effect->get_class_name(), m.name);
            EXPECT_EQ(effect->get_gizmo_count(), 2);
            EXPECT_STREQ(effect->get_gizmo(0)->get_name(), "Transform");
            EXPECT_STREQ(effect->get_gizmo(1)->get_name(), "Attributes");
            EXPECT_STREQ(effect->get_default_param(kDefaultParamPosition)->get_name(), "Position");
            EXPECT_STREQ(effect->get_default_param(kDefaultParamScale)->get_name(), "Size");
            EXPECT_EQ(effect->get_default_param(kDefaultParamRotation), nullptr);
        } else {
            auto* image = dynamic_cast<ImageImportable*>(made.get());
            ASSERT_NE(image, nullptr) << m.name;
            EXPECT_EQ(image->get_class_id(), m.id);
            EXPECT_EQ(image->get_super_class_id(), super_class::kImageImporter);
            // No file has been loaded into this importer, so it must report the error text and a
            // duration of -1.
            EXPECT_STREQ(image->get_info(), "error loading file");
            EXPECT_EQ(image->get_duration(), -1);
            EXPECT_EQ(image->get_default_effect(), class_ids::kSimpleImage);
        }
    }
}

// Each module is one self-contained file: alone in a directory it brings
// its one class, under its file name.
TEST(EffectModules, EachLoadsAloneFromAnyDirectory) {
    for (const ModuleClass& m : kModules) {
        TempDir dir;
        std::filesystem::copy_file(std::filesystem::path(module_directory()) / m.file, dir.path() / m.file);
        // Declared after the directory and so destroyed before it.
        ClassRegistry registry;
        registry.load_plugins(dir.path().c_str());
        ASSERT_EQ(registry.get_class_count(), 1) << m.file;
        EXPECT_EQ(registry.get_classdesc(0)->get_class_id(), m.id);
        EXPECT_STREQ(registry.get_module_name(0), m.file);
    }
}

TEST(EffectModules, EffectsHitTheirRectangleAndReportIt) {
    ClassRegistry registry;
    registry.load_plugins(module_directory());
    for (ClassId id : {kPlasmaId, kBlurId}) {
        PluginPtr<Effect> effect(dynamic_cast<Effect*>(registry.create(id)));
        ASSERT_NE(effect, nullptr);
        set_rect(*effect, 100, 50, -40, 20);  // a negative size spans the same rectangle
        // Must come before the checks: the box, the transform and the hit test are read from what
        // this call computes.
        effect->do_frame(0, nullptr, nullptr);  // no device: computes the rectangle only
        // Centre 100 with width -40 spans 80 to 120, and centre 50 with height 20 spans 40 to 60.
        EXPECT_EQ(effect->get_bbox(), (Box2{{80, 40}, {120, 60}}));
        EXPECT_EQ(effect->get_transform().apply({0, 0}), (Vector2{100, 50}));
        EXPECT_TRUE(effect->hit_test({80, 40}));
        EXPECT_TRUE(effect->hit_test({119.5f, 59.5f}));
        // The right side does not belong to the rectangle, though the corner (80, 40) does: x
        // 119.5 hits and 120 misses.
        EXPECT_FALSE(effect->hit_test({120, 50}));
        EXPECT_FALSE(effect->hit_test({100, 39.9f}));
    }
}

// ---- Documents --------------------------------------------------------------

std::vector<uint8_t> save(Document& document) {
    std::vector<uint8_t> bytes;
    // EXPECT lets the function go on to its return, so after a failed save the caller still gets
    // whatever bytes there are.
    EXPECT_EQ(save_document_bytes(document, bytes), 0u);
    return bytes;
}

// Saves, loads through the modules and saves again: the same bytes.
void expect_round_trip(ClassRegistry& registry, Document& document, Document& loaded) {
    const std::vector<uint8_t> first = save(document);
    // ASSERT keeps a document that failed to load from being saved and compared.
    ASSERT_EQ(load_document_memory(first.data(), first.size(), registry, loaded), 0u);
    EXPECT_EQ(save(loaded), first);
}

TEST(EffectModules, DocumentsWithTheModulesKeepTheirBytes) {
    ClassRegistry registry;
    load_modules(registry);
    std::string error;
    // Declared after the registry, so destroyed first: their effects need the modules' code to the
    // end.
    Document plasma, blur, video;
    make_plasma_document(registry, plasma);
    make_blur_document(registry, blur);
    ASSERT_TRUE(make_avi_document(registry, video, error)) << error;
    for (Document* document : {&plasma, &blur, &video}) {
        Document loaded;
        expect_round_trip(registry, *document, loaded);
    }
}

TEST(EffectModules, LoadedEffectsKeepTheirParameters) {
    ClassRegistry registry;
    load_modules(registry);
    Document document, loaded;
    make_plasma_document(registry, document);
    expect_round_trip(registry, document, loaded);
    // The plasma document has one layer with the inset added before the backdrop, so the inset is
    // effect 0 after loading too.
    Layer& layer = *loaded.composition->get_layer(0);
    ASSERT_EQ(layer.get_effect_count(), 2);
    Effect& inset = *layer.get_effect(0);
    EXPECT_STREQ(inset.get_name(), "Inset");
    EXPECT_EQ(inset.get_class_id(), kPlasmaId);
    auto value = [&](uint32_t id) {
        return static_cast<FloatParameter*>(inset.get_gizmo(1)->find_parameter(id))->value_at(0)[0];
    };
    EXPECT_FLOAT_EQ(value(plasma_parameters::kSpeed), -1.5f);
    EXPECT_FLOAT_EQ(value(plasma_parameters::kOpacity), 0.85f);
    auto& position = *static_cast<Vector2Parameter*>(inset.get_gizmo(0)->get_parameter(0));
    // Tick 4096 lies exactly on the second key, so the stored position comes back without any
    // interpolation and can be compared for equality.
    EXPECT_EQ(position.value_at(2 * 2048), (Vector2Parameter::Values{240, 420})) << "the keys came back";
}

TEST(EffectModules, ADocumentWithAnUnknownModuleClassFailsToLoad) {
    ClassRegistry with_modules;
    load_modules(with_modules);
    Document document;
    make_blur_document(with_modules, document);
    const std::vector<uint8_t> bytes = save(document);

    ClassRegistry without;
    // Everything but the modules is registered, so the failure can only come from the blur and
    // plasma classes in the document.
    register_carried_classes(without);
    register_framework_classes(without);
    Document loaded;
    // Set up before loading, so that a message box raised by the failure is captured instead of
    // shown.
    MessageBoxCapture boxes;
    EXPECT_EQ(load_document_memory(bytes.data(), bytes.size(), without, loaded), 5u);
}

}  // namespace
}  // namespace vistrada
