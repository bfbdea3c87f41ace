/*
 * Chooses a file and the time inside it for a moment of an effect, either from fixed fields or
 * from the keys of a controller. Reads go through uses_controller(), while the setters for file,
 * offset and scale go through key_at(), which finds or makes a key on an animated parameter, and
 * end in notify_changed(). A file set this way has to pass the class filter that accepts()
 * applies. Saving turns the handle into an index of the file list, and loading leaves a patch with
 * the reader to turn the index back into a handle.
 */
#include "player/file_parameter.h"

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/controller.h"
#include "player/file_key.h"
#include "player/file_list.h"
#include "player/gizmo.h"
#include "player/importable.h"
#include "player/key_math.h"

namespace vistrada {

using namespace chunk_status;

FileParameter::FileParameter() : FileParameter(nullptr, 0, "", 0, SuperClassId{}) {}

FileParameter::FileParameter(Gizmo* gizmo, uint32_t id, const char* name, uint32_t style_code,
                             SuperClassId accepted_super, ClassId accepted_class, bool animatable)
    : Parameter(gizmo, id, name, style_code, kControllerFile, animatable),
      accepted_super_(accepted_super),
      accepted_class_(accepted_class) {}

DataObject* FileParameter::create_child(DataObject* parent) {
    return new FileParameter(dynamic_cast<Gizmo*>(parent), get_id(), get_name(), get_style_code(), accepted_super_,
                             accepted_class_);
}

void FileParameter::copy(DataObject* other) {
    auto* from = dynamic_cast<FileParameter*>(other);
    // A null, an object of another kind or the parameter itself leaves all fields as they are.
    if (!from || from == this) return;
    copy_common(from);
    // Copies the pointer, so both parameters then refer to the same handle.
    file_ = from->file_;
    accepted_super_ = from->accepted_super_;
    accepted_class_ = from->accepted_class_;
    time_offset_ = from->time_offset_;
    time_scale_ = from->time_scale_;
}

// ---- Storage ---------------------------------------------------------------

uint32_t FileParameter::save(ChunkWriter* writer) {
    // The false keeps the controller out of the common chunk, since it gets a chunk of its own
    // below; load_common() in load() has to be passed the same value.
    save_common(writer, false);
    Controller* controller = get_controller();
    if (controller && controller->get_key_count() > 0) {
        writer->begin_chunk(kControllerChunk, 1);
        controller->save(writer);
        writer->end_chunk();
    }
    if (file_) {
        writer->begin_chunk(kHandleChunk, 1);
        writer->write_i32(writer->get_file_index(file_));
        writer->write_u32(accepted_super_.value);
        writer->write_u32(accepted_class_.first);
        writer->write_u32(accepted_class_.second);
        writer->end_chunk();
    }
    writer->begin_chunk(kTimingChunk, 1);
    writer->write_i32(time_offset_);
    writer->write_f32(time_scale_);
    return writer->end_chunk();
}

uint32_t FileParameter::load(ChunkReader* reader) {
    return read_chunks(*reader, [this, reader](uint32_t id, uint32_t version) -> uint32_t {
        // A chunk of another version, like one with an unknown id, is left unread and reported as
        // kOk, so the fields it would have set keep their values.
        if (version != 1) return kOk;
        switch (id) {
        case kCommonChunk: return load_common(reader, false);
        case kControllerChunk: return get_controller() ? get_controller()->load(reader) : kOk;
        case kHandleChunk: {
            int32_t index = -1;
            uint32_t status = reader->read_i32(index);
            if (status == kOk) status = reader->read_u32(accepted_super_.value);
            if (status == kOk) status = reader->read_u32(accepted_class_.first);
            if (status == kOk) status = reader->read_u32(accepted_class_.second);
            // The reader takes the address of file_ and the index, not a handle, so this object
            // has to stay where it is until the patch is applied. A read that failed earlier
            // registers no patch.
            if (status == kOk) reader->add_file_handle_patch(&file_, index);
            return status;
        }
        case kTimingChunk: {
            uint32_t status = reader->read_i32(time_offset_);
            if (status == kOk) status = reader->read_f32(time_scale_);
            return status;
        }
        default: return kOk;
        }
    });
}

// ---- Files and times -------------------------------------------------------

bool FileParameter::accepts(FileHandle* file) const {
    Importable* importable = file ? file->get_importable() : nullptr;
    // A handle without an importable is refused even when the filter is open, because there is no
    // class to compare.
    if (!importable) return false;
    const bool class_ok = accepted_class_.is_null() || accepted_class_ == importable->get_class_id();
    const bool super_ok = accepted_super_.value == 0 || accepted_super_ == importable->get_super_class_id();
    return class_ok && super_ok;
}

// The controller delivers file and local time together; the time is dropped here.
FileHandle* FileParameter::get_file_handle(int32_t time) {
    if (!uses_controller()) return file_;
    FileHandle* file = nullptr;
    int32_t local_time = 0;
    get_controller()->get_file(&file, &local_time, time);
    return file;
}

// With keys, the controller works out both results. Otherwise the offset is added before scaling:
// time 100, offset 20 and scale 0.5 give (100 + 20) * 0.5 = 60. The sum is taken in 64 bits so
// that two large 32-bit values can't overflow.
void FileParameter::get_file(int32_t time, FileHandle** file, int32_t* local_time) {
    if (uses_controller()) {
        get_controller()->get_file(file, local_time, time);
        return;
    }
    *file = file_;
    *local_time = key_math::truncate_to_int(double(float(int64_t{time} + time_offset_) * time_scale_));
}

// Looks for a key before adding one, so setting file, offset and scale at one time edits a single
// key. The cast relies on the constructor having asked for kControllerFile. A null result tells
// the setters that there is no key to write.
FileKey* FileParameter::key_at(int32_t time) {
    Controller* controller = get_controller();
    if (!is_animated() || !controller) return nullptr;
    Key* key = controller->find_key(time);
    return static_cast<FileKey*>(key ? key : controller->add_key(time));
}

void FileParameter::set_file(int32_t time, FileHandle* file) {
    FileHandle* accepted = accepts(file) ? file : nullptr;
    if (FileKey* key = key_at(time)) key->file = accepted;
    // The constant follows the new file even when a key took it, whereas offset and scale go
    // either to the key or to the constant.
    file_ = accepted;
    notify_changed(time);
}

void FileParameter::set_time_offset(int32_t time, int32_t offset) {
    if (FileKey* key = key_at(time)) {
        key->time_offset = offset;
    } else {
        time_offset_ = offset;
    }
    notify_changed(time);
}

void FileParameter::set_time_scale(int32_t time, float scale) {
    if (FileKey* key = key_at(time)) {
        key->time_scale = scale;
    } else {
        time_scale_ = scale;
    }
    notify_changed(time);
}

int32_t FileParameter::get_time_offset(int32_t time) {
    if (!uses_controller()) return time_offset_;
    // Needs a key in force at any time asked for, as the result is used without a null test;
    // uses_controller() has to guarantee that.
    return static_cast<FileKey*>(get_controller()->key_in_force(time))->time_offset;
}

float FileParameter::get_time_scale(int32_t time) {
    if (!uses_controller()) return time_scale_;
    return static_cast<FileKey*>(get_controller()->key_in_force(time))->time_scale;
}

// Affects later set_file() calls; the file already held and those in keys are not tested again.
void FileParameter::set_filter(SuperClassId accepted_super, ClassId accepted_class) {
    accepted_super_ = accepted_super;
    accepted_class_ = accepted_class;
}

SuperClassId FileParameter::get_accepted_super_class() { return accepted_super_; }
ClassId FileParameter::get_accepted_class() { return accepted_class_; }

}  // namespace vistrada
