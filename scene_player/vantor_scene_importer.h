// "VLM Vantor Scene": the importable that holds one scene graph, stored in
// the document as a scene stream body, with its cameras listed for the
// player effect ("VLM Vantor Player", its default effect).
//
// Loading binds the scene to the framework (its images found among the
// document's files) and finishes it as the stream's passes say; the camera
// list is the camera nodes below the root in depth-first pre-order.
#pragma once

#include <string>
#include <vector>

#include "player/importable.h"
#include "scene/core/kyr_object.h"

namespace vistrada {

class HostImport;
class KyrCameraNode;
class KyrNode;
class KyrStream;

class VantorSceneImporterC : public Importable {
public:
    static constexpr uint32_t kInfoChunk = 0x1000;
    static constexpr uint32_t kBodyChunk = 0x2000;
    static constexpr uint32_t kChunkVersion = 104;
    static constexpr uint32_t kMaxNameLength = 255;
    // What loading reports when the camera list cannot be rebuilt.
    static constexpr uint32_t kCameraListFailed = 100;

    VantorSceneImporterC();
    ~VantorSceneImporterC() override;

    PluginObject* create() override { return new VantorSceneImporterC(); }
    DataObject* create_child(DataObject*) override { return new VantorSceneImporterC(); }
    void copy(DataObject* other) override;
    // 0x1000: name and the four timing values; 0x2000: body size and body.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    const char* get_filename() override { return file_name_.c_str(); }
    // Imports a scene file; its images are bound to the document's files
    // when the scene is initialised.
    bool load_image(const char* path, uint32_t flags) override;
    // Reads a scene file (with its header) and binds it through the host's
    // import interface; false when the file holds no node.
    bool import_file(const char* path, HostImport* import);
    // Takes the time base and binds the scene's images (bind_images).
    void initialize(uint32_t reason, DeviceContext* devices, TimeContext* time) override;
    // Finds the scene's images among the files of the document that holds
    // this scene (none while it is in no document).
    void bind_images();
    SuperClassId get_super_class_id() override { return super_class::kFileImporter; }
    ClassId get_class_id() override { return class_ids::kVantorScene; }
    const char* get_class_name() override { return "VLM Vantor Scene"; }
    // "%d nodes | disk %.2fKB | mem %.2fKB"
    const char* get_info() override;
    int32_t get_duration() override;
    float get_start_label() override;
    float get_end_label() override;
    ClassId get_default_effect() override { return class_ids::kVantorPlayer; }

    // ---- The scene, for the player effect ----
    KyrNode* get_root() const;
    int get_camera_count() const { return int(cameras_.size()); }
    KyrCameraNode* get_camera(int index) const;
    // The raw stream bytes the last load read, or the root saved now.
    bool save_body(std::vector<uint8_t>& body);
    void set_timing(int32_t frame_rate, int32_t stored, int32_t first_frame, int32_t last_frame);
    int32_t get_frame_rate() const { return frame_rate_; }
    int32_t get_first_frame() const { return first_frame_; }
    int32_t get_last_frame() const { return last_frame_; }
    // The names of the images the scene uses, for hosts that find files.
    std::vector<std::string> image_names() const;
    // The last load's failure, for people ("" when none).
    const std::string& get_load_error() const { return load_error_; }

    static PluginClass::ClassDescC* descriptor();

private:
    void set_root(KyrObject* first_object);
    uint32_t load_body(ChunkReader& reader);
    // Runs the bind pass and finishes the scene: buffer kinds, buffers,
    // normals.
    void bind_and_finish(KyrStream& stream);
    bool rebuild_camera_list();

    std::string file_name_;
    int32_t frame_rate_ = 0;
    int32_t stored_value_ = 0;  // kept and written back unchanged
    int32_t first_frame_ = 0;
    int32_t last_frame_ = 0;
    KyrRef<KyrNode> root_;
    std::vector<KyrCameraNode*> cameras_;
    std::string info_;

    std::string load_error_;
};

// The camera nodes below the root (the root not examined), in depth-first
// pre-order of the children lists: a scene's camera list.
void CollectSceneCameras(KyrNode& root, std::vector<KyrCameraNode*>& cameras);

// The time base scene controllers use: a copy of the composition's, made
// whenever an importer or player is given one.
TimeContext* SceneTimeContext();
void SetSceneTimeContext(TimeContext* time);

}  // namespace vistrada
