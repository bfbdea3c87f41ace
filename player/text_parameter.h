// A text parameter: a constant string, never animated.
#pragma once

#include <string>

#include "player/parameter.h"

namespace vistrada {

class TextParameter : public Parameter {
public:
    static constexpr uint32_t kValueChunk = 0x7000;
    static constexpr uint32_t kMaxLength = 1024;

    TextParameter();
    TextParameter(Gizmo* gizmo, uint32_t id, const char* name, uint32_t style_code, const char* value,
                  bool animatable = false);

    PluginObject* create() override { return new TextParameter(); }
    DataObject* create_child(DataObject* parent) override;
    void copy(DataObject* other) override;
    // 0x1000 common chunk; 0x7000 the text (at most 1024 characters).
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;
    uint32_t get_type() override { return kParameterText; }

    // ---- The kind's own operations, in slot order ----
    virtual const char* get_value(int32_t time);
    virtual void set_value(int32_t time, const char* text);

    // Stores the text as it is (no notification).
    void assign(const std::string& text) { value_ = text.substr(0, kMaxLength); }

private:
    std::string value_;
};

}  // namespace vistrada
