/*
 * Supplies the default behaviour of the plug-in base classes: deletion as release, copying and
 * undo snapshots built on create, create_child and copy, and empty answers for devices. The base
 * copy does nothing, so a class that holds data overrides it, and the default restore, duplicate
 * and snapshot then work through that override.
 */
#include "player/plugin_class.h"

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"

namespace vistrada {

// ---- PluginObject ----------------------------------------------------------

void PluginObject::release() { delete this; }
void PluginObject::set_alive(uint8_t alive) { alive_ = alive; }
uint8_t PluginObject::get_alive() { return alive_; }
PluginObject::~PluginObject() = default;

// ---- DataObject ------------------------------------------------------------

void DataObject::copy(DataObject*) {}
void DataObject::restore(DataObject* other) { copy(other); }

DataObject* DataObject::duplicate() {
    // create makes an object of this same class, hence the cast down; unlike in snapshot, no
    // parent is passed to it.
    auto* made = static_cast<DataObject*>(create());
    made->copy(this);
    return made;
}

DataObject* DataObject::snapshot() {
    DataObject* made = create_child(this);
    made->restore(this);
    return made;
}

DataObject* DataObject::get_parent() { return parent_; }

void DataObject::begin_undo(UndoRecorder* recorder) {
    undo_ = recorder;
    // The snapshot is taken at once, so it holds the state before the edit that follows. A null
    // recorder is only stored.
    if (recorder) recorder->record(snapshot());
}

void DataObject::set_undo(UndoRecorder* recorder) { undo_ = recorder; }
UndoRecorder* DataObject::get_undo() { return undo_; }

// ---- DeviceInterface -------------------------------------------------------

bool DeviceInterface::is_driver() { return false; }
uint32_t DeviceInterface::get_owner() { return owner_; }
void DeviceInterface::set_owner(uint32_t owner) { owner_ = owner; }
DeviceInterface* DeviceInterface::query_interface(SuperClassId) { return nullptr; }
uint32_t DeviceInterface::save(ChunkWriter*) { return 0; }

uint32_t DeviceInterface::load(ChunkReader* reader) {
    // Steps over chunks that a device without its own load doesn't interpret, so the reader can go
    // on behind them.
    return reader->skip_chunks();
}

// ---- SimpleClassDesc -------------------------------------------------------

const char* SimpleClassDesc::get_author_name() { return "Vistrada"; }
const char* SimpleClassDesc::get_copyright_message() { return "(c) Vistrada developers"; }
const char* SimpleClassDesc::get_url() { return "https://vistrada.example/"; }

int SimpleClassDesc::get_ext_count() {
    int count = 0;
    if (info_.extensions)
        while (info_.extensions[count]) ++count;
    return count;
}

const char* SimpleClassDesc::get_ext(int index) {
    // get_ext_count is 0 for a null list, so that case ends here too and the index below stays
    // within the list.
    if (index < 0 || index >= get_ext_count()) return nullptr;
    return info_.extensions[index];
}

const ClassId* SimpleClassDesc::get_required_device_driver(int index) {
    // Static, because its address is returned.
    static constexpr ClassId kOpenGL = class_ids::kOpenGLDevice;
    if (index == 0 && info_.needs_opengl_device) return &kOpenGL;
    return nullptr;
}

}  // namespace vistrada
