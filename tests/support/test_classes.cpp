/*
 * Implements plug-in classes that write their state as numbered, versioned chunks and read it
 * back, so that tests can compare the two ends. Each save has a matching load that must read the
 * same fields in the same order, and a chunk with another id or version counts as success without
 * changing a field. Copying acts only on a source of the same class, and each descriptor is one
 * static object shared by its callers.
 */
#include "tests/support/test_classes.h"

#include <epoxy/gl.h>

#include "player/chunk_reader.h"
#include "player/device_context.h"
#include "player/device_driver.h"
#include "player/chunk_writer.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/int_parameter.h"
#include "player/text_parameter.h"

namespace vistrada::testing {

using namespace chunk_status;

// The effect creates both gizmos and releases them in its destructor. The third Gizmo argument, 0
// or 1, matches the index that get_gizmo answers to, so the two have to change together.
TestEffect::TestEffect(DataObject* parent)
    : Effect(parent), transform(new Gizmo(this, "Transform", 0)), attributes(new Gizmo(this, "Attributes", 1, 1)) {
    transform->add_parameter(new Vector2Parameter(transform, 0, "Position", 0x81, {0, 0}, {0, 0}, {0, 0}, 0.1f));
    transform->add_parameter(new FloatParameter(transform, 1, "Angle", 0x41, {0}, {0}, {360}, 1.0f));
    transform->add_parameter(new Vector3Parameter(transform, 2, "Depth", 1, {0, 0, 1}));
    attributes->add_parameter(new ColorParameter(attributes, 0, "Fill", 0x10, {1, 1, 1, 1}));
    auto* mode = new IntParameter(attributes, 1, "Mode", 2, 1, 0, 2, 1);
    // Each value in the range 0 to 2 gets a label; widening the range calls for more labels here.
    mode->add_label(0, "Off");
    mode->add_label(1, "On");
    mode->add_label(2, "Auto");
    attributes->add_parameter(mode);
    attributes->add_parameter(new TextParameter(attributes, 2, "Caption", 0, "hello"));
    attributes->add_parameter(new FileParameter(attributes, 3, "Source", 8, SuperClassId{}));
}

TestEffect::~TestEffect() {
    release_object(transform);
    release_object(attributes);
}

// Valid indices are those below get_gizmo_count, which is 2; others give nullptr. The effect keeps
// ownership of what it returns.
Gizmo* TestEffect::get_gizmo(int index) {
    switch (index) {
    case 0: return transform;
    case 1: return attributes;
    default: return nullptr;
    }
}

// Records the notification as text: gizmo 1, parameter 2 at time 500 becomes "1:2@500".
int TestEffect::param_changed(uint32_t gizmo_id, uint32_t parameter_id, int32_t time) {
    changes.push_back(std::to_string(gizmo_id) + ":" + std::to_string(parameter_id) + "@" + std::to_string(time));
    return 0;
}

void TestEffect::copy(DataObject* other) {
    if (auto* effect = dynamic_cast<TestEffect*>(other)) {
        copy_base(effect);
        value = effect->value;
        file = effect->file;
        // Copies the content into this effect's own gizmos and leaves the pointers alone, so each
        // effect still releases its own pair. The recorded frames and changes are not copied.
        transform->copy(effect->transform);
        attributes->copy(effect->attributes);
    }
}

uint32_t TestEffect::save(ChunkWriter* writer) {
    writer->begin_chunk(0x1000, 1);
    save_base(writer);
    writer->end_chunk();
    writer->begin_chunk(0x2000, 1);
    writer->write_u32(value);
    // A pointer means nothing in a file, so the writer's index for it is stored and load turns the
    // index back into a handle.
    writer->write_i32(writer->get_file_index(file));
    writer->end_chunk();
    writer->begin_chunk(0x3000, 1);
    transform->save(writer);
    writer->end_chunk();
    writer->begin_chunk(0x4000, 1);
    attributes->save(writer);
    return writer->end_chunk();
}

uint32_t TestEffect::load(ChunkReader* reader) {
    return read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        if (version != 1) return kOk;
        switch (id) {
        case 0x1000: return load_base(reader);
        case 0x2000: {
            int32_t index = -1;
            uint32_t status = reader->read_u32(value);
            // Each read runs only if the one before succeeded, so the first failure is the status
            // returned.
            if (status == kOk) status = reader->read_i32(index);
            // Registers the address of the member, not a handle, so the reader can fill in the
            // pointer from the index. The effect must therefore stay where it is until that has
            // happened.
            if (status == kOk) reader->add_file_handle_patch(&file, index);
            return status;
        }
        case 0x3000: return transform->load(reader);
        case 0x4000: return attributes->load(reader);
        default: return kOk;
        }
    });
}

