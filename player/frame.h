// One frame of a composition: the order in which layers and effects are
// visited, the times they receive, and the initialisation walk.
#pragma once

#include <cstdint>

namespace vistrada {

class Composition;
class DeviceContext;
class DeviceDriver;
class FileList;
class TimeContext;
struct Document;

// The first graphics device driver of a device context, or null.
DeviceDriver* first_device_driver(DeviceContext* devices);

// Walks the layers from the last to the first and, in each layer active at
// t, its effects from the last to the first, calling each active effect's
// do_frame with its own time (t minus the layer's offset minus the effect's
// offset); a segment is tested on its parent's time. A composition that is
// already being drawn (a nested scene that contains itself) or that lies too
// deep is skipped, with one debug line.
void draw_layers(Composition& composition, int32_t time, DeviceContext* devices, TimeContext* time_context);

// The player's frame: frame tag 1; activate, begin_draw, clear to the
// background colour, push_state; the layers; pop_state, end_draw and, when
// `present`, flush (which shows the frame). Without `present` the frame is
// left in the back buffer, to be read back before it is flushed.
void draw_frame(Composition& composition, DeviceContext& devices, TimeContext& time_context, int32_t time,
                bool present = true);

// Initialises every effect of every layer, then every importable of the file
// list (which may be null), with a temporary time context of the composition.
void initialize_document(uint32_t reason, Composition& composition, FileList* files, DeviceContext* devices);

// Releases the composition and the file list, then the devices (closing
// their windows): the order in which a played document goes.
void close_played_document(Document& document);

// A time context with the composition's BPM, beat division and time value.
TimeContext make_time_context(const Composition& composition);

}  // namespace vistrada
