/*
 * Holds what the kinds of effect setting have in common: flags, editor value, name, an optional
 * controller and the gizmo they report to. A derived kind can announce a change through
 * notify_changed, which passes its id and the time to the gizmo, and can ask uses_controller
 * whether keys or its constant decide the value. The parameter owns its controller, while the
 * gizmo is only pointed to.
 */
#include "player/parameter.h"

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/controller.h"
#include "player/gizmo.h"

namespace vistrada {

using namespace chunk_status;

Parameter::Parameter(Gizmo* gizmo, uint32_t id, const char* name, uint32_t style_code, uint32_t controller_type,
                     bool animatable)
    : DataObject(gizmo),
      id_(id),
      style_code_(style_code),
      flags_(parameter_flags::kDefault | (animatable ? parameter_flags::kAnimatable : 0)),
      name_(name ? name : ""),
      gizmo_(gizmo) {
    // Without a controller type the pointer stays null, so code here tests it before use.
    if (controller_type != kControllerNone) controller_ = new Controller(this, controller_type);
}

Parameter::~Parameter() { release_object(controller_); }

void Parameter::set_flags(uint32_t flags) { flags_ = flags; }
void Parameter::add_flags(uint32_t flags) { flags_ |= flags; }
void Parameter::del_flags(uint32_t flags) { flags_ &= ~flags; }
void Parameter::toggle_flags(uint32_t flags) { flags_ ^= flags; }
uint32_t Parameter::get_flags() { return flags_; }
void Parameter::set_style(uint32_t value) { editor_value_ = value < 1 ? 1 : value; }
uint32_t Parameter::get_style() { return editor_value_; }
void Parameter::set_name(const char* name) { name_ = name ? name : ""; }
const char* Parameter::get_name() { return name_.c_str(); }

void Parameter::set_controller(Controller* controller) {
    // Setting the controller already held must not release it, or the pointer stored next would
    // dangle. Null just drops the old one.
    if (controller != controller_) release_object(controller_);
    controller_ = controller;
}

Controller* Parameter::get_controller() { return controller_; }
void Parameter::set_increment(float) {}
float Parameter::get_increment() { return 0.0f; }
bool Parameter::get_min_max(float*, float*) { return false; }
void Parameter::set_id(uint32_t id) { id_ = id; }
uint32_t Parameter::get_id() { return id_; }
void Parameter::set_style_code(uint32_t code) { style_code_ = code; }
uint32_t Parameter::get_style_code() { return style_code_; }

void Parameter::set_gizmo(Gizmo* gizmo) {
    gizmo_ = gizmo;
    set_parent(gizmo);
}

Gizmo* Parameter::get_gizmo() { return gizmo_; }

bool Parameter::uses_controller() const { return is_animated() && controller_ && controller_->get_key_count() > 0; }

void Parameter::notify_changed(int32_t time) {
    if (gizmo_) gizmo_->param_changed(id_, time);
}

void Parameter::copy_common(Parameter* other) {
    flags_ = other->flags_;
    editor_value_ = other->editor_value_;
    name_ = other->name_;
    style_code_ = other->style_code_;
    // Copies into the controller already owned, so the two parameters don't come to share one; if
    // either side has none, this one stays as it was. Id and gizmo aren't copied, so the copy
    // still reports as itself.
    if (controller_ && other->controller_) controller_->copy(other->controller_);
}

void Parameter::set_clamp_from_range(bool range_differs) {
    if (range_differs) {
        flags_ |= parameter_flags::kClamp;
    } else {
        flags_ &= ~parameter_flags::kClamp;
    }
}

uint32_t Parameter::save_common(ChunkWriter* writer, bool with_controller) {
    writer->begin_chunk(kCommonChunk, 1);
    writer->write_u32(flags_);
    writer->write_u32(editor_value_);
    if (with_controller && controller_) controller_->save(writer);
    return writer->end_chunk();
}

uint32_t Parameter::load_common(ChunkReader* reader, bool with_controller) {
    // Must mirror the order save_common writes, and with_controller must match what was used when
    // saving. The first failing status stops the reading and is returned, with fields read before
    // it already replaced.
    uint32_t status = reader->read_u32(flags_);
    if (status == kOk) status = reader->read_u32(editor_value_);
    if (status == kOk && with_controller && controller_) status = controller_->load(reader);
    return status;
}

}  // namespace vistrada
