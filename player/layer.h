// One layer of a composition: effects switched on and off by a time segment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/plugin_class.h"

namespace vistrada {

class Effect;
class TimeSegment;

class Layer : public DataObject {
public:
    static constexpr uint32_t kDefaultFlags = 20;

    explicit Layer(DataObject* parent = nullptr);
    ~Layer() override;

    PluginObject* create() override { return new Layer(); }
    DataObject* create_child(DataObject* parent) override { return new Layer(parent); }
    void copy(DataObject* other) override;
    // Chunks (version 1): 0x1000 name, flags and the time segment's chunks;
    // 0x2000 one effect each: class id, class name, the effect's own chunks.
    // Effects are written last to first and each loaded effect is inserted at
    // the front, which keeps their order.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    // ---- In slot order ----
    virtual int get_effect_count();
    virtual Effect* get_effect(int index);
    virtual void add_effect(Effect* effect);  // at the front; the layer takes ownership
    virtual TimeSegment* get_timesegment();
    virtual const char* get_name();

    void set_name(const std::string& name) { name_ = name; }
    uint32_t get_flags() const { return flags_; }
    void set_flags(uint32_t flags) { flags_ = flags; }
    // Appends at the end (first effect = drawn last, on top).
    void append_effect(Effect* effect);

private:
    uint32_t load_effect(ChunkReader* reader);
    void clear();

    std::string name_;
    std::vector<Effect*> effects_;
    uint32_t flags_ = kDefaultFlags;
    TimeSegment* segment_;
};

}  // namespace vistrada
