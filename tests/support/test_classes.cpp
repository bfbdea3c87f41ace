#include "tests/support/test_classes.h"

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"

namespace vistrada::testing {

using namespace chunk_status;

void TestEffect::copy(DataObject* other) {
    if (auto* effect = dynamic_cast<TestEffect*>(other)) {
        copy_base(effect);
        value = effect->value;
        file = effect->file;
    }
}

uint32_t TestEffect::save(ChunkWriter* writer) {
    writer->begin_chunk(0x1000, 1);
    save_base(writer);
    writer->end_chunk();
    writer->begin_chunk(0x2000, 1);
    writer->write_u32(value);
    writer->write_i32(writer->get_file_index(file));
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
