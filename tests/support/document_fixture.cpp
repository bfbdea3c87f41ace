#include "tests/support/document_fixture.h"

#include <gtest/gtest.h>

#include "device/opengl_device.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/file_list.h"
#include "player/layer.h"
#include "player/time_segment.h"
#include "tests/support/test_classes.h"

namespace vistrada::testing {

void register_test_classes(ClassRegistry& registry) {
    registry.register_class(OpenGLDeviceC::descriptor());
    registry.register_class(TestEffect::descriptor());
    registry.register_class(TestImportable::descriptor());
}

namespace {

TestEffect* add_effect(Layer& layer, const char* name, uint32_t value, std::initializer_list<int32_t> keys) {
    auto* effect = new TestEffect();
    effect->set_name(name);
    effect->set_flags(0x30);
    effect->value = value;
    for (int32_t key : keys) effect->get_timesegment()->add_key(key);
    layer.append_effect(effect);
    return effect;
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
    composition.add_marker({512, "beat"});
    composition.add_marker({0, "start"});

    auto* top = new Layer(&composition);
    top->set_name("Top");
    top->get_timesegment()->set_offset(1000);
    top->get_timesegment()->add_key(1000);
    top->get_timesegment()->add_key(1500);
    TestEffect* uses_logo = add_effect(*top, "Logo", 1, {0, 200});
    uses_logo->file = logo_handle;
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
    EXPECT_EQ(save_document_bytes(document, bytes), 0u);
    return bytes;
}

}  // namespace vistrada::testing
