/*
 * Moves a scene graph between scene files, document chunks and the running player, and keeps with
 * it four timing values and a flat list of its camera nodes. Both ways in, load and import_file,
 * clear the old scene, decode a KyrStream, take its first object as root_, run the stream passes
 * in bind_and_finish and rebuild the camera list. Those passes read the current host context, so a
 * caller pushes one first and pops it afterwards. The listed cameras are raw pointers into the
 * graph that root_ holds, so the list must be rebuilt whenever root_ changes. One time base is
 * shared by all instances.
 */
#include "scene_player/vantor_scene_importer.h"

#include <optional>

#include "base/string_format.h"
#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/file_list.h"
#include "player/time_context.h"
#include "scene/core/host_context.h"
#include "scene/core/kyr_stream.h"
#include "scene/nodes/kyr_camera_node.h"
#include "scene/nodes/kyr_node.h"
#include "scene/textures/kyr_image.h"
#include "scene_player/document_file_import.h"

namespace vistrada {

using namespace chunk_status;

namespace {
// What saving reports when the scene stream cannot be written.
constexpr uint32_t kStreamNotWritten = 4;
}  // namespace

// ---- The scene time base ---------------------------------------------------

namespace {
// Empty until the first non-null time base arrives.
std::optional<TimeContext> g_scene_time;
}

// The pointer leads into the stored copy. A later SetSceneTimeContext assigns over that copy in
// place, so a pointer handed out earlier then sees the new values.
TimeContext* SceneTimeContext() { return g_scene_time ? &*g_scene_time : nullptr; }

void SetSceneTimeContext(TimeContext* time) {
    // A null argument leaves the earlier copy in force instead of clearing it.
    if (time) g_scene_time = *time;
}

// ---- Construction ----------------------------------------------------------

VantorSceneImporterC::VantorSceneImporterC() = default;
VantorSceneImporterC::~VantorSceneImporterC() = default;

PluginClass::ClassDescC* VantorSceneImporterC::descriptor() {
    static const char* const kExtensions[] = {"vantor", nullptr};
    static ClassDescFor<VantorSceneImporterC> desc({kClassTypeFileImporter, class_ids::kVantorScene,
                                                    super_class::kFileImporter, "VLM Vantor Scene",
                                                    "VLM Vantor Scene Importer", "res://VantorSceneHelp.html",
                                                    kExtensions, true});
    return &desc;
}

void VantorSceneImporterC::copy(DataObject* other) {
    // The cast gives null both for a null argument and for an object of another class; in either
    // case, and for a copy onto itself, nothing changes.
    auto* from = dynamic_cast<VantorSceneImporterC*>(other);
    if (!from || from == this) return;
    file_name_ = from->file_name_;
    set_timing(from->frame_rate_, from->stored_value_, from->first_frame_, from->last_frame_);
    // The scene graph is shared: scene objects are counted references.
    root_ = from->root_;
    // The raw camera pointers are collected afresh from the shared graph, so they come out in the
    // same order as a walk of the source's root.
    rebuild_camera_list();
}

void VantorSceneImporterC::set_timing(int32_t frame_rate, int32_t stored, int32_t first_frame, int32_t last_frame) {
    frame_rate_ = frame_rate;
    stored_value_ = stored;
    first_frame_ = first_frame;
    last_frame_ = last_frame;
}

KyrNode* VantorSceneImporterC::get_root() const { return root_.Get(); }

// The camera is borrowed from the graph and must not be kept past the next load or import.
KyrCameraNode* VantorSceneImporterC::get_camera(int index) const {
    return index >= 0 && index < int(cameras_.size()) ? cameras_[size_t(index)] : nullptr;
}

void VantorSceneImporterC::set_root(KyrObject* first_object) { root_ = KyrCast<KyrNode>(first_object); }

// ---- Document storage ------------------------------------------------------

uint32_t VantorSceneImporterC::save(ChunkWriter* writer) {
    HostContext saving;
    saving.kind = HostContext::kSave;
    saving.time_context = SceneTimeContext();
    PushHostContext(saving);
    writer->begin_chunk(kInfoChunk, kChunkVersion);
    writer->write_string(file_name_, kMaxNameLength);
    writer->write_i32(frame_rate_);
    writer->write_i32(stored_value_);
    writer->write_i32(first_frame_);
    writer->write_i32(last_frame_);
    writer->end_chunk();
    std::vector<uint8_t> body;
    // Starts as a failure and is replaced by the body's write result only when save_body succeeds.
    // A scene without a root therefore gets its info chunk but no body chunk, and save returns
    // kStreamNotWritten.
    uint32_t status = kStreamNotWritten;
    if (save_body(body)) {
        writer->begin_chunk(kBodyChunk, kChunkVersion);
        // The byte count goes first because load_body needs it to size its buffer.
        writer->write_u32(uint32_t(body.size()));
        status = writer->write(body.data(), uint32_t(body.size()));
        writer->end_chunk();
    }
    PopHostContext();
    return status;
}

// Serialises the current graph on every call; no bytes from an earlier load are kept.
bool VantorSceneImporterC::save_body(std::vector<uint8_t>& body) {
    if (!root_) return false;
    KyrStream stream;
    stream.Insert(root_.Get());
    return stream.SaveBuffer(body);
}

uint32_t VantorSceneImporterC::load(ChunkReader* reader) {
    // Cleared before anything is read, so a load that fails leaves no part of the previous scene.
    // The name and timing values stay until an info chunk replaces them.
    root_.Reset();
    cameras_.clear();
    load_error_.clear();
    HostContext loading;
    loading.kind = HostContext::kLoadDocument;
    loading.time_context = SceneTimeContext();
    PushHostContext(loading);
    const uint32_t status = read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        // A chunk of another version is passed over without an error, as is an unknown id below.
        if (version != kChunkVersion) return kOk;
        if (id == kInfoChunk) {
            uint32_t s = reader->read_string(file_name_, kMaxNameLength);
            // The list order is the stored order and must match the writes in save. After the
            // first failed read the rest are skipped and keep their former values.
            for (int32_t* value : {&frame_rate_, &stored_value_, &first_frame_, &last_frame_})
                if (s == kOk) s = reader->read_i32(*value);
            return s;
        }
        if (id == kBodyChunk) return load_body(*reader);
        return kOk;
    });
    // Popped before the status is examined, so that a failed read leaves the context stack
    // balanced too.
    PopHostContext();
    if (is_failure(status)) return status;
    return rebuild_camera_list() ? kOk : kCameraListFailed;
}

