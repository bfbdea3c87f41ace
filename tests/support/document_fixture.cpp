/*
 * Fills a player document with fixed files, markers, layers and effects, and saves a document to
 * bytes. fill_test_document builds the file list first because the effects refer to its handles,
 * then hands each finished layer to the composition; add_effect and animate do the work for single
 * effects. The document must arrive with its device list, file list and composition already in
 * place.
 */
#include "tests/support/document_fixture.h"

#include <gtest/gtest.h>

#include <tuple>

#include "device/opengl_device.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/controller.h"
#include "player/file_key.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/int_parameter.h"
#include "player/value_key.h"
#include "player/layer.h"
#include "player/time_segment.h"
#include "tests/support/test_classes.h"

namespace vistrada::testing {

void register_test_classes(ClassRegistry& registry) {
    registry.register_class(OpenGLDeviceC::descriptor());
    registry.register_class(TestEffect::descriptor());
    registry.register_class(TestImportable::descriptor());
    registry.register_class(QuadEffect::descriptor());
}

namespace {

// Appends the effect to the layer and returns it for further setup. An empty key list adds no keys
// to its time segment, as for "Only".
TestEffect* add_effect(Layer& layer, const char* name, uint32_t value, std::initializer_list<int32_t> keys) {
    auto* effect = new TestEffect();
    effect->set_name(name);
    effect->set_flags(0x30);
    effect->value = value;
    for (int32_t key : keys) effect->get_timesegment()->add_key(key);
    layer.append_effect(effect);
    return effect;
}

// Animated position (smooth keys with ease and spline values, looping),
// held integer, file keys switching between two files, and a constant file.
void animate(TestEffect& effect, FileHandle* first_file, FileHandle* second_file) {
    // The casts in this function are unchecked, so the indices must match the parameter order of
    // TestEffect.
    auto& position = static_cast<Vector2Parameter&>(*effect.transform->get_parameter(0));
    position.add_flags(parameter_flags::kAnimated);
    Controller& path = *position.get_controller();
    path.set_after_mode(3);
    // The last key repeats the first one's position, so the loop closes without a jump.
    for (auto [time, x, y] : {std::tuple{0, 0.0f, 0.0f}, {100, 10.0f, 5.0f}, {250, -3.5f, 2.25f}, {400, 0.0f, 0.0f}}) {
        auto* key = static_cast<ValueKey*>(path.add_key(time));
        key->values[0] = x;
        key->values[1] = y;
        key->ease_in = 0.25f;
        key->tension = 0.5f;
        key->continuity = -0.25f;
        key->bias = 0.125f;
    }
    // Tangents depend on neighbouring keys and on the spline values, so this waits until all four
    // keys are filled.
    path.update_tangents();

    auto& mode = static_cast<IntParameter&>(*effect.attributes->get_parameter(1));
    mode.add_flags(parameter_flags::kAnimated);
    // Held until the next key: 2 from time 0, then 0 from time 50.
    static_cast<ValueKey*>(mode.get_controller()->add_key(0))->values[0] = 2;
    static_cast<ValueKey*>(mode.get_controller()->add_key(50))->values[0] = 0;

    auto& source = static_cast<FileParameter&>(*effect.attributes->get_parameter(3));
    source.add_flags(parameter_flags::kAnimated);
    source.set_file(0, first_file);
    source.set_file(120, second_file);
    source.set_time_offset(120, 30);
    source.set_time_scale(120, 0.5f);
    source.del_flags(parameter_flags::kAnimated);  // stored keys, constant in use
    source.set_file(0, first_file);
    source.add_flags(parameter_flags::kAnimated);
}

}  // namespace

void fill_test_document(Document& document) {
    document.music_file = "music.mp3";
    document.devices->add(new OpenGLDeviceC());

    FileList& files = *document.file_list;
    files.add_folder("images", -1);
    auto* logo = new TestImportable();
    logo->file_name = "logo.tst";
    logo->payload = {1, 2, 3, 4, 5};
    // Parent 0 is the folder added above; -1 puts an entry at the top level. Entries count from 0
    // in order of adding, which makes the second importable handle 2.
    FileHandle* logo_handle = files.add_importable(logo, 0);
    logo_handle->set_flags(0x40);  // carried through, not interpreted
    auto* other = new TestImportable();
    other->file_name = "other.tst";
    files.add_importable(other, -1);

    Composition& composition = *document.composition;
    composition.set_name("Main Scene");
    composition.set_layout_size(800, 600);
    composition.set_length(303104);
    composition.set_time_value(2);
    composition.set_stored_value(0xDEADBEEF);
    composition.set_background_color({0.25f, 0.5f, 0.75f, 1.0f});
    // The later marker goes in first, so the order of adding differs from time order.
    composition.add_marker({512, "beat"});
    composition.add_marker({0, "start"});

    auto* top = new Layer(&composition);
    top->set_name("Top");
    top->get_timesegment()->set_offset(1000);
    top->get_timesegment()->add_key(1000);
    top->get_timesegment()->add_key(1500);
    TestEffect* uses_logo = add_effect(*top, "Logo", 1, {0, 200});
    uses_logo->file = logo_handle;
    animate(*uses_logo, logo_handle, files.get_handle(2));
    add_effect(*top, "Second", 2, {0, 100, 300, 400});
    composition.append_layer(top);

    auto* bottom = new Layer(&composition);
    bottom->set_name("Bottom");
    bottom->set_flags(0x15);
    add_effect(*bottom, "Only", 3, {});
    composition.append_layer(bottom);
}

std::vector<uint8_t> save_to_bytes(Document& document) {
    std::vector<uint8_t> bytes;
    // EXPECT lets the test go on after a failed save, and the caller then gets whatever the vector
    // holds.
    EXPECT_EQ(save_document_bytes(document, bytes), 0u);
    return bytes;
}

}  // namespace vistrada::testing
