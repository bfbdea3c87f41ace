#include "tests/support/test_classes.h"

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/int_parameter.h"
#include "player/text_parameter.h"

namespace vistrada::testing {

using namespace chunk_status;

TestEffect::TestEffect(DataObject* parent)
    : Effect(parent), transform(new Gizmo(this, "Transform", 0)), attributes(new Gizmo(this, "Attributes", 1, 1)) {
    transform->add_parameter(new Vector2Parameter(transform, 0, "Position", 0x81, {0, 0}, {0, 0}, {0, 0}, 0.1f));
    transform->add_parameter(new FloatParameter(transform, 1, "Angle", 0x41, {0}, {0}, {360}, 1.0f));
    transform->add_parameter(new Vector3Parameter(transform, 2, "Depth", 1, {0, 0, 1}));
    attributes->add_parameter(new ColorParameter(attributes, 0, "Fill", 0x10, {1, 1, 1, 1}));
    auto* mode = new IntParameter(attributes, 1, "Mode", 2, 1, 0, 2, 1);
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

Gizmo* TestEffect::get_gizmo(int index) {
    switch (index) {
    case 0: return transform;
    case 1: return attributes;
    default: return nullptr;
    }
}

int TestEffect::param_changed(uint32_t gizmo_id, uint32_t parameter_id, int32_t time) {
    changes.push_back(std::to_string(gizmo_id) + ":" + std::to_string(parameter_id) + "@" + std::to_string(time));
    return 0;
}

void TestEffect::copy(DataObject* other) {
    if (auto* effect = dynamic_cast<TestEffect*>(other)) {
        copy_base(effect);
        value = effect->value;
        file = effect->file;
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
    uint32_t status;
    while ((status = reader->open_chunk()) == kOk) {
        uint32_t result = kOk;
        if (reader->get_chunk_id() == 0x1000 && reader->get_chunk_version() == 1) {
            result = load_base(reader);
        } else if (reader->get_chunk_id() == 0x2000 && reader->get_chunk_version() == 1) {
            int32_t index = -1;
            result = reader->read_u32(value);
            if (result == kOk) result = reader->read_i32(index);
            if (result == kOk) reader->add_file_handle_patch(&file, index);
        } else if (reader->get_chunk_id() == 0x3000 && reader->get_chunk_version() == 1) {
            result = transform->load(reader);
        } else if (reader->get_chunk_id() == 0x4000 && reader->get_chunk_version() == 1) {
            result = attributes->load(reader);
        }
        if (is_failure(result)) return result;
        if ((status = reader->close_chunk()) != kOk) return status;
    }
    return status == kEndOfChunk ? kOk : status;
}

PluginClass::ClassDescC* TestEffect::descriptor() {
    static ClassDescFor<TestEffect> desc({kClassTypeEffect, kTestEffectId, super_class::kEffect, "Test Effect",
                                          "Test Effect", "int://TestEffect.html"});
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
    writer->write_u32(static_cast<uint32_t>(payload.size()));
    writer->write(payload.data(), static_cast<uint32_t>(payload.size()));
    return writer->end_chunk();
}

uint32_t TestImportable::load(ChunkReader* reader) {
    uint32_t status;
    while ((status = reader->open_chunk()) == kOk) {
        if (reader->get_chunk_id() == 0x1000 && reader->get_chunk_version() == 1) {
            uint32_t size = 0;
            uint32_t result = reader->read_string(file_name, 255);
            if (result == kOk) result = reader->read_u32(size);
            if (result == kOk && size > reader->remaining_in_chunk()) result = kReadError;
            if (result == kOk) {
                payload.resize(size);
                result = reader->read(payload.data(), size);
            }
            if (is_failure(result)) return result;
        }
        if ((status = reader->close_chunk()) != kOk) return status;
    }
    return status == kEndOfChunk ? kOk : status;
}

PluginClass::ClassDescC* TestImportable::descriptor() {
    static const char* const kExtensions[] = {"tst", nullptr};
    static ClassDescFor<TestImportable> desc({kClassTypeFileImporter, kTestImportableId, super_class::kFileImporter,
                                              "Test Importable", "Test Importable", "int://TestImport.html",
                                              kExtensions});
    return &desc;
}

}  // namespace vistrada::testing
