/*
 * Holds the settings of a solid border quad as animatable parameters and turns them into plain
 * values for one frame time. evaluate() fills the members that the getters return, so it has to
 * run for a frame before they are read. save() and load() walk the same table of parameter and
 * chunk ids, which keeps the two directions in step.
 */
#include "effects/border_gizmo.h"

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/effect.h"
#include "player/float_parameters.h"
#include "player/int_parameter.h"

namespace vistrada {

using namespace chunk_status;

namespace {

// Ties a parameter to its chunk. The ids do not run in parallel to the end: parameter 5 (BR) is
// stored as 0x8003 and parameter 6 (BL) as 0x8002, so a chunk id cannot be computed from a
// parameter id.
struct Stored {
    uint32_t parameter_id;
    uint32_t chunk;
};
// In parameter order.
constexpr Stored kChunks[] = {{0, 0x5000}, {1, 0x3000}, {2, 0x7000}, {3, 0x8000},
                              {4, 0x8001}, {5, 0x8003}, {6, 0x8002}};

// Parameter ids of the corner shifts, by corner (BL, BR, UR, UL).
constexpr uint32_t kShiftIds[4] = {6, 5, 4, 3};

}  // namespace

BorderGizmoC::BorderGizmoC(Effect* effect, uint32_t id) : Gizmo(effect, "", id) {
    auto* border = new IntParameter(this, 0, "Border", 2, 0, 0, 1, 1);
    border->add_label(0, "Disabled");
    border->add_label(1, "Enabled");
    add_parameter(border);
    add_parameter(new ColorParameter(this, 1, "Color", 0x10, {0, 0, 0, 1}));
    add_parameter(new IntParameter(this, 2, "Size", 1, 2, 0, 10000, 1));
    // These names get ids 3 to 6 in this order, clockwise from the upper left; kShiftIds and
    // kChunks depend on it.
    const char* names[] = {"UL Shift", "UR Shift", "BR Shift", "BL Shift"};
    for (uint32_t i = 0; i < 4; ++i)
        add_parameter(new Vector2Parameter(this, 3 + i, names[i], 1, {0, 0}, {0, 0}, {0, 0}, 1.0f));
    set_name("Border");
}

DataObject* BorderGizmoC::create_child(DataObject* parent) {
    return new BorderGizmoC(dynamic_cast<Effect*>(parent), get_id());
}

uint32_t BorderGizmoC::save(ChunkWriter* writer) {
    save_info(writer, 2);
    for (const Stored& stored : kChunks) {
        writer->begin_chunk(stored.chunk, 2);
        find_parameter(stored.parameter_id)->save(writer);
        writer->end_chunk();
    }
    return kOk;
}

uint32_t BorderGizmoC::load(ChunkReader* reader) {
    return read_chunks(*reader, [&](uint32_t chunk, uint32_t version) -> uint32_t {
        // A chunk of another version is passed over without an error, and its parameter keeps the
        // value it had.
        if (version != 2) return kOk;
        if (chunk == kInfoChunk) return load_info(reader);
        for (const Stored& stored : kChunks)
            if (stored.chunk == chunk) return find_parameter(stored.parameter_id)->load(reader);
        return kOk;
    });
}

void BorderGizmoC::evaluate(int32_t time) {
    enabled_ = static_cast<IntParameter*>(find_parameter(0))->get_value(time) != 0;
    if (!enabled_) return;
    const auto colour = static_cast<ColorParameter*>(find_parameter(1))->value_at(time);
    std::copy(colour.begin(), colour.end(), colour_);
    size_ = float(static_cast<IntParameter*>(find_parameter(2))->get_value(time));
    for (int corner = 0; corner < 4; ++corner) {
        // Corner 0 (BL) reads parameter 6 and corner 3 (UL) reads parameter 3.
        const auto shift = static_cast<Vector2Parameter*>(find_parameter(kShiftIds[corner]))->value_at(time);
        shifts_[corner] = {shift[0], shift[1]};
    }
}

}  // namespace vistrada
