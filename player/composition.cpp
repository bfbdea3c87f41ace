/*
 * Keeps a composition's settings, markers and layers, and stores them as a sequence of chunks. The
 * composition owns its layers: append_layer takes them over, and clear_layers releases them on
 * destruction and before a copy. save and the load functions mirror each other field by field, so
 * a change to one needs the same change in the other. Markers are kept in time order, restored
 * after a load and after each addition.
 */
#include "player/composition.h"

#include <algorithm>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/effect.h"
#include "player/layer.h"

namespace vistrada {

using namespace chunk_status;

namespace {
// These ids are stored in documents. Changing one makes load pass over that chunk in existing
// files.
constexpr uint32_t kInfoChunk = 0x1000;
constexpr uint32_t kValueChunk = 0x1001;
constexpr uint32_t kColourChunk = 0x1002;
constexpr uint32_t kLayerChunk = 0x2000;
constexpr uint32_t kMarkerChunk = 0x3000;
constexpr uint32_t kMaxNameLength = 255;

// The stable sort keeps markers with equal times in their previous order: times 20, 10, 10 become
// 10, 10, 20 with the two tens unswapped.
void sort_markers(std::vector<Marker>& markers) {
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Marker& a, const Marker& b) { return a.time < b.time; });
}
}  // namespace

// The starting time_value_ depends on whether there is a parent; copy or a loaded info chunk
// replaces it.
Composition::Composition(DataObject* parent) : DataObject(parent), time_value_(parent ? 2 : 8) {}
Composition::~Composition() { clear_layers(); }

void Composition::clear_layers() {
    for (Layer* layer : layers_) release_object(layer);
    layers_.clear();
}

void Composition::copy(DataObject* other) {
    auto* from = dynamic_cast<Composition*>(other);
    // The self-copy test must precede clear_layers, which would otherwise release the very layers
    // about to be duplicated. An object of another type leaves this one unchanged.
    if (!from || from == this) return;
    clear_layers();
    name_ = from->name_;
    markers_ = from->markers_;
    bpm_ = from->bpm_;
    time_value_ = from->time_value_;
    timing_value_2_ = from->timing_value_2_;
    beat_division_ = from->beat_division_;
    length_ = from->length_;
    layout_width_ = from->layout_width_;
    layout_height_ = from->layout_height_;
    stored_value_ = from->stored_value_;
    background_ = from->background_;
    // Layers are duplicated, not shared, because each composition releases its own.
    for (Layer* layer : from->layers_) append_layer(static_cast<Layer*>(layer->duplicate()));
}

// ---- Storage ---------------------------------------------------------------

uint32_t Composition::save(ChunkWriter* writer) {
    writer->begin_chunk(kInfoChunk, 1);
    writer->write_string(name_, kMaxNameLength);
    writer->write_i32(layout_width_);
    writer->write_i32(layout_height_);
    writer->write_i32(length_);
    writer->write_i32(bpm_);
    writer->write_i32(beat_division_);
    writer->write_i32(timing_value_2_);
    writer->write_i32(time_value_);
    writer->end_chunk();

    writer->begin_chunk(kValueChunk, 1);
    writer->write_u32(stored_value_);
    writer->end_chunk();

    writer->begin_chunk(kColourChunk, 1);
    writer->write_floats(background_.data(), 4);
    writer->end_chunk();

    for (Layer* layer : layers_) {
        writer->begin_chunk(kLayerChunk, 1);
        // Returning here leaves the layer chunk open, so the writer's close refuses and no
        // half-saved document reaches the disk.
        if (const uint32_t status = layer->save(writer); is_failure(status)) return status;
        writer->end_chunk();
    }
    for (const Marker& marker : markers_) {
        writer->begin_chunk(kMarkerChunk, 1);
        writer->write_string(marker.name, kMaxNameLength);
        writer->write_i32(marker.time);
        writer->end_chunk();
    }
    return kOk;
}

uint32_t Composition::load(ChunkReader* reader) {
    const uint32_t status = read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        // A chunk of another version is passed over like an unknown id: nothing is read, and
        // read_chunks closes it. Its fields keep the values they had.
        if (version != 1) return kOk;
        switch (id) {
        case kInfoChunk: return load_info(reader);
        case kValueChunk: return reader->read_u32(stored_value_);
        case kColourChunk: return reader->read_floats(background_.data(), 4);
        case kLayerChunk: return load_layer(reader);
        case kMarkerChunk: return load_marker(reader);
        default: return kOk;
        }
    });
    // The file may hold markers in any order. Sorting also runs after a failed load, so the
    // markers read so far are ordered.
    sort_markers(markers_);
    return status;
}

uint32_t Composition::load_info(ChunkReader* reader) {
    uint32_t status = reader->read_string(name_, kMaxNameLength);
    // The list follows the order in which save writes the fields. After the first failed read the
    // remaining fields keep their old values.
    for (int32_t* field : {&layout_width_, &layout_height_, &length_, &bpm_, &beat_division_, &timing_value_2_,
                           &time_value_})
        if (status == kOk) status = reader->read_i32(*field);
    return status;
}

uint32_t Composition::load_marker(ChunkReader* reader) {
    Marker marker;
    uint32_t status = reader->read_string(marker.name, kMaxNameLength);
    if (status == kOk) status = reader->read_i32(marker.time);
    // Only a marker read completely is added.
    if (status == kOk) markers_.push_back(std::move(marker));
    return status;
}

uint32_t Composition::load_layer(ChunkReader* reader) {
    auto* layer = new Layer(this);
    // Appending before loading gives the layer an owner at once, so a failed load does not leak
    // it; the partly loaded layer stays in the list until clear_layers.
    append_layer(layer);
    return layer->load(reader);
}

// ---- Access ----------------------------------------------------------------

int Composition::get_layer_count() { return static_cast<int>(layers_.size()); }

Layer* Composition::get_layer(int index) {
    return index >= 0 && index < get_layer_count() ? layers_[static_cast<size_t>(index)] : nullptr;
}

void Composition::initialize(uint32_t reason, DeviceContext* devices, TimeContext* time) {
    for (Layer* layer : layers_)
        for (int i = 0; i < layer->get_effect_count(); ++i) layer->get_effect(i)->initialize(reason, devices, time);
}

void Composition::add_marker(const Marker& marker) {
    markers_.push_back(marker);
    // A new marker lands behind existing ones with the same time.
    sort_markers(markers_);
}

// Takes ownership of the layer, which must not be released elsewhere. Null is ignored, so layers_
// holds no null entries and the loops need no check.
void Composition::append_layer(Layer* layer) {
    if (layer) layers_.push_back(layer);
}

}  // namespace vistrada
