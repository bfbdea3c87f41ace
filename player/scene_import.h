// "Scene": the framework's importable that holds a nested composition, drawn
// by "Scene Effect" and rendered into pictures by "Scene to Image".
#pragma once

#include <string>

#include "player/importable.h"

namespace vistrada {

class Composition;

class SceneImport : public Importable {
public:
    static constexpr uint32_t kCompositionChunk = 0x1000;

    explicit SceneImport(DataObject* parent = nullptr);
    ~SceneImport() override;

    PluginObject* create() override { return new SceneImport(); }
    DataObject* create_child(DataObject* parent) override { return new SceneImport(parent); }
    void copy(DataObject* other) override;
    // Chunk 0x1000 version 1 holding the composition's chunks.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    const char* get_filename() override;  // the composition's name
    bool init_new() override;
    bool editor_has_settings() override { return true; }
    void initialize(uint32_t reason, DeviceContext* devices, TimeContext* time) override;
    // The file handles the nested composition's animated file parameters use.
    int get_reference_count() override;
    FileHandle* get_reference(int index) override;
    SuperClassId get_super_class_id() override { return super_class::kFileImporter; }
    ClassId get_class_id() override { return class_ids::kScene; }
    const char* get_class_name() override { return "Scene"; }
    const char* get_info() override;  // "%d x %d, %d layers"
    int32_t get_duration() override;
    float get_start_label() override { return 0.0f; }
    float get_end_label() override;
    ClassId get_default_effect() override { return class_ids::kSceneEffect; }

    // ---- After the Importable operations ----
    virtual Composition* get_composition();

    static PluginClass::ClassDescC* descriptor();

private:
    Composition* composition_;
    std::string info_;
};

// Length x time value / 256: where a timeline's labels end.
float end_label_of(const Composition& composition);

}  // namespace vistrada
