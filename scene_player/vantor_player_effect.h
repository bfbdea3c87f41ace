// "VLM Vantor Player": draws a scene of a "VLM Vantor Scene" file inside a
// rectangle of the layout, at a scene time mapped from the frame time, through
// one of the scene's cameras, with its own OpenGL scene renderer; and exposes
// the scene's synchronised tracks as extra parameter groups.
//
// Sections: the two parameter groups | the effect
#pragma once

#include <memory>
#include <optional>

#include "player/effect.h"
#include "player/gizmo.h"
#include "player/time_context.h"

namespace vistrada {

class KyrRadaOGLRenderer;
class SceneParameterContainer;
class VantorPlayerEffectC;
class VantorSceneImporterC;

// ---- The two parameter groups ----------------------------------------------

// A group that keeps each parameter in a chunk of its own (version 1) after
// its name and flags, instead of the standard layout.
class ChunkTableGizmo : public Gizmo {
public:
    struct Stored {
        uint32_t parameter_id;
        uint32_t chunk;
    };

    ChunkTableGizmo(Effect* effect, const char* name, uint32_t id, const Stored* table, int table_size)
        : Gizmo(effect, name, id), table_(table), table_size_(table_size) {}

    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

private:
    const Stored* table_;
    int table_size_;
};

class VantorTransformGizmo : public ChunkTableGizmo {
public:
    static constexpr uint32_t kPosition = 0;
    static constexpr uint32_t kScale = 1;
    static constexpr uint32_t kTimeShift = 2;
    static constexpr uint32_t kTimeScale = 3;

    explicit VantorTransformGizmo(Effect* effect = nullptr);
    PluginObject* create() override { return new VantorTransformGizmo(); }
    DataObject* create_child(DataObject* parent) override;
};

class VantorAttributesGizmo : public ChunkTableGizmo {
public:
    static constexpr uint32_t kSize = 0;
    static constexpr uint32_t kCamera = 1;
    static constexpr uint32_t kScene = 2;
    static constexpr uint32_t kOverrideState = 3;

    explicit VantorAttributesGizmo(VantorPlayerEffectC* effect = nullptr);
    PluginObject* create() override { return new VantorAttributesGizmo(); }
    DataObject* create_child(DataObject* parent) override;
    // "Scene" changed: the effect relabels "Camera" and republishes the
    // scene's tracks (true); other parameters report false. The group's own
    // notification to the effect runs in every case.
    int param_changed(uint32_t parameter_id, int32_t time) override;

private:
    VantorPlayerEffectC* player_;
};

// ---- The effect ------------------------------------------------------------

class VantorPlayerEffectC : public Effect {
public:
    VantorPlayerEffectC();
    ~VantorPlayerEffectC() override;

    PluginObject* create() override { return new VantorPlayerEffectC(); }
    DataObject* create_child(DataObject*) override { return new VantorPlayerEffectC(); }
    void copy(DataObject* other) override;
    void restore(DataObject* other) override;
    // 0x1000 base, 0x1500 time of the last frame, 0x2000 "Transform", 0x3000
    // "Attributes", 0x4000 the scene parameter gizmos (version 1 each).
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    // Brings the scene parameter gizmos up to date first.
    int get_gizmo_count() override;
    Gizmo* get_gizmo(int index) override;
    ClassId get_class_id() override { return class_ids::kVantorPlayer; }
    const char* get_class_name() override { return "VLM Vantor Player"; }
    void set_default_file(int32_t time, FileHandle* handle) override;
    Parameter* get_default_param(int kind) override;
    bool hit_test(Vector2 point) override;
    void initialize(uint32_t reason, DeviceContext* devices, TimeContext* time) override;
    void do_frame(int32_t time, DeviceContext* devices, TimeContext* time_context) override;
    Box2 get_bbox() override { return bbox_; }
    Matrix2D get_transform() override { return transform_; }

    // ---- Not in the slot table ----
    // The "Scene" notification: relabels "Camera" after the scene at that
    // time and republishes its tracks; false when the scene did not change.
    bool scene_changed(int32_t time);
    SceneParameterContainer& scene_parameters() { return *scene_parameters_; }
    KyrRadaOGLRenderer& renderer() { return *renderer_; }
    // The scene file at a time, or none.
    VantorSceneImporterC* scene_at(int32_t time);
    int32_t last_frame_time() const { return last_time_; }

    static PluginClass::ClassDescC* descriptor();

private:
    // The player's time base, else the composition's (kept in
    // `composition_time`); none outside a composition.
    TimeContext* publishing_time_base(std::optional<TimeContext>& composition_time);
    // The scene's tracks publish their parameters afresh; false (nothing
    // done) without a time base.
    bool publish_scene_parameters(VantorSceneImporterC& scene);

    VantorTransformGizmo* transform_gizmo_;
    VantorAttributesGizmo* attributes_gizmo_;
    Matrix2D transform_;
    Box2 bbox_;
    int32_t last_time_ = 0;
    std::unique_ptr<KyrRadaOGLRenderer> renderer_;
    // The scene the parameter gizmos belong to; right after a document load
    // they came from the document and belong to whatever scene it names.
    VantorSceneImporterC* current_scene_ = nullptr;
    bool gizmos_from_document_ = false;
    // The scene was chosen before a time base was known.
    bool parameters_pending_ = false;
    SceneParameterContainer* scene_parameters_;
};

}  // namespace vistrada
