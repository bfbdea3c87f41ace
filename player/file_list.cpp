/*
 * Holds the document's imported data as an ordered list of handles. The list owns its handles and
 * each handle owns at most one importable, so clearing the list releases both levels. Order
 * matters, since saving writes one chunk per handle in list order and stored keys refer to files
 * by index. Methods that are given a handle first look it up with index_of, so one from another
 * list is turned away.
 */
#include "player/file_list.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/class_registry.h"
#include "player/importable.h"

namespace vistrada {

using namespace chunk_status;

namespace {

constexpr uint32_t kMaxNameLength = 255;

std::string_view file_part(std::string_view path) {
    // Slash, backslash and colon all end the directory part, so "C:logo.png" gives "logo.png"; a
    // path ending in one of them gives an empty name.
    const size_t slash = path.find_last_of("/\\:");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool same_file_name(std::string_view a, std::string_view b) {
    a = file_part(a);
    b = file_part(b);
    // Sizes are compared first because this form of std::equal reads as many characters from b as
    // a has. The unsigned char casts are needed because tolower is undefined for negative values
    // other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// ---- FileHandle ------------------------------------------------------------

FileHandle::FileHandle(DataObject* parent) : DataObject(parent) {}
FileHandle::~FileHandle() { release_object(importable_); }

void FileHandle::set_importable(Importable* importable) {
    // Setting the importable already held must not release it, or the handle would go on using a
    // released object. Null is accepted and leaves the handle empty.
    if (importable_ != importable) release_object(importable_);
    importable_ = importable;
    // The importable reaches its document's files through its handle.
    if (importable_) importable_->set_parent(this);
}

void FileHandle::copy(DataObject* other) {
    auto* handle = dynamic_cast<FileHandle*>(other);
    if (!handle || handle == this) return;
    folder_name_ = handle->folder_name_;
    flags_ = handle->flags_;
    parent_index_ = handle->parent_index_;
    // The importable is duplicated because each handle releases its own; use_count_ is not copied.
    set_importable(handle->importable_ ? static_cast<Importable*>(handle->importable_->duplicate()) : nullptr);
}

uint32_t FileHandle::save(ChunkWriter* writer) {
    writer->write_u32(flags_);
    writer->write_i32(parent_index_);
    if (is_folder()) return writer->write_string(folder_name_, kMaxNameLength);
    if (!importable_) return kNotOpen;  // an empty handle has nothing to store
    const ClassId id = importable_->get_class_id();
    writer->write_u32(id.first);
    writer->write_u32(id.second);
    writer->write_string(importable_->get_class_name(), kMaxNameLength);
    return importable_->save(writer);
}

uint32_t FileHandle::load(ChunkReader* reader) {
    uint32_t status = kOk;
    flags_ = 0;
    parent_index_ = -1;
    // A chunk of version 0x00010000 starts straight with the class id, so flags stay 0 and it is
    // not read as a folder.
    if (reader->get_chunk_version() != kOldChunkVersion) {
        if ((status = reader->read_u32(flags_)) != kOk) return status;
        if ((status = reader->read_i32(parent_index_)) != kOk) return status;
    }
    if (is_folder()) return reader->read_string(folder_name_, kMaxNameLength);

    ClassId id;
    std::string class_name;
    if ((status = reader->read_u32(id.first)) != kOk) return status;
    if ((status = reader->read_u32(id.second)) != kOk) return status;
    if ((status = reader->read_string(class_name, kMaxNameLength)) != kOk) return status;

    ClassRegistry* registry = reader->get_class_registry();
    PluginObject* made = registry ? registry->create(id) : nullptr;
    auto* importable = dynamic_cast<Importable*>(made);
    if (!importable) {
        release_object(made);  // a class id naming something that is not an importable
        reader->add_message(("- Load File: Importable " + class_name + " " + id.to_string() +
                             " cannot be created. Propably missing DLL.")
                                .c_str());
        return kReadError;
    }
    // Set before loading, so the importable has its parent while it reads and stays owned by the
    // handle if reading fails.
    set_importable(importable);
    return importable->load(reader);
}

// ---- FileList --------------------------------------------------------------

FileList::FileList(DataObject* parent) : DataObject(parent) {}
FileList::~FileList() { clear(); }

void FileList::clear() {
    for (FileHandle* handle : handles_) release_object(handle);
    handles_.clear();
}

void FileList::copy(DataObject* other) {
    auto* list = dynamic_cast<FileList*>(other);
    if (!list || list == this) return;
    clear();
    // Appending in source order keeps each copy at the index of its original.
    for (FileHandle* handle : list->handles_) append(static_cast<FileHandle*>(handle->duplicate()));
}

uint32_t FileList::save(ChunkWriter* writer) {
    for (FileHandle* handle : handles_) {
        writer->begin_chunk(FileHandle::kChunkId, FileHandle::kChunkVersion);
        if (const uint32_t status = handle->save(writer); is_failure(status)) return status;
        writer->end_chunk();
    }
    return kOk;
}

uint32_t FileList::load(ChunkReader* reader) {
    return read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        // A skipped newer chunk takes no position here, unlike in load_document's handle table. A
        // handle joins the list before it loads, so the list owns it even if that load fails.
        if (id != FileHandle::kChunkId || version > FileHandle::kChunkVersion) return kOk;
        auto* handle = new FileHandle(this);
        append(handle);
        return handle->load(reader);
    });
}

FileHandle* FileList::add_importable(Importable* importable, int32_t parent_index) {
    auto* handle = new FileHandle(this);
    handle->set_importable(importable);
    handle->set_parent_index(parent_index);
    append(handle);
    return handle;
}

FileHandle* FileList::add_folder(const char* name, int32_t parent_index) {
    auto* handle = new FileHandle(this);
    // This flag makes save write the folder name instead of an importable.
    handle->set_flags(file_handle_flags::kFolder);
    handle->set_folder_name(name ? name : "");
    handle->set_parent_index(parent_index);
    append(handle);
    return handle;
}

int FileList::get_handle_count() { return static_cast<int>(handles_.size()); }

bool FileList::replace_importable(FileHandle* handle, Importable* importable) {
    // append stores no null, so index_of gives -1 for a null handle and the second test is not
    // reached.
    if (index_of(handle) < 0 || handle->is_folder()) return false;
    handle->set_importable(importable);
    return true;
}

bool FileList::reimport(FileHandle* handle) {
    if (index_of(handle) < 0 || !handle->get_importable()) return false;
    Importable* importable = handle->get_importable();
    // Loads into the same importable object from its own file name, so the handle and references
    // to it stay as they are.
    return importable->load_image(importable->get_filename(), 0);
}

FileHandle* FileList::find_by_filename(const char* path) {
    if (!path) return nullptr;
    // The first match in list order wins: with a/x.png and b/x.png both imported, either path
    // finds whichever is listed first.
    for (FileHandle* handle : handles_) {
        Importable* importable = handle->get_importable();
        if (importable && importable->get_filename() && same_file_name(importable->get_filename(), path))
            return handle;
    }
    return nullptr;
}

FileHandle* FileList::get_handle(int index) {
    return index >= 0 && index < get_handle_count() ? handles_[static_cast<size_t>(index)] : nullptr;
}

FileHandle* FileList::find_by_importable(Importable* importable) {
    if (!importable) return nullptr;
    // The importable's own equals decides, not its address, and the first match wins.
    for (FileHandle* handle : handles_)
        if (handle->get_importable() && handle->get_importable()->equals(importable)) return handle;
    return nullptr;
}

// A handle that is not in the list gives index -1, for which remove_at does nothing.
void FileList::remove_handle(FileHandle* handle) { remove_at(index_of(handle)); }

void FileList::remove_at(int index) {
    if (FileHandle* handle = get_handle(index)) {
        // Later handles move down by one: removing index 1 of A, B, C leaves C at index 1.
        handles_.erase(handles_.begin() + index);
        release_object(handle);
    }
}

bool FileList::editor_query(FileHandle* handle, void* argument) {
    if (index_of(handle) < 0 || !handle->get_importable()) return false;
    return handle->get_importable()->editor_accepts(argument, nullptr, nullptr);
}

void FileList::append(FileHandle* handle) {
    if (handle) handles_.push_back(handle);
}

int32_t FileList::index_of(const FileHandle* handle) const {
    const auto it = std::find(handles_.begin(), handles_.end(), handle);
    return it == handles_.end() ? -1 : static_cast<int32_t>(it - handles_.begin());
}

}  // namespace vistrada