uint32_t VantorSceneImporterC::load_body(ChunkReader& reader) {
    uint32_t size = 0;
    if (const uint32_t status = reader.read_u32(size); status != kOk) return status;
    // Checked before the buffer is allocated, so a damaged count cannot ask for up to 4 GB. With
    // 100 bytes left in the chunk, a count of 101 is refused.
    if (size > reader.remaining_in_chunk()) {
        reader.add_message(string_printf("- Load File: Scene \"%s\": its body of %u bytes runs past its chunk",
                                         file_name_.c_str(), size)
                               .c_str());
        return kReadError;
    }
    std::vector<uint8_t> body(size);
    if (const uint32_t status = reader.read(body.data(), size); status != kOk) return status;
    KyrStream stream;
    if (!stream.LoadBuffer(0, int32_t(size), body.data())) {
        // The document stays usable; the scene shows nothing.
        load_error_ = stream.GetLastError();
        reader.add_message(
            string_printf("- Load File: Scene \"%s\" cannot be read: %s", file_name_.c_str(), load_error_.c_str())
                .c_str());
        // load carries on after this: root_ is still empty from its reset, so the camera list
        // comes out empty as well.
        return kOk;
    }
    set_root(stream.GetObjectCount() > 0 ? stream.GetObjectAt(0) : nullptr);
    bind_and_finish(stream);
    return kOk;
}

// Needs a host context pushed by the caller. The last call drops the registration that RegisterAll
// made, so the passes that belong to it must stay between the two.
void VantorSceneImporterC::bind_and_finish(KyrStream& stream) {
    stream.BindHostPass(CurrentHostContext());
    stream.RegisterAll();
    stream.ChooseBufferKindsPass();
    stream.CreateBuffersPass();
    stream.FinishPass();
    stream.ClearRegistration();
}

// Does not touch the timing values; they come from set_timing. After a failure the importer holds
// no scene, but file_name_ already names the new path.
bool VantorSceneImporterC::import_file(const char* path, HostImport* import) {
    root_.Reset();
    cameras_.clear();
    load_error_.clear();
    file_name_ = path ? path : "";
    KyrStream stream;
    if (!stream.LoadFile(file_name_.c_str())) {
        load_error_ = stream.GetLastError();
        return false;
    }
    set_root(stream.GetObjectCount() > 0 ? stream.GetObjectAt(0) : nullptr);
    // Stricter than load, which accepts a body whose first object is not a node and simply shows
    // nothing.
    if (!root_) {
        load_error_ = "the scene holds no node";
        return false;
    }
    // A second stream holding only the root, so that the passes work on the graph that is kept and
    // not on other top-level objects of the file.
    KyrStream registered;
    registered.Insert(root_.Get());
    HostContext importing;
    importing.kind = HostContext::kBuildParameters;
    importing.time_context = SceneTimeContext();
    importing.import = import;
    PushHostContext(importing);
    std::vector<FileHandle*> files;
    registered.CollectHostFilesPass(files);
    bind_and_finish(registered);
    PopHostContext();
    return rebuild_camera_list();
}

