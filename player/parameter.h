// An effect's setting: a constant value and, when animated, a controller
// whose keys decide the value at each tick. Seven kinds share this base:
// integer (with labels), float, 2-D and 3-D vector, colour, text and file.
#pragma once

#include <cstdint>
#include <string>

#include "player/chunk_status.h"
#include "player/plugin_class.h"

namespace vistrada {

class Controller;
class Gizmo;

namespace parameter_flags {
inline constexpr uint32_t kDefault = 0x80;
inline constexpr uint32_t kAnimatable = 0x200;  // added when the constructor is asked to; editors read it
inline constexpr uint32_t kAnimated = 0x100;    // the controller decides the value
inline constexpr uint32_t kClamp = 0x400;       // values are clamped to [min, max]
}  // namespace parameter_flags

enum ParameterType : uint32_t {
    kParameterInt = 1,
    kParameterFloat = 2,
    kParameterVector2 = 3,
    kParameterVector3 = 4,
    kParameterColor = 5,
    kParameterText = 6,
    kParameterFile = 7,
};

class Parameter : public DataObject {
public:
    static constexpr uint32_t kCommonChunk = 0x1000;
    static constexpr uint32_t kDefaultEditorValue = 60;

    ~Parameter() override;

    // ---- In slot order, after save (14) and load (15) ----
    virtual void set_flags(uint32_t flags);
    virtual void add_flags(uint32_t flags);
    virtual void del_flags(uint32_t flags);
    virtual void toggle_flags(uint32_t flags);
    virtual uint32_t get_flags();
    // The editor value (stored, not interpreted; never below 1).
    virtual void set_style(uint32_t value);
    virtual uint32_t get_style();
    virtual uint32_t get_type() = 0;
    virtual void set_name(const char* name);
    virtual const char* get_name();
    // Takes ownership; the previous controller is released.
    virtual void set_controller(Controller* controller);
    virtual Controller* get_controller();
    // Kind-specific: the numeric kinds' increment and range (min and max
    // hold one value per channel); the others ignore them.
    virtual void set_increment(float increment);
    virtual float get_increment();
    virtual bool get_min_max(float* min, float* max);
    virtual void set_id(uint32_t id);
    virtual uint32_t get_id();
    virtual void set_style_code(uint32_t code);
    virtual uint32_t get_style_code();
    virtual void set_gizmo(Gizmo* gizmo);
    virtual Gizmo* get_gizmo();

    // Not in the slot table.
    bool is_animated() const { return (flags_ & parameter_flags::kAnimated) != 0; }
    bool clamps() const { return (flags_ & parameter_flags::kClamp) != 0; }
    // Animated with keys: the controller decides the value.
    bool uses_controller() const;
    // The editor value as stored (set_style keeps it at least 1).
    void assign_editor_value(uint32_t value) { editor_value_ = value; }

protected:
    Parameter(Gizmo* gizmo, uint32_t id, const char* name, uint32_t style_code, uint32_t controller_type,
              bool animatable);

    // Tells the gizmo's effect that the value changed at that time.
    void notify_changed(int32_t time);
    // Copies the common fields and the controller.
    void copy_common(Parameter* other);
    // Chunk 0x1000 version 1: flags, editor value and, when `with_controller`,
    // the controller's chunks.
    uint32_t save_common(ChunkWriter* writer, bool with_controller);
    uint32_t load_common(ChunkReader* reader, bool with_controller);
    void set_clamp_from_range(bool range_differs);

private:
    uint32_t id_;
    uint32_t style_code_;
    uint32_t flags_;
    uint32_t editor_value_ = kDefaultEditorValue;
    Controller* controller_ = nullptr;
    std::string name_;
    Gizmo* gizmo_;
};

}  // namespace vistrada
