/*
 * Fills a document with a small fixed example: a music file name, an OpenGL device, three folders
 * and one composition with two markers and two layers. It adds to what the document holds, and its
 * devices, file list and composition must already exist.
 */
#include "tools/sample_document.h"

#include "device/opengl_device.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/file_list.h"
#include "player/layer.h"
#include "player/time_segment.h"

namespace vistrada::tools {

namespace {

// The layer's span is given by two time-segment keys, on first and then off.
Layer* add_layer(Composition& composition, const char* name, int32_t on, int32_t off) {
    auto* layer = new Layer(&composition);
    layer->set_name(name);
    layer->get_timesegment()->add_key(on);
    layer->get_timesegment()->add_key(off);
    composition.append_layer(layer);
    return layer;
}

}  // namespace

void make_sample_document(Document& document) {
    document.music_file = "music.mp3";
    document.devices->add(new OpenGLDeviceC());

    FileList& files = *document.file_list;
    files.add_folder("images", -1);
    files.add_folder("scenes", -1);
    files.add_folder("logos", 0);

    Composition& composition = *document.composition;
    composition.set_name("Main Scene");
    composition.set_layout_size(800, 600);
    composition.set_bpm(120);
    // At 120 beats per minute a beat lasts 1024 ticks, so the length below holds 16 beats and the
    // "drop" marker falls on the middle.
    composition.set_beat_division(4);
    composition.set_length(16384);  // 8 seconds at 2048 ticks per second
    composition.set_background_color({0.05f, 0.05f, 0.1f, 1.0f});
    composition.add_marker({0, "start"});
    composition.add_marker({8192, "drop"});
    add_layer(composition, "Title", 0, 8192);
    add_layer(composition, "Background", 0, 16384);
}

}  // namespace vistrada::tools