bool VantorSceneImporterC::load_image(const char* path, uint32_t) { return import_file(path, nullptr); }

std::vector<std::string> VantorSceneImporterC::image_names() const {
    std::vector<std::string> names;
    if (!root_) return names;
    KyrStream stream;
    stream.Insert(root_.Get());
    stream.RegisterAll();
    // Names follow registration order. Unnamed images are left out, and two images with the same
    // name give two entries.
    for (int i = 0; i < stream.GetRegisteredCount(); ++i)
        if (auto* image = KyrCast<KyrImage>(stream.GetRegisteredAt(i)); image && image->GetName())
            names.push_back(image->GetName());
    stream.ClearRegistration();
    return names;
}

// ---- Initialisation and time -----------------------------------------------

void VantorSceneImporterC::initialize(uint32_t, DeviceContext*, TimeContext* time) {
    // Must come before bind_images, which puts the stored time base into its host context.
    SetSceneTimeContext(time);
    bind_images();
}

void VantorSceneImporterC::bind_images() {
    if (!root_) return;
    // The scene's images are files of the document that holds this scene.
    FileList* files = nullptr;
    // The document's file list is expected two levels up: this scene's parent, then that object's
    // parent. If either is absent or of another type, files stays null and the scene is bound
    // without an import interface.
    if (DataObject* handle = get_parent()) files = dynamic_cast<FileList*>(handle->get_parent());
    std::optional<DocumentFileImport> import;
    if (files) import.emplace(files);
    KyrStream stream;
    stream.Insert(root_.Get());
    HostContext binding;
    binding.kind = HostContext::kBind;
    binding.time_context = SceneTimeContext();
    binding.import = import ? &*import : nullptr;
    PushHostContext(binding);
    // Only the bind pass runs here; buffers were dealt with in bind_and_finish.
    stream.BindHostPass(&binding);
    PopHostContext();
}

int32_t VantorSceneImporterC::get_duration() {
    TimeContext* time = SceneTimeContext();
    if (!time || frame_rate_ <= 0) return 0;
    // The span is last minus first, without adding one: frames 0 to 100 at 25 per second are 100
    // frames, or four seconds. Subtracting as doubles keeps extreme frame numbers from overflowing
    // int32_t.
    return int32_t(time->convert_frames_to_ticks(double(last_frame_) - double(first_frame_), double(frame_rate_)));
}

float VantorSceneImporterC::get_start_label() { return float(first_frame_); }
float VantorSceneImporterC::get_end_label() { return float(last_frame_); }

// ---- Info and cameras ------------------------------------------------------

namespace {

// The objects of every node's children list below the root.
int32_t CountBelow(KyrNode& node) {
    // Leaves count as well as nodes, empty slots do not. A root with one empty slot and one child
    // node holding two leaves gives 3.
    int32_t count = 0;
    for (int32_t i = 0; i < node.GetQuantity(); ++i) {
        KyrSpatial* child = node.GetChild(i);
        if (!child) continue;
        ++count;
        if (auto* inner = KyrCast<KyrNode>(child)) count += CountBelow(*inner);
    }
    return count;
}

}  // namespace

void CollectSceneCameras(KyrNode& node, std::vector<KyrCameraNode*>& cameras) {
    for (int32_t i = 0; i < node.GetQuantity(); ++i) {
        KyrSpatial* child = node.GetChild(i);
        // The two tests are independent: a camera that has children is listed first and then
        // searched, so nested cameras follow it. This order defines the index that get_camera
        // takes.
        if (auto* camera = KyrCast<KyrCameraNode>(child)) cameras.push_back(camera);
        if (auto* inner = KyrCast<KyrNode>(child)) CollectSceneCameras(*inner, cameras);
    }
}

const char* VantorSceneImporterC::get_info() {
    int32_t nodes = 0, disk = 0, memory = 0;
    if (root_) {
        nodes = CountBelow(*root_);
        KyrStream stream;
        stream.Insert(root_.Get());
        disk = stream.GetDiskUsed();
        memory = stream.GetMemoryUsed();
    }
    // Kept in a member because the caller receives a bare pointer, which holds until the next
    // get_info. Sizes are divided by 1024, so 1536 bytes print as 1.50KB.
    info_ = string_printf("%d nodes | disk %.2fKB | mem %.2fKB", nodes, double(disk) / 1024.0, double(memory) / 1024.0);
    if (info_.size() > 254) info_.resize(254);
    return info_.c_str();
}

bool VantorSceneImporterC::rebuild_camera_list() {
    cameras_.clear();
    if (root_) CollectSceneCameras(*root_, cameras_);
    return true;
}

}  // namespace vistrada
