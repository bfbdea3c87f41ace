/*
 * Builds a document from a run of top-level chunks and writes one back. The file and memory loads
 * both reset the document, open a reader on the magic and hand it to load_document, which fills
 * the document chunk by chunk. File handles go into a table by position, and the references that
 * other objects registered with the reader are filled from that table once the last chunk is read.
 * Saving gives the writer the file list first, because stored file references are indices.
 */
#include "player/document.h"

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/file_list.h"
#include "player/player_host.h"

namespace vistrada {

using namespace chunk_status;
namespace dc = document_chunks;

namespace {

constexpr uint32_t kMaxNameLength = 255;
constexpr const char* kDefaultDeviceName = "OpenGL Device Driver";

float read_fraction(ChunkReader& reader) {
    // A size of 0 gives 0.0 instead of a division by zero; position 50 of 200 gives 0.25.
    const uint64_t size = reader.get_size();
    return size ? float(double(reader.get_position()) / double(size)) : 0.0f;
}

uint32_t load_device_driver(ChunkReader& reader, Document& document) {
    ClassId id;
    std::string name;
    uint32_t status = reader.read_u32(id.first);
    if (status == kOk) status = reader.read_u32(id.second);
    if (status == kOk) status = reader.read_string(name, kMaxNameLength);
    if (status != kOk) return status;

    ClassRegistry* registry = reader.get_class_registry();
    PluginObject* made = registry ? registry->create(id) : nullptr;
    auto* device = dynamic_cast<DeviceInterface*>(made);
    if (!device) {
        release_object(made);
        reader.add_message(("- Device driver: Device driver " + name + " " + id.to_string() +
                            " cannot be created. Propably missing DLL.")
                               .c_str());
        return kReadError;
    }
    // Added before its own data is read, so a failing load leaves the device in the document's
    // device context and not without a holder.
    document.devices->add(device);
    return device->load(&reader);
}

// Positions in the handle table count every file-handle chunk in document
// order, so that a handle of a newer, skipped version still takes its place.
uint32_t load_file_handle(ChunkReader& reader, Document& document, std::vector<FileHandle*>& table) {
    if (reader.get_chunk_version() > dc::kVersion) {
        table.push_back(nullptr);
        return kOk;
    }
    auto* handle = new FileHandle(document.file_list.get());
    const uint32_t status = handle->load(&reader);
    // FileHandle::load sets the importable before reading the importable's data, so a handle whose
    // data failed to load is still kept here. One left with neither folder flag nor importable is
    // released, but its null entry keeps later positions right.
    if (handle->is_folder() || handle->get_importable()) {
        document.file_list->append(handle);
        table.push_back(handle);
    } else {
        release_object(handle);
        table.push_back(nullptr);
    }
    return status;
}

// Writes through the pointers the reader collected, so the objects that contain them must still
// exist. With chunks A, a skipped one and C the table is {A, null, C}: index 2 gives C, while 1 or
// 3 gives null and a message.
void resolve_patches(ChunkReader& reader, const std::vector<FileHandle*>& table) {
    for (uint32_t i = 0; i < reader.get_patch_count(); ++i) {
        const int32_t index = reader.get_patch_index(i);
        FileHandle** target = reader.get_patch_target(i);
        if (index < 0) {
            *target = nullptr;  // the reference was stored as "none"
            continue;
        }
        FileHandle* handle = size_t(index) < table.size() ? table[size_t(index)] : nullptr;
        *target = handle;
        if (!handle) reader.add_message("Load Doc: FileHandle patching failed.");
    }
}

// Returns kOk only if the document already has a device driver. Otherwise it reports the lack,
// tries to add the OpenGL device, and returns kNotOpen even when that worked.
uint32_t ensure_default_device(ChunkReader& reader, Document& document) {
    if (document.devices->find_by_super_class(super_class::kDeviceDriver)) return kOk;
    player_host().report_failure("Load Error", "No default device driver.", PlayerHost::Icon::kError);
    ClassRegistry* registry = reader.get_class_registry();
    PluginObject* made = registry ? registry->create(class_ids::kOpenGLDevice) : nullptr;
    if (auto* device = dynamic_cast<DeviceInterface*>(made)) {
        document.devices->add(device);
    } else {
        release_object(made);
        reader.add_message("Load Doc: Could not initialise graphics device.");
    }
    return kNotOpen;
}

uint32_t open_failure(uint32_t status) {
    player_host().report_failure("Load Error",
                                 status == kWrongFormat ? "File is in wrong format." : "Cannot open file for input.",
                                 PlayerHost::Icon::kError);
    return status;
}

uint32_t load_and_report(ChunkReader& reader, Document& document, const ProgressCallback& progress) {
    const uint32_t status = load_document(reader, document, progress);
    if (is_failure(status))
        player_host().report_failure("Load Error", load_failure_report(reader).c_str(), PlayerHost::Icon::kError);
    return status;
}

}  // namespace

// ---- Document --------------------------------------------------------------

Document::Document() { reset(); }
// Defaulted here because the header only forward-declares DeviceContext, and unique_ptr needs the
// complete type to delete it.
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

// The constructor calls this too; loading and saving dereference the three pointers without a null
// check and depend on it.
void Document::reset() {
    // The devices go last: effects and importables may hold device resources.
    composition.reset(new Composition());
    file_list.reset(new FileList());
    devices = std::make_unique<DeviceContext>();
    music_file.clear();
    device_class_id = class_ids::kOpenGLDevice;
    device_name = kDefaultDeviceName;
}

// ---- Loading ---------------------------------------------------------------

uint32_t load_document(ChunkReader& reader, Document& document, const ProgressCallback& progress) {
    // Only these two fields are set back here. Handles and devices are added to what the document
    // already holds, so callers that want a fresh document reset it first.
    document.device_class_id = class_ids::kOpenGLDevice;
    document.device_name = kDefaultDeviceName;
    if (progress) progress(0.0f);

    std::vector<FileHandle*> handle_table;
    uint32_t status;
    while ((status = reader.open_chunk()) == kOk) {
        uint32_t result = kOk;
        // Chunks newer than kVersion are skipped, except file handles: one of version 0x00010002
        // must still reach load_file_handle, which adds its empty table entry.
        if (reader.get_chunk_version() <= dc::kVersion || reader.get_chunk_id() == dc::kFileHandle) {
            switch (reader.get_chunk_id()) {
            case dc::kFileHandle: result = load_file_handle(reader, document, handle_table); break;
            case dc::kComposition: result = document.composition->load(&reader); break;
            case dc::kMusicFile: result = reader.read_string(document.music_file, kMaxNameLength); break;
            case dc::kDeviceDriver: result = load_device_driver(reader, document); break;
            default: break;
            }
        }
        // Returning from inside the loop skips resolve_patches, so references registered up to now
        // are not filled in.
        if (is_failure(result)) return result;
        if ((status = reader.close_top_chunk()) != kOk) return status;
        if (progress) progress(read_fraction(reader));
    }
    // kEndOfChunk is the normal way out of the loop; another status means the next chunk could not
    // be opened.
    if (status != kEndOfChunk) return status;

    resolve_patches(reader, handle_table);
    return ensure_default_device(reader, document);
}

uint32_t load_document_file(const char* path, ClassRegistry& registry, Document& document,
                            const ProgressCallback& progress) {
    // Reset before opening, so a failed open leaves an empty document, not the previous one.
    document.reset();
    ChunkReader reader(&registry);
    if (const uint32_t status = reader.open(path, kDocumentMagic, kDocumentMagicLength); status != kOk)
        return open_failure(status);
    return load_and_report(reader, document, progress);
}

uint32_t load_document_memory(const void* data, uint64_t size, ClassRegistry& registry, Document& document,
                              const ProgressCallback& progress) {
    document.reset();
    // Missing or empty data returns kNotOpen with nothing reported to the player host, unlike a
    // failed open_memory.
    if (!data || size == 0) return kNotOpen;
    MemoryChunkReader reader(&registry);
    if (const uint32_t status = reader.open_memory(data, size, kDocumentMagic, kDocumentMagicLength);
        status != kOk)
        return open_failure(status);
    return load_and_report(reader, document, progress);
}

std::string load_failure_report(ChunkReader& reader) {
    std::string report = "Loading file failed.\n\n";
    if (reader.get_message_count() > 0) {
        report += "Following error occured:\n";
        for (uint32_t i = 0; i < reader.get_message_count(); ++i) {
            report += reader.get_message(i);
            report += "\n";
        }
    }
    return report;
}

// ---- Saving ----------------------------------------------------------------

uint32_t save_document(ChunkWriter& writer, Document& document) {
    // Must come before the composition is saved: FileKey::save asks the writer for a file's index,
    // and loading counts the handle chunks in the order they are written.
    writer.set_file_list(document.file_list.get());
    if (const uint32_t status = document.file_list->save(&writer); is_failure(status)) return status;

    writer.begin_chunk(dc::kComposition, dc::kVersion);
    // An early return leaves the begun chunk without its end_chunk, so the writer must not be used
    // further; the callers here return without close().
    if (const uint32_t status = document.composition->save(&writer); is_failure(status)) return status;
    writer.end_chunk();

    writer.begin_chunk(dc::kMusicFile, dc::kVersion);
    writer.write_string(document.music_file, kMaxNameLength);
    writer.end_chunk();

    writer.begin_chunk(dc::kDeviceDriver, dc::kVersion);
    DeviceInterface* device = document.devices->find_by_super_class(super_class::kDeviceDriver);
    // Without a device, the remembered class id and name are written and no device data follows
    // them.
    const ClassId id = device ? device->get_class_id() : document.device_class_id;
    writer.write_u32(id.first);
    writer.write_u32(id.second);
    writer.write_string(device ? std::string(device->get_class_name()) : document.device_name, kMaxNameLength);
    if (device)
        if (const uint32_t status = device->save(&writer); is_failure(status)) return status;
    return writer.end_chunk();
}

uint32_t save_document_file(const char* path, Document& document) {
    ChunkWriter writer;
    if (const uint32_t status = writer.open(path, kDocumentMagic, kDocumentMagicLength); status != kOk)
        return status;
    if (const uint32_t status = save_document(writer, document); is_failure(status)) return status;
    return writer.close();
}

uint32_t save_document_bytes(Document& document, std::vector<uint8_t>& bytes) {
    ChunkWriter writer;
    writer.open_memory(kDocumentMagic, kDocumentMagicLength);
    if (const uint32_t status = save_document(writer, document); is_failure(status)) return status;
    const uint32_t status = writer.close();
    // If save_document failed, bytes keeps its old contents. From here it is filled whatever
    // close() returned, so callers need the status.
    bytes = writer.data();
    return status;
}

}  // namespace vistrada
