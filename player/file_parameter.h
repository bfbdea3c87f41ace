// A file parameter: which importable of the file list an effect shows, and
// the time within that file. Animated, its file keys switch between files;
// otherwise a constant handle with a constant time offset and scale.
#pragma once

#include <cstdint>

#include "base/class_id.h"
#include "player/parameter.h"

namespace vistrada {

class FileHandle;

class FileParameter : public Parameter {
public:
    static constexpr uint32_t kHandleChunk = 0x8000;
    static constexpr uint32_t kTimingChunk = 0x8001;
    static constexpr uint32_t kControllerChunk = 0x8002;

    FileParameter();
    // Accepts importables of that super-class (0 = any) and class ((0, 0) =
    // any).
    FileParameter(Gizmo* gizmo, uint32_t id, const char* name, uint32_t style_code, SuperClassId accepted_super,
                  ClassId accepted_class = {}, bool animatable = true);

    PluginObject* create() override { return new FileParameter(); }
    DataObject* create_child(DataObject* parent) override;
    void copy(DataObject* other) override;
    // 0x1000 common chunk; 0x8002 the controller, only when it has keys;
    // 0x8000 only with a constant handle: its file-list index and the
    // filter; 0x8001 the constant time offset and scale.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;
    uint32_t get_type() override { return kParameterFile; }

    // ---- The kind's own operations, in slot order ----
    virtual FileHandle* get_file_handle(int32_t time);
    // The file and the time within it.
    virtual void get_file(int32_t time, FileHandle** file, int32_t* local_time);
    // Only a handle whose importable passes the filter is taken; any other
    // handle stores null.
    virtual void set_file(int32_t time, FileHandle* file);
    virtual void set_time_offset(int32_t time, int32_t offset);
    virtual void set_time_scale(int32_t time, float scale);
    virtual int32_t get_time_offset(int32_t time);
    virtual float get_time_scale(int32_t time);
    virtual void set_filter(SuperClassId accepted_super, ClassId accepted_class);
    virtual SuperClassId get_accepted_super_class();
    virtual ClassId get_accepted_class();

    // Not in the slot table.
    bool accepts(FileHandle* file) const;
    FileHandle* constant_file() const { return file_; }
    // Stores the fields as they are (no filter check, no notification).
    void assign(FileHandle* file, int32_t time_offset, float time_scale, SuperClassId accepted_super,
                ClassId accepted_class) {
        file_ = file;
        time_offset_ = time_offset;
        time_scale_ = time_scale;
        accepted_super_ = accepted_super;
        accepted_class_ = accepted_class;
    }

private:
    // The key at that time, made when missing (animated parameters only).
    class FileKey* key_at(int32_t time);

    FileHandle* file_ = nullptr;
    SuperClassId accepted_super_;
    ClassId accepted_class_;
    int32_t time_offset_ = 0;
    float time_scale_ = 1.0f;
};

}  // namespace vistrada
