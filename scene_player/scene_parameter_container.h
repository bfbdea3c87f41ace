// The scene parameter gizmos of a scene player: where the scene's
// synchronised tracks publish their framework parameters, one gizmo per
// track name, so that the composition can animate scene objects.
//
// Gizmos are kept under keys (1000 and up, from a counter) and listed in the
// order of their names; an entry index finds a published parameter again by
// its owner's ID and its param ID. The whole container is stored in the
// document with the effect, keys included, so that a reload finds every
// parameter where the tracks look for it.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "player/gizmo.h"
#include "scene/core/host_context.h"

namespace vistrada {

class Effect;

// One track's parameters. Its own storage carries each parameter's type,
// name and style code, since the set of parameters is the scene's.
class SceneParameterGizmo : public Gizmo {
public:
    static constexpr uint32_t kParametersChunk = 0x1500;

    explicit SceneParameterGizmo(Effect* effect = nullptr, const char* name = "", uint32_t id = 0)
        : Gizmo(effect, name, id) {}

    PluginObject* create() override { return new SceneParameterGizmo(); }
    DataObject* create_child(DataObject* parent) override;
    // 0x1000: name, flags, flags again; 0x1500: the parameters with their
    // type, name and style code.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;
    // Changes of a track's parameter need nothing of the effect.
    int param_changed(uint32_t parameter_id, int32_t time) override;
};

class SceneParameterContainer : public DataObject, public HostParameterContainer {
public:
    static constexpr uint32_t kFirstKey = 1000;
    static constexpr uint32_t kHiddenFlag = 0x1000;
    static constexpr uint32_t kCounterChunk = 0x500;
    static constexpr uint32_t kGizmosChunk = 0x1000;
    static constexpr uint32_t kGizmoChunk = 0x1500;
    static constexpr uint32_t kEntriesChunk = 0x2000;

    explicit SceneParameterContainer(Effect* parent = nullptr);
    ~SceneParameterContainer() override;

    PluginObject* create() override { return new SceneParameterContainer(); }
    DataObject* create_child(DataObject* parent) override;
    void copy(DataObject* other) override;
    // 0x500 the key counter; 0x1000 the gizmos with their keys; 0x2000 the
    // entry index.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    // ---- What scene objects use ----
    int32_t lookup_gizmo(const char* name) override;
    int32_t add_entry(uint32_t owner_id, int32_t param_id, int32_t gizmo_key, Parameter* parameter,
                      bool exposed) override;
    Parameter* find_entry(uint32_t owner_id, int32_t param_id) override;

    // The key itself when a gizmo has it; otherwise a new gizmo of that name
    // under the key.
    int32_t get_or_create(int32_t key, const char* name);
    int get_gizmo_count() const { return int(sorted_keys_.size()); }
    // The i-th gizmo by name.
    Gizmo* get_gizmo(int index) const;
    void clear();
    // A gizmo all of whose parameters are hidden is hidden too.
    void finish();
    uint16_t get_counter() const { return counter_; }
    void set_effect(Effect* effect) { effect_ = effect; }

private:
    struct Target {
        int32_t gizmo_key;
        int32_t parameter_id;
    };
    struct PairHash {
        size_t operator()(const std::pair<uint32_t, int32_t>& p) const {
            return std::hash<uint64_t>()((uint64_t(p.first) << 32) | uint32_t(p.second));
        }
    };

    SceneParameterGizmo* gizmo_at(int32_t key) const;
    void insert_gizmo(int32_t key, const char* name);
    void sort_keys();

    Effect* effect_;
    uint16_t counter_ = 0;
    std::map<int32_t, SceneParameterGizmo*> gizmos_;
    std::vector<int32_t> sorted_keys_;
    std::unordered_map<std::pair<uint32_t, int32_t>, Target, PairHash> entries_;
};

}  // namespace vistrada
