// The plug-in interfaces every module and the program share: the class
// descriptor and the three base interfaces of objects made by descriptors.
//
// The order of the virtual operations is the binary interface between the
// program and separately compiled plug-in modules: never reorder them, and
// add new operations only at the end of a class.
#pragma once

#include <cstdint>
#include <memory>

#include "base/class_id.h"

namespace vistrada {

class ChunkReader;
class ChunkWriter;
class DataObject;

// Root of everything a descriptor creates.
class PluginObject {
public:
    PluginObject() = default;
    PluginObject(const PluginObject&) = delete;
    PluginObject& operator=(const PluginObject&) = delete;

    virtual PluginObject* create() = 0;  // a new empty object of the same class
    virtual void release();              // destroys the object
    virtual void set_alive(uint8_t alive);
    virtual uint8_t get_alive();
    virtual ~PluginObject();

private:
    uint8_t alive_ = 1;
};

// Releases an object through its own release operation; null is ignored.
inline void release_object(PluginObject* object) {
    if (object) object->release();
}

// Owning pointer to a plug-in object, released through `release`.
struct ReleaseObject {
    void operator()(PluginObject* object) const { release_object(object); }
};
template <typename T>
using PluginPtr = std::unique_ptr<T, ReleaseObject>;

// Takes the snapshots of an authoring session's undo history. The player
// never installs one.
class UndoRecorder {
public:
    virtual void record(DataObject* snapshot) = 0;
    virtual ~UndoRecorder() = default;
};

// Document-side objects: composition, layers, file list and handles, effects,
// importables, gizmos, parameters, controllers and keys.
class DataObject : public PluginObject {
public:
    explicit DataObject(DataObject* parent = nullptr) : parent_(parent) {}

    virtual DataObject* create_child(DataObject* parent) = 0;
    virtual void copy(DataObject* other);  // deep copy of structure and values
    // Takes over another object's state (undo). Every object owns its
    // sub-objects, so this is a deep copy too: a snapshot never shares
    // anything with the object it was taken from.
    virtual void restore(DataObject* other);
    virtual DataObject* duplicate();
    virtual DataObject* snapshot();
    virtual DataObject* get_parent();
    virtual void begin_undo(UndoRecorder* recorder);
    virtual void set_undo(UndoRecorder* recorder);
    virtual UndoRecorder* get_undo();
    virtual uint32_t save(ChunkWriter* writer) = 0;
    virtual uint32_t load(ChunkReader* reader) = 0;

    // Not in the slot table: who owns the object (a file handle owns its
    // importable), for objects made without one.
    void set_parent(DataObject* parent) { parent_ = parent; }

private:
    DataObject* parent_ = nullptr;
    UndoRecorder* undo_ = nullptr;
};

// Device drivers and their companion interfaces (viewport, GUI draw, buffer).
class DeviceInterface : public PluginObject {
public:
    virtual SuperClassId get_super_class_id() = 0;
    virtual ClassId get_class_id() = 0;
    virtual const char* get_class_name() = 0;
    virtual bool is_driver();
    virtual uint32_t get_owner();
    virtual void set_owner(uint32_t owner);
    virtual DeviceInterface* query_interface(SuperClassId id);
    // The device's own document chunks (inside the document's device-driver
    // chunk). The base stores nothing.
    virtual uint32_t save(ChunkWriter* writer);
    virtual uint32_t load(ChunkReader* reader);

private:
    uint32_t owner_ = 0;
};

namespace PluginClass {

// The class descriptor of every plug-in class: a static object of its module.
class ClassDescC {
public:
    virtual ~ClassDescC() = default;
    virtual PluginObject* create() = 0;
    virtual uint32_t get_classtype() = 0;
    virtual ClassId get_class_id() = 0;
    virtual SuperClassId get_super_class_id() = 0;
    virtual const char* get_name() = 0;
    virtual const char* get_description() = 0;
    virtual const char* get_author_name() = 0;
    virtual const char* get_copyright_message() = 0;
    virtual const char* get_url() = 0;
    virtual const char* get_help_filename() = 0;
    virtual int get_ext_count() = 0;
    virtual const char* get_ext(int index) = 0;
    virtual int get_required_device_driver_count() = 0;
    virtual const ClassId* get_required_device_driver(int index) = 0;
};

}  // namespace PluginClass

// A descriptor whose values are plain data: what most classes need. Derived
// descriptors only implement create.
class SimpleClassDesc : public PluginClass::ClassDescC {
public:
    struct Info {
        uint32_t class_type;
        ClassId class_id;
        SuperClassId super_class_id;
        const char* name;
        const char* description;
        const char* help_filename;
        const char* const* extensions = nullptr;  // null-terminated list, or null
        bool needs_opengl_device = false;
    };

    explicit SimpleClassDesc(const Info& info) : info_(info) {}

    uint32_t get_classtype() override { return info_.class_type; }
    ClassId get_class_id() override { return info_.class_id; }
    SuperClassId get_super_class_id() override { return info_.super_class_id; }
    const char* get_name() override { return info_.name; }
    const char* get_description() override { return info_.description; }
    const char* get_author_name() override;
    const char* get_copyright_message() override;
    const char* get_url() override;
    const char* get_help_filename() override { return info_.help_filename; }
    int get_ext_count() override;
    const char* get_ext(int index) override;
    int get_required_device_driver_count() override { return info_.needs_opengl_device ? 1 : 0; }
    const ClassId* get_required_device_driver(int index) override;

private:
    Info info_;
};

// A descriptor that creates objects of type T with its default constructor.
template <typename T>
class ClassDescFor final : public SimpleClassDesc {
public:
    using SimpleClassDesc::SimpleClassDesc;
    PluginObject* create() override { return new T(); }
};

}  // namespace vistrada
