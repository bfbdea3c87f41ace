// The document's imported data: an ordered list of file handles, each a
// folder or the owner of one importable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "player/plugin_class.h"

namespace vistrada {

class Importable;

// Whether two paths name the same file: their name and extension, ignoring
// directories and letter case.
bool same_file_name(std::string_view a, std::string_view b);

namespace file_handle_flags {
inline constexpr uint32_t kFolder = 0x1;  // the other bits are stored only
}

class FileHandle : public DataObject {
public:
    static constexpr uint32_t kChunkId = 0x1000;
    static constexpr uint32_t kChunkVersion = 0x00010001;
    static constexpr uint32_t kOldChunkVersion = 0x00010000;  // no flags, no parent

    explicit FileHandle(DataObject* parent = nullptr);
    ~FileHandle() override;

    PluginObject* create() override { return new FileHandle(); }
    DataObject* create_child(DataObject* parent) override { return new FileHandle(parent); }
    void copy(DataObject* other) override;
    // The contents of a file-handle chunk: flags, parent index, then the
    // folder name, or the importable's class id, class name and own chunks.
    uint32_t save(ChunkWriter* writer) override;
    // Creates the importable through the reader's class registry; a class
    // nobody registered adds the "Propably missing DLL." message and fails
    // with 5.
    uint32_t load(ChunkReader* reader) override;

    Importable* get_importable() const { return importable_; }
    // Takes ownership; the previous importable is released.
    void set_importable(Importable* importable);
    bool is_folder() const { return (flags_ & file_handle_flags::kFolder) != 0; }
    const std::string& get_folder_name() const { return folder_name_; }
    void set_folder_name(const std::string& name) { folder_name_ = name; }
    uint32_t get_flags() const { return flags_; }
    void set_flags(uint32_t flags) { flags_ = flags; }
    int32_t get_parent_index() const { return parent_index_; }
    void set_parent_index(int32_t index) { parent_index_ = index; }
    int use_count() const { return use_count_; }
    void add_use() { ++use_count_; }
    void remove_use() { --use_count_; }

private:
    Importable* importable_ = nullptr;
    std::string folder_name_;
    uint32_t flags_ = 0;
    int32_t parent_index_ = -1;
    int use_count_ = 0;
};

class FileList : public DataObject {
public:
    explicit FileList(DataObject* parent = nullptr);
    ~FileList() override;

    PluginObject* create() override { return new FileList(); }
    DataObject* create_child(DataObject* parent) override { return new FileList(parent); }
    void copy(DataObject* other) override;
    // A document stores the handles as top-level chunks, one per handle.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    // ---- In slot order ----
    virtual FileHandle* add_importable(Importable* importable, int32_t parent_index);
    virtual FileHandle* add_folder(const char* name, int32_t parent_index);
    virtual int get_handle_count();
    virtual bool replace_importable(FileHandle* handle, Importable* importable);
    virtual bool reimport(FileHandle* handle);
    // Compares the file name and extension only, ignoring directories and case.
    virtual FileHandle* find_by_filename(const char* path);
    virtual FileHandle* get_handle(int index);
    virtual FileHandle* find_by_importable(Importable* importable);
    virtual void remove_handle(FileHandle* handle);
    virtual void remove_at(int index);
    virtual bool editor_query(FileHandle* handle, void* argument);

    // Not in the slot table.
    void append(FileHandle* handle);
    int32_t index_of(const FileHandle* handle) const;

private:
    void clear();

    std::vector<FileHandle*> handles_;
};

}  // namespace vistrada
