// DocumentFileImport: the import interface over a document's file list, for
// hosts that have the list at hand (a player binding a scene, the tools).
// Files are found by their name and extension (directories and letter case
// ignored), the first match in list order; a file counts as initialised once
// this interface initialised it or was told so.
#pragma once

#include <unordered_set>

#include "scene/core/host_context.h"

namespace vistrada {

class FileList;

class DocumentFileImport : public HostImport {
public:
    explicit DocumentFileImport(FileList* files) : files_(files) {}

    FileHandle* find_file(const char* name, SuperClassId super_class, const ClassId& class_id) override;
    bool needs_initialize(FileHandle* file) override;
    // Initialises the file's importable (reason 1, as before the first frame).
    void initialize_file(FileHandle* file, DeviceContext* devices, TimeContext* time) override;

    // For files the host initialised itself.
    void mark_initialized(FileHandle* file) { initialized_.insert(file); }

private:
    FileList* files_;
    std::unordered_set<const FileHandle*> initialized_;
};

}  // namespace vistrada
