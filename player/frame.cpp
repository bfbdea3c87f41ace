/*
 * Draws a composition at a given time and handles the set-up and tear-down around it. draw_frame()
 * prepares the device and calls draw_layers(), which turns the composition's time into layer and
 * effect times and calls the active effects. Since an effect may draw another scene through
 * draw_layers(), the compositions in progress are kept on a shared stack that stops cycles and
 * excessive depth.
 */
#include "player/frame.h"

#include <algorithm>
#include <vector>

#include "platform/debug_output.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/device_driver.h"
#include "player/effect.h"
#include "player/file_list.h"
#include "player/importable.h"
#include "player/document.h"
#include "player/layer.h"
#include "player/scene_to_image_import.h"
#include "player/time_context.h"
#include "player/time_segment.h"

namespace vistrada {

namespace {

// Nested scenes may be drawn from inside a drawing; this is the chain of
// compositions being drawn right now (all on the one drawing thread).
constexpr size_t kMaxNesting = 16;
// Grows and shrinks with the calls of draw_layers(); it has no locking, so drawing has to stay on
// one thread.
std::vector<const Composition*> g_drawing;

bool may_draw(const Composition& composition) {
    const bool cycle = std::find(g_drawing.begin(), g_drawing.end(), &composition) != g_drawing.end();
    // With 16 compositions on the stack the 17th is refused. A composition found on the stack is
    // refused at any depth.
    if (!cycle && g_drawing.size() < kMaxNesting) return true;
    if (composition.note_drawing_refused())
        debug_output("Scene: \"" + composition.get_name() +
                     (cycle ? "\" contains itself; the nested drawing is left out.\n"
                            : "\" is nested too deep; the nested drawing is left out.\n"));
    return false;
}

}  // namespace

DeviceDriver* first_device_driver(DeviceContext* devices) {
    // Gives null for a missing context, for one without such a device and for a device of another
    // class.
    return devices ? dynamic_cast<DeviceDriver*>(devices->find_by_super_class(super_class::kDeviceDriver)) : nullptr;
}

void close_played_document(Document& document) {
    // Goes before the file list because file parameters in its effects hold plain pointers to file
    // handles.
    document.composition.reset();
    document.file_list.reset();
    // The buffers shared by scenes rendered into images belong to the
    // device about to close.
    SceneToImageImport::release_pool();
    document.devices.reset();
}

TimeContext make_time_context(const Composition& composition) {
    return TimeContext(composition.get_bpm(), composition.get_beat_division(), composition.get_time_value());
}

void draw_layers(Composition& composition, int32_t time, DeviceContext* devices, TimeContext* time_context) {
    if (!may_draw(composition)) return;
    g_drawing.push_back(&composition);
    // Runs backwards, so effect 0 of layer 0 is called last and draws over the others.
    for (int l = composition.get_layer_count() - 1; l >= 0; --l) {
        Layer& layer = *composition.get_layer(l);
        TimeSegment& layer_segment = *layer.get_timesegment();
        if (!layer_segment.is_active(time)) continue;
        // Kept in 64 bits because time minus offset can leave the 32-bit range. With time 100,
        // layer offset 30 and effect offset 20, the layer is tested at 100, the effect at 70, and
        // do_frame() receives 50.
        const int64_t layer_time = int64_t{time} - layer_segment.get_offset();
        for (int e = layer.get_effect_count() - 1; e >= 0; --e) {
            Effect& effect = *layer.get_effect(e);
            TimeSegment& segment = *effect.get_timesegment();
            // A layer time that doesn't fit 32 bits can't be tested, so the effect counts as
            // inactive.
            if (layer_time < INT32_MIN || layer_time > INT32_MAX || !segment.is_active(int32_t(layer_time)))
                continue;
            const int64_t effect_time = layer_time - segment.get_offset();
            effect.do_frame(int32_t(std::clamp<int64_t>(effect_time, INT32_MIN, INT32_MAX)), devices, time_context);
        }
    }
    // Pairs with the push above; a composition left on the stack would be taken for a cycle at its
    // next drawing.
    g_drawing.pop_back();
}

void draw_frame(Composition& composition, DeviceContext& devices, TimeContext& time_context, int32_t time,
                bool present) {
    // Set before the device test, so the time context carries the tag even when nothing is drawn.
    time_context.set_frame_tag(1);
    DeviceDriver* device = first_device_driver(&devices);
    if (!device) return;
    device->activate();
    device->begin_draw();
    device->clear_device(kClearColor | kClearDepth | kClearStencil, composition.get_background_color().data(), 1.0f,
                         0);
    device->push_state();
    draw_layers(composition, time, &devices, &time_context);
    device->pop_state();
    device->end_draw();
    if (present) device->flush();
}

void initialize_document(uint32_t reason, Composition& composition, FileList* files, DeviceContext* devices) {
    // Lives only until this function returns, so effects and importables must not keep the pointer
    // they are given.
    TimeContext time_context = make_time_context(composition);
    composition.initialize(reason, devices, &time_context);
    if (!files) return;
    for (int i = 0; i < files->get_handle_count(); ++i)
        if (Importable* importable = files->get_handle(i)->get_importable())
            importable->initialize(reason, devices, &time_context);
}

}  // namespace vistrada
