// An integer parameter, often an enumeration with labels ("Nearest" 0,
// "Bilinear" 1). Animated values are the controller's float truncated
// towards zero.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "player/parameter.h"

namespace vistrada {

class IntParameter : public Parameter {
public:
    static constexpr uint32_t kValueChunk = 0x2000;
    static constexpr uint32_t kLabelChunk = 0x2001;
    static constexpr uint32_t kMaxLabelLength = 255;

    IntParameter();
    // A minimum equal to the maximum means no range (no clamping).
    IntParameter(Gizmo* gizmo, uint32_t id, const char* name, uint32_t style_code, int32_t value, int32_t min = 0,
                 int32_t max = 0, int32_t increment = 1, bool animatable = true);

    PluginObject* create() override { return new IntParameter(); }
    DataObject* create_child(DataObject* parent) override;
    void copy(DataObject* other) override;
    // 0x1000 common chunk with the controller; 0x2000 value, increment,
    // min, max; one 0x2001 chunk per label (text, value).
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;
    uint32_t get_type() override { return kParameterInt; }
    void set_increment(float increment) override;
    float get_increment() override { return float(increment_); }
    bool get_min_max(float* min, float* max) override;

    // ---- The kind's own operations, in slot order ----
    virtual void set_min_max(int32_t min, int32_t max);
    virtual int32_t get_min();
    virtual int32_t get_max();
    virtual int32_t get_value(int32_t time);
    virtual void set_value(int32_t time, int32_t value);
    virtual void clear_labels();
    virtual void add_label(int32_t value, const char* text);
    virtual int get_label_count();
    virtual int32_t get_label_value(int index);
    virtual const char* get_label_text(int index);  // null past the end

    int32_t constant() const { return value_; }
    int32_t increment() const { return increment_; }
    // Stores the fields as they are (no clamping, no notification).
    void assign(int32_t value, int32_t increment, int32_t min, int32_t max) {
        value_ = value;
        increment_ = increment;
        min_ = min;
        max_ = max;
    }

private:
    int32_t clamp(int32_t value) const;

    int32_t value_;
    int32_t increment_;
    int32_t min_ = 0;
    int32_t max_ = 0;
    std::vector<std::pair<int32_t, std::string>> labels_;
};

}  // namespace vistrada
