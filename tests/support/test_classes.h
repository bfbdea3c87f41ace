// Small plug-in classes the tests register to exercise the document loader:
// an effect that stores a value and a file reference, and an importable that
// stores a file name and a payload.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/effect.h"
#include "player/importable.h"

namespace vistrada::testing {

inline constexpr ClassId kTestEffectId{0x7E570000, 1};
inline constexpr ClassId kTestImportableId{0x7E570001, 1};
inline constexpr ClassId kQuadEffectId{0x7E570002, 1};

// Gizmo "Transform" (id 0): "Position" 2-D vector, "Angle" float clamped
// to 0..360, "Depth" 3-D vector. Gizmo "Attributes" (id 1): "Fill" colour,
// "Mode" integer 0..2 with labels, "Caption" text, "Source" file.
class TestEffect : public Effect {
public:
    explicit TestEffect(DataObject* parent = nullptr);
    ~TestEffect() override;
    PluginObject* create() override { return new TestEffect(); }
    DataObject* create_child(DataObject* parent) override { return new TestEffect(parent); }
    void copy(DataObject* other) override;
    // 0x1000 v1 base data; 0x2000 v1 value (u32) and file-list index (i32);
    // 0x3000 and 0x4000 the two gizmos.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;
    int get_gizmo_count() override { return 2; }
    Gizmo* get_gizmo(int index) override;
    int param_changed(uint32_t gizmo_id, uint32_t parameter_id, int32_t time) override;
    ClassId get_class_id() override { return kTestEffectId; }
    const char* get_class_name() override { return "Test Effect"; }
    void do_frame(int32_t time, DeviceContext*, TimeContext*) override { frames.push_back(time); }

    uint32_t value = 0;
    FileHandle* file = nullptr;
    std::vector<int32_t> frames;  // times do_frame was called with
    std::vector<std::string> changes;  // "gizmo:parameter@time" per change notification
    Gizmo* transform;
    Gizmo* attributes;

    static PluginClass::ClassDescC* descriptor();
};

// Draws one flat-coloured rectangle (layout units) the way image effects
// draw: an orthographic projection onto the rectangle, clipped by the
// device's scissor. Records the times it is drawn at.
class QuadEffect : public Effect {
public:
    explicit QuadEffect(DataObject* parent = nullptr) : Effect(parent) {}
    PluginObject* create() override { return new QuadEffect(); }
    DataObject* create_child(DataObject* parent) override { return new QuadEffect(parent); }
    void copy(DataObject* other) override;
    // 0x1000 v1 base data; 0x2000 v1 rectangle (4 floats) and colour (4).
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;
    ClassId get_class_id() override { return kQuadEffectId; }
    const char* get_class_name() override { return "Quad Effect"; }
    void do_frame(int32_t time, DeviceContext* devices, TimeContext*) override;
    Box2 get_bbox() override { return rect; }

    Box2 rect{{0, 0}, {10, 10}};
    float colour[4] = {1, 1, 1, 1};
    std::vector<int32_t> frames;

    static PluginClass::ClassDescC* descriptor();
};

class TestImportable : public Importable {
public:
    explicit TestImportable(DataObject* parent = nullptr) : Importable(parent) {}
    PluginObject* create() override { return new TestImportable(); }
    DataObject* create_child(DataObject* parent) override { return new TestImportable(parent); }
    void copy(DataObject* other) override;
    // 0x1000 v1: file name string, payload length u32 and bytes.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;
    const char* get_filename() override { return file_name.c_str(); }
    SuperClassId get_super_class_id() override { return super_class::kFileImporter; }
    ClassId get_class_id() override { return kTestImportableId; }
    const char* get_class_name() override { return "Test Importable"; }
    const char* get_info() override { return "test data"; }

    std::string file_name;
    std::vector<uint8_t> payload;

    static PluginClass::ClassDescC* descriptor();
};

}  // namespace vistrada::testing
