/*
 * Carries out the scene's host requests on framework objects: it builds parameters and controllers
 * from track descriptions, reads their values and keys back, and reaches a file's picture through
 * its image importer. One static instance is installed while this module's statics are constructed
 * and withdrawn when they are destroyed. Queries check the parameter's or importer's kind before
 * casting and answer false, zero or null when it does not fit, so callers must look at the result
 * before using the outputs.
 */
#include "scene_player/framework_host_services.h"

#include "platform/debug_output.h"
#include "player/controller.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/image_importable.h"
#include "player/int_parameter.h"
#include "player/player_host.h"
#include "player/time_context.h"
#include "player/value_key.h"

namespace vistrada {

namespace {

// The image importer of the file, or none for any other file.
ImageImportable* ImageOf(FileHandle* file) {
    Importable* importable = file ? file->get_importable() : nullptr;
    // The super-class check is what makes the static_cast below valid; the image methods here all
    // go through this function.
    if (!importable || importable->get_super_class_id() != super_class::kImageImporter) return nullptr;
    return static_cast<ImageImportable*>(importable);
}

// The parameter of a track's kind with the track's name and look, holding
// the initial value; none for an unknown kind.
Parameter* MakeTrackParameter(const HostTrackParameter& d) {
    const float* v = d.initial;
    switch (d.kind) {
        case HostTrackParameter::kInt: {
            auto* parameter = new IntParameter(nullptr, 0, d.name, d.style_code, 0, 0, 0, 1, true);
            if (d.editor_style != 0) parameter->set_style(uint32_t(d.editor_style));
            // The default labels are cleared only when the track brings its own; otherwise they
            // stay.
            if (d.label_count > 0) parameter->clear_labels();
            for (int32_t i = 0; i < d.label_count; ++i) parameter->add_label(d.labels[i].value, d.labels[i].text);
            // The initial values are floats, so an integer track loses its fraction: 2.7 becomes
            // 2.
            parameter->set_value(0, int32_t(v[0]));
            return parameter;
        }
        case HostTrackParameter::kFloat: {
            auto* parameter = new FloatParameter(nullptr, 0, d.name, d.style_code, {0}, {}, {}, d.increment, true);
            parameter->set(0, {v[0]});
            return parameter;
        }
        case HostTrackParameter::kVector2: {
            auto* parameter = new Vector2Parameter(nullptr, 0, d.name, d.style_code, {0, 0}, {}, {}, d.increment, true);
            parameter->set(0, {v[0], v[1]});
            return parameter;
        }
        case HostTrackParameter::kVector3: {
            auto* parameter =
                new Vector3Parameter(nullptr, 0, d.name, d.style_code, {0, 0, 0}, {}, {}, d.increment, true);
            parameter->set(0, {v[0], v[1], v[2]});
            return parameter;
        }
        case HostTrackParameter::kColor: {
            auto* parameter =
                new ColorParameter(nullptr, 0, d.name, d.style_code, {0, 0, 0, 1}, {}, {}, d.increment, true);
            parameter->set(0, {v[0], v[1], v[2], v[3]});
            return parameter;
        }
    }
    return nullptr;
}

// A controller of the parameter's kind with the track's loop modes and keys.
Controller* MakeTrackController(const HostTrackParameter& d) {
    // The track's kind is passed on unchanged as the controller's type, so the two numberings have
    // to agree.
    auto* controller = new Controller(nullptr, uint32_t(d.kind));
    // Modes outside 0 to 3, such as -1, leave the controller's own default in place.
    if (d.before_mode >= 0 && d.before_mode <= 3) controller->set_before_mode(uint8_t(d.before_mode));
    if (d.after_mode >= 0 && d.after_mode <= 3) controller->set_after_mode(uint8_t(d.after_mode));
    for (int32_t i = 0; i < d.key_count; ++i) {
        const HostTrackKey& from = d.keys[i];
        // add_key picks the key class; a key that is missing or holds no values is passed over and
        // the loop goes on with the next one.
        auto* key = dynamic_cast<ValueKey*>(controller->add_key(from.ticks));
        if (!key) continue;
        key->set_flags(from.flags);
        // Bounded by both the key's channels and the array size: a three-channel key takes
        // values[0] to values[2].
        for (int c = 0; c < key->channels() && c < ValueKey::kMaxChannels; ++c) key->values[c] = from.values[c];
        key->ease_in = from.ease_in;
        key->ease_out = from.ease_out;
        key->tension = from.tension;
        key->continuity = from.continuity;
        key->bias = from.bias;
    }
    // Sorting comes before the tangents because a key's tangent depends on its neighbours in time,
    // and the track's keys may arrive in any order.
    controller->sort_keys();
    controller->update_tangents();
    return controller;
}

Controller* NumericController(Parameter* parameter) {
    // The range test relies on the numeric kinds lying together from kParameterInt to
    // kParameterColor. File controllers count as none, so key_count gives 0 and key_at false for
    // them.
    if (!parameter || parameter->get_type() < kParameterInt || parameter->get_type() > kParameterColor) return nullptr;
    Controller* controller = parameter->get_controller();
    return controller && !controller->is_file_controller() ? controller : nullptr;
}

// Every program that carries the scene player gives the scene these
// services before anything runs, until its statics go.
struct Installation {
    // A member, so it is constructed before the constructor body hands out its address and
    // destroyed only after the destructor body has withdrawn it.
    FrameworkHostServices services;
    Installation() { InstallHostServices(&services); }
    ~Installation() { InstallHostServices(nullptr); }
} installation;

}  // namespace

void FrameworkHostServices::report(const char* text) { debug_output(text); }

double FrameworkHostServices::ticks_of(TimeContext* time, double frames, double frames_per_second) {
    // Needs a time context, whereas grid_step also accepts null.
    return time->convert_frames_to_ticks(frames, frames_per_second);
}

Parameter* FrameworkHostServices::make_image_parameter(FileHandle* file) {
    auto* parameter = new FileParameter(nullptr, 0, "Image", 8, super_class::kImageImporter);
    // Without a file the parameter is still created, with no file set, so the host has something
    // to show and fill.
    if (file) parameter->set_file(0, file);
    return parameter;
}

void FrameworkHostServices::release_parameter(Parameter* parameter) { release_object(parameter); }

bool FrameworkHostServices::file_at(Parameter* parameter, int32_t ticks, FileHandle*& file) {
    if (!parameter || parameter->get_type() != kParameterFile) return false;
    // True means only that this is a file parameter. The handle is passed on unchecked, and the
    // image methods accept a null one.
    file = static_cast<FileParameter*>(parameter)->get_file_handle(ticks);
    return true;
}

bool FrameworkHostServices::image_size(FileHandle* file, int32_t& width, int32_t& height) {
    ImageImportable* image = ImageOf(file);
    // On false the width and height are left as the caller had them.
    if (!image) return false;
    width = image->get_width();
    height = image->get_height();
    return true;
}

bool FrameworkHostServices::bind_image(FileHandle* file, DeviceDriver* device, uint32_t flags) {
    ImageImportable* image = ImageOf(file);
    if (!image) return false;
    image->bind_texture(device, flags);
    return true;
}

}  // namespace vistrada

