// The base interface of importer classes: the imported data of one file (an
// image, a scene) or of a framework object (a nested composition), owned by
// its file handle.
#pragma once

#include <cstdint>

#include "player/plugin_class.h"

namespace vistrada {

class DeviceContext;
class FileHandle;
class TimeContext;

class Importable : public DataObject {
public:
    explicit Importable(DataObject* parent = nullptr) : DataObject(parent) {}

    // ---- In slot order, after save (14) and load (15) ----
    virtual const char* get_filename() = 0;
    // Imports a file from disk.
    virtual bool load_image(const char* path, uint32_t flags);
    // Prepares an importable that is not read from a file.
    virtual bool init_new();
    virtual bool editor_accepts(void* first, void* second, void* third);
    virtual bool editor_has_settings();
    virtual void initialize(uint32_t reason, DeviceContext* devices, TimeContext* time);
    virtual void editor_notify(void* first, void* second, void* third, void* fourth);
    virtual int get_reference_count();
    virtual FileHandle* get_reference(int index);
    virtual SuperClassId get_super_class_id() = 0;
    virtual ClassId get_class_id() = 0;
    virtual const char* get_class_name() = 0;
    virtual const char* get_info() = 0;
    // Brings the data to a time of the file's own timeline; effects call it
    // before they draw.
    virtual void eval_state(int32_t time, DeviceContext* devices, TimeContext* time_context);
    virtual int32_t get_duration();  // ticks, or -1 without a time of its own
    virtual float get_start_label();
    virtual float get_end_label();
    virtual ClassId get_default_effect();
    // An equal class id and the same file name.
    virtual bool equals(Importable* other);
};

}  // namespace vistrada
