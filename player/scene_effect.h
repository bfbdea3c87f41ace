// "Scene Effect": draws a "Scene" (a nested composition) into the rectangle
// its transform gives, at the time its file parameter maps to.
#pragma once

#include "player/effect.h"

namespace vistrada {

class FileParameter;
class Gizmo;
class IntParameter;

template <uint32_t, int, bool>
class FloatChannelParameter;

class SceneEffect : public Effect {
public:
    SceneEffect();
    ~SceneEffect() override;

    PluginObject* create() override { return new SceneEffect(); }
    DataObject* create_child(DataObject*) override { return new SceneEffect(); }
    void copy(DataObject* other) override;
    // 0x1000 the effect's base data, 0x2000 "Transform", 0x3000 "Attributes"
    // (version 1 each).
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    int get_gizmo_count() override { return 2; }
    Gizmo* get_gizmo(int index) override;
    ClassId get_class_id() override { return class_ids::kSceneEffect; }
    const char* get_class_name() override { return "Scene Effect"; }
    void set_default_file(int32_t time, FileHandle* handle) override;
    Parameter* get_default_param(int kind) override;
    bool hit_test(Vector2 point) override;
    void do_frame(int32_t time, DeviceContext* devices, TimeContext* time_context) override;
    Box2 get_bbox() override { return bbox_; }
    Matrix2D get_transform() override { return transform_; }

    static PluginClass::ClassDescC* descriptor();

private:
    Gizmo* transform_gizmo_;
    Gizmo* attributes_gizmo_;
    Matrix2D transform_;
    Vector2 corners_[4];
    Box2 bbox_;
};

// Even-odd crossing test of a point against a quadrilateral: an edge counts
// when the point's y lies between its end y values (lower end inclusive) and
// the point is left of the edge at that y.
bool point_in_quad(const Vector2 (&corners)[4], Vector2 point);

}  // namespace vistrada