namespace vistrada {

Parameter* FrameworkHostServices::make_track_parameter(const HostTrackParameter& description) {
    Parameter* parameter = MakeTrackParameter(description);
    // A track without keys stays a constant holding its initial value; the controller and the
    // flags are only for keyed tracks.
    if (!parameter || description.key_count <= 0) return parameter;
    parameter->set_controller(MakeTrackController(description));
    parameter->set_flags(0x380);
    return parameter;
}

bool FrameworkHostServices::values_at(Parameter* parameter, int32_t ticks, float* values) {
    // The caller's array needs room for the kind: one float, two, three, or four for a colour.
    // Integer parameters end in the default case and are read through int_at.
    switch (parameter ? parameter->get_type() : 0) {
        case kParameterFloat: static_cast<FloatParameter*>(parameter)->get_value(ticks, values); return true;
        case kParameterVector2: static_cast<Vector2Parameter*>(parameter)->get_value(ticks, values); return true;
        case kParameterVector3: static_cast<Vector3Parameter*>(parameter)->get_value(ticks, values); return true;
        case kParameterColor: static_cast<ColorParameter*>(parameter)->get_value(ticks, values); return true;
        default: return false;
    }
}

bool FrameworkHostServices::int_at(Parameter* parameter, int32_t ticks, int32_t& value) {
    if (!parameter || parameter->get_type() != kParameterInt) return false;
    value = static_cast<IntParameter*>(parameter)->get_value(ticks);
    return true;
}

int32_t FrameworkHostServices::key_count(Parameter* parameter) {
    Controller* controller = NumericController(parameter);
    return controller ? controller->get_key_count() : 0;
}

bool FrameworkHostServices::key_at(Parameter* parameter, int32_t index, int32_t& ticks, float* values) {
    Controller* controller = NumericController(parameter);
    const ValueKey* key = controller ? controller->value_key(index) : nullptr;
    if (!key) return false;
    ticks = key->get_time();
    // Only the key's own channels are written, so the rest of the caller's array keeps its
    // contents; it must hold up to kMaxChannels floats.
    for (int c = 0; c < key->channels() && c < ValueKey::kMaxChannels; ++c) values[c] = key->values[c];
    return true;
}

int32_t FrameworkHostServices::grid_step(TimeContext* time) {
    // Without a time context the step is one tick rather than zero, so a caller can still advance
    // or divide by it.
    return time ? grid_step_ticks(time->get_time_value(), time->get_beat_division()) : 1;
}

void FrameworkHostServices::warn(const char* caption, const char* text) {
    player_host().report_failure(caption, text, PlayerHost::Icon::kError);
}

bool FrameworkHostServices::image_pixels(FileHandle* file, HostImagePixels& pixels) {
    ImageImportable* image = ImageOf(file);
    if (!image) return false;
    pixels.width = image->get_width();
    pixels.height = image->get_height();
    // Bits become whole bytes: 24 gives 3 and 32 gives 4.
    pixels.bytes_per_pixel = image->get_bpp() / 8;
    // Passes on what the importer returns without copying the pixels here.
    pixels.data = image->get_data();
    return true;
}

}  // namespace vistrada
