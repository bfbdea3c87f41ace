// Scene test support over the framework: an image importer's file and the
// scene player's parameter container as the scene sees them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "player/image_importable.h"
#include "scene/core/host_context.h"

namespace vistrada::testing {

// An image importer's file: a name and a size; counts its initialisations
// and texture bindings.
class TestImage : public ImageImportable {
public:
    explicit TestImage(std::string name = "", int w = 64, int h = 32) : file_name(std::move(name)), width(w), height(h) {}
    PluginObject* create() override { return new TestImage(); }
    DataObject* create_child(DataObject*) override { return new TestImage(); }
    uint32_t save(ChunkWriter*) override { return 0; }
    uint32_t load(ChunkReader*) override { return 0; }
    const char* get_filename() override { return file_name.c_str(); }
    void initialize(uint32_t, DeviceContext*, TimeContext*) override { ++initializations; }
    SuperClassId get_super_class_id() override { return super; }
    ClassId get_class_id() override { return {0x77, 1}; }
    const char* get_class_name() override { return "Test Image"; }
    const char* get_info() override { return "test image"; }
    float get_data_width() override { return float(width); }
    float get_data_height() override { return float(height); }
    int get_width() override { return width; }
    int get_height() override { return height; }
    int get_pitch() override { return 0; }
    int get_bpp() override { return 0; }
    const uint8_t* get_data() override { return nullptr; }
    void bind_texture(DeviceDriver*, uint32_t flags) override {
        ++bindings;
        last_flags = flags;
    }
    uint32_t get_texture(DeviceDriver*, bool*) override { return 0; }
    void release_texture() override {}

    std::string file_name;
    int width;
    int height;
    SuperClassId super = super_class::kImageImporter;
    int initializations = 0;
    int bindings = 0;
    uint32_t last_flags = 0;
};

// The scene player's parameter container as the scene sees it: gizmos by
// name (keys from 1000 in order of creation) and the published parameters,
// owned, by (owner ID, param ID).
class TestParameterContainer : public HostParameterContainer {
public:
    ~TestParameterContainer() override;
    int32_t lookup_gizmo(const char* name) override;
    int32_t add_entry(uint32_t owner_id, int32_t param_id, int32_t gizmo_key, Parameter* parameter,
                      bool exposed) override;
    Parameter* find_entry(uint32_t owner_id, int32_t param_id) override;

    std::vector<std::string> gizmos;  // gizmo key − 1000 → name
    struct Entry {
        int32_t gizmo_key;
        Parameter* parameter;
        bool exposed;
    };
    std::map<std::pair<uint32_t, int32_t>, Entry> entries;
};

}  // namespace vistrada::testing
