// A named group of an effect's parameters ("Transform", "Attributes").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/plugin_class.h"

namespace vistrada {

class Effect;
class Parameter;

class Gizmo : public DataObject {
public:
    static constexpr uint32_t kDefaultFlags = 0x40;
    static constexpr uint32_t kInfoChunk = 0x1000;
    static constexpr uint32_t kParameterChunkBase = 0x2000;  // + the parameter's id
    static constexpr uint32_t kMaxNameLength = 255;

    // `flag_argument` is kept for the classes that pass one (the image
    // effects' "Attributes" group passes 1); it is not interpreted.
    explicit Gizmo(Effect* effect = nullptr, const char* name = "", uint32_t id = 0, uint32_t flag_argument = 0);
    ~Gizmo() override;

    PluginObject* create() override { return new Gizmo(); }
    DataObject* create_child(DataObject* parent) override;
    void copy(DataObject* other) override;
    // Chunk 0x1000 version 1: name, flags; then one chunk 0x2000 + id per
    // parameter (version 1): the parameter's type, then its own chunks.
    // Loading only reads the chunks of parameters it has, with their type.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    // ---- In slot order ----
    virtual const char* get_name();
    virtual void set_name(const char* name);
    virtual int get_parameter_count();
    virtual Parameter* get_parameter(int index);
    // A parameter changed: forwards (gizmo id, parameter id, time) to the
    // effect's param_changed and returns its result.
    virtual int param_changed(uint32_t parameter_id, int32_t time);
    virtual void set_id(uint32_t id);
    virtual Effect* get_effect();
    virtual void set_flags(uint32_t flags);
    virtual void add_flags(uint32_t flags);
    virtual void del_flags(uint32_t flags);
    virtual void toggle_flags(uint32_t flags);
    // Takes ownership; null is ignored.
    virtual void add_parameter(Parameter* parameter);
    virtual void delete_parameter(int index);
    virtual Parameter* find_parameter(uint32_t parameter_id);

    // Not in the slot table.
    // The 0x1000 chunk (name and flags) in the given version, and its
    // contents when reading. Groups with chunk layouts of their own use them.
    void save_info(ChunkWriter* writer, uint32_t version);
    uint32_t load_info(ChunkReader* reader);
    uint32_t get_id() const { return id_; }
    uint32_t get_flags() const { return flags_; }
    uint32_t get_flag_argument() const { return flag_argument_; }
    void set_effect(Effect* effect);

private:
    void clear();

    std::string name_;
    uint32_t flags_ = kDefaultFlags;
    uint32_t id_;
    uint32_t flag_argument_;
    Effect* effect_;
    std::vector<Parameter*> parameters_;
};

}  // namespace vistrada
