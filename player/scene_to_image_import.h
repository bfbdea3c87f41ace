// "Scene to Image": an image importable whose picture is a "Scene" rendered
// into an off-screen buffer at the time the effect using it asks for.
// Importables whose scenes have the same power-of-two size share one buffer
// of a process-wide pool.
#pragma once

#include <string>

#include "player/image_importable.h"

namespace vistrada {

class Composition;
class GraphicsBuffer;
class SceneImport;

// The power of two nearest to a (the lower one when a is closer to it):
// 800 gives 1024, 600 gives 512; 0 gives 0.
int round_pow2(int a);

class SceneToImageImport : public ImageImportable {
public:
    static constexpr uint32_t kDataChunk = 0x1000;

    explicit SceneToImageImport(DataObject* parent = nullptr);
    ~SceneToImageImport() override;

    PluginObject* create() override { return new SceneToImageImport(); }
    DataObject* create_child(DataObject* parent) override { return new SceneToImageImport(parent); }
    void copy(DataObject* other) override;
    // Chunk 0x1000 version 1: the name, the file-list index of the "Scene"
    // (-1 = none).
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    const char* get_filename() override { return name_.c_str(); }
    bool init_new() override;
    bool editor_has_settings() override { return true; }
    // Reason 1 builds the buffer pool.
    void initialize(uint32_t reason, DeviceContext* devices, TimeContext* time) override;
    int get_reference_count() override { return scene_file_ ? 1 : 0; }
    FileHandle* get_reference(int index) override { return index == 0 ? scene_file_ : nullptr; }
    SuperClassId get_super_class_id() override { return super_class::kImageImporter; }
    ClassId get_class_id() override { return class_ids::kSceneToImage; }
    const char* get_class_name() override { return "Scene to Image"; }
    const char* get_info() override;  // "%d x %d"
    // Renders the scene at that time into the pool buffer.
    void eval_state(int32_t time, DeviceContext* devices, TimeContext* time_context) override;
    int32_t get_duration() override;
    float get_start_label() override { return 0.0f; }
    float get_end_label() override;
    ClassId get_default_effect() override { return {0, 100}; }
    bool equals(Importable*) override { return false; }

    float get_data_width() override;
    float get_data_height() override;
    int get_width() override { return 0; }
    int get_height() override { return 0; }
    int get_pitch() override { return 0; }
    int get_bpp() override { return 0; }
    const uint8_t* get_data() override { return nullptr; }
    void bind_texture(DeviceDriver* device, uint32_t flags) override;
    uint32_t get_texture(DeviceDriver*, bool* created) override;
    void release_texture() override {}

    // Not in the slot table.
    void set_scene_file(FileHandle* file) { scene_file_ = file; }
    void set_name(const std::string& name) { name_ = name; }
    FileHandle* scene_file() const { return scene_file_; }
    // The referenced scene's composition, when the reference really is a
    // "Scene".
    Composition* scene_composition() const;
    int pool_index() const { return pool_index_; }
    // The pool buffer this importable draws into (null without one).
    GraphicsBuffer* pool_buffer() const;
    // Forgets the pool (its buffers are released), e.g. before the device
    // that made them goes away.
    static void release_pool();

    static PluginClass::ClassDescC* descriptor();

private:
    static void build_pool(DeviceContext* devices);

    std::string name_ = "Scene to Image";
    FileHandle* scene_file_ = nullptr;
    int pool_index_ = -1;
    std::string info_;
};

}  // namespace vistrada
