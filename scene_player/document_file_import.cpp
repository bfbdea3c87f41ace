/*
 * Looks files up in a document's list for scene binding and remembers which ones have been
 * initialised, so that a host can ask needs_initialize before calling initialize_file.
 */
#include "scene_player/document_file_import.h"

#include "player/file_list.h"
#include "player/importable.h"

namespace vistrada {

FileHandle* DocumentFileImport::find_file(const char* name, SuperClassId super_class, const ClassId& class_id) {
    if (!files_ || !name) return nullptr;
    for (int i = 0; i < files_->get_handle_count(); ++i) {
        FileHandle* file = files_->get_handle(i);
        Importable* importable = file ? file->get_importable() : nullptr;
        if (!importable || !importable->get_filename() || !same_file_name(importable->get_filename(), name))
            continue;
        // A zero super-class or a null class ID matches anything, so a search by name alone passes
        // both.
        if (super_class.value != 0 && importable->get_super_class_id() != super_class) continue;
        if (!class_id.is_null() && importable->get_class_id() != class_id) continue;
        return file;
    }
    return nullptr;
}

bool DocumentFileImport::needs_initialize(FileHandle* file) { return file && !initialized_.count(file); }

void DocumentFileImport::initialize_file(FileHandle* file, DeviceContext* devices, TimeContext* time) {
    if (!file || !file->get_importable()) return;
    // Runs on each call, even for a file already in the set; asking needs_initialize first is the
    // caller's part.
    file->get_importable()->initialize(1, devices, time);
    initialized_.insert(file);
}

}  // namespace vistrada