PluginClass::ClassDescC* TestEffect::descriptor() {
    // Built on the first call and kept until the program ends; callers get the same pointer each
    // time and must not delete it.
    static ClassDescFor<TestEffect> desc({kClassTypeEffect, kTestEffectId, super_class::kEffect, "Test Effect",
                                          "Test Effect", "int://TestEffect.html"});
    return &desc;
}

void QuadEffect::copy(DataObject* other) {
    if (auto* effect = dynamic_cast<QuadEffect*>(other)) {
        copy_base(effect);
        rect = effect->rect;
        std::copy(std::begin(effect->colour), std::end(effect->colour), colour);
    }
}

uint32_t QuadEffect::save(ChunkWriter* writer) {
    writer->begin_chunk(0x1000, 1);
    save_base(writer);
    writer->end_chunk();
    writer->begin_chunk(0x2000, 1);
    // The order is min x, min y, max x, max y, and load relies on it. The default rectangle is
    // written as 0, 0, 10, 10.
    const float corners[4] = {rect.min.x, rect.min.y, rect.max.x, rect.max.y};
    writer->write_floats(corners, 4);
    writer->write_floats(colour, 4);
    return writer->end_chunk();
}

uint32_t QuadEffect::load(ChunkReader* reader) {
    return read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        if (version != 1) return kOk;
        if (id == 0x1000) return load_base(reader);
        if (id != 0x2000) return kOk;
        // Zeroed because rect is assigned from these floats below even when the read fails.
        float corners[4] = {};
        uint32_t status = reader->read_floats(corners, 4);
        if (status == kOk) status = reader->read_floats(colour, 4);
        rect = {{corners[0], corners[1]}, {corners[2], corners[3]}};
        return status;
    });
}

void QuadEffect::do_frame(int32_t time, DeviceContext* devices, TimeContext*) {
    // Recorded before the device is looked up, so a test can count frames without having a
    // viewport.
    frames.push_back(time);
    DeviceInterface* device = devices ? devices->find_by_super_class(super_class::kDeviceDriver) : nullptr;
    auto* viewport = device ? static_cast<Viewport*>(device->query_interface(super_class::kViewport)) : nullptr;
    if (!viewport) return;
    // The y pair goes in as max then min, the reverse of the x pair: the default rectangle passes
    // 0, 10, 10, 0. The vertices below use the same corners.
    viewport->set_ortho(rect, rect.min.x, rect.max.x, rect.max.y, rect.min.y, -1, 1);
    // A bound texture would tint the flat colour and old depth values could hide the quad. Neither
    // state is restored afterwards.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glColor4fv(colour);
    // GL_QUADS needs the corners in order around the edge; swapping two neighbours would give a
    // crossed shape.
    glBegin(GL_QUADS);
    glVertex2f(rect.min.x, rect.min.y);
    glVertex2f(rect.max.x, rect.min.y);
    glVertex2f(rect.max.x, rect.max.y);
    glVertex2f(rect.min.x, rect.max.y);
    glEnd();
}

PluginClass::ClassDescC* QuadEffect::descriptor() {
    static ClassDescFor<QuadEffect> desc({kClassTypeEffect, kQuadEffectId, super_class::kEffect, "Quad Effect",
                                          "Quad Effect", "int://QuadEffect.html"});
    return &desc;
}

void TestImportable::copy(DataObject* other) {
    if (auto* importable = dynamic_cast<TestImportable*>(other)) {
        file_name = importable->file_name;
        payload = importable->payload;
    }
}

uint32_t TestImportable::save(ChunkWriter* writer) {
    writer->begin_chunk(0x1000, 1);
    writer->write_string(file_name, 255);
    // The length precedes the bytes so that load can size its buffer before reading them.
    writer->write_u32(static_cast<uint32_t>(payload.size()));
    writer->write(payload.data(), static_cast<uint32_t>(payload.size()));
    return writer->end_chunk();
}

uint32_t TestImportable::load(ChunkReader* reader) {
    return read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        if (id != 0x1000 || version != 1) return kOk;
        uint32_t size = 0;
        uint32_t status = reader->read_string(file_name, 255);
        if (status == kOk) status = reader->read_u32(size);
        // Checked before the resize, so a damaged length cannot cause a huge allocation. A size of
        // 100 with 20 bytes left gives kReadError and leaves the payload as it was, though
        // file_name has already been replaced.
        if (status == kOk && size > reader->remaining_in_chunk()) status = kReadError;
        if (status == kOk) {
            payload.resize(size);
            status = reader->read(payload.data(), size);
        }
        return status;
    });
}

PluginClass::ClassDescC* TestImportable::descriptor() {
    // Static so that the array lives as long as the descriptor built from it; the nullptr ends the
    // list.
    static const char* const kExtensions[] = {"tst", nullptr};
    static ClassDescFor<TestImportable> desc({kClassTypeFileImporter, kTestImportableId, super_class::kFileImporter,
                                              "Test Importable", "Test Importable", "int://TestImport.html",
                                              kExtensions});
    return &desc;
}

}  // namespace vistrada::testing
