// The timeline: a stack of layers with the document's timing, layout size
// and background colour.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "player/plugin_class.h"

namespace vistrada {

class DeviceContext;
class Layer;
class TimeContext;

struct Marker {
    int32_t time = 0;  // ticks
    std::string name;
    friend bool operator==(const Marker&, const Marker&) = default;
};

class Composition : public DataObject {
public:
    static constexpr uint32_t kChunkId = 0x2000;  // in the document
    static constexpr uint32_t kChunkVersion = 0x00010001;

    // A top-level composition (a document's own) starts with the time value
    // 8; a nested one, made with a parent, with 2.
    explicit Composition(DataObject* parent = nullptr);
    ~Composition() override;

    PluginObject* create() override { return new Composition(); }
    DataObject* create_child(DataObject* parent) override { return new Composition(parent); }
    void copy(DataObject* other) override;
    // Nested chunks, version 1: 0x1000 info, 0x1001 stored value, 0x1002
    // background colour, 0x2000 one per layer, 0x3000 one per marker.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    int get_layer_count();
    Layer* get_layer(int index);
    int32_t get_bpm() const { return bpm_; }
    int32_t get_beat_division() const { return beat_division_; }
    int32_t get_time_value() const { return time_value_; }
    int32_t get_timing_value_2() const { return timing_value_2_; }
    int32_t get_length() const { return length_; }
    int32_t get_layout_width() const { return layout_width_; }
    int32_t get_layout_height() const { return layout_height_; }
    uint32_t get_stored_value() const { return stored_value_; }
    const std::array<float, 4>& get_background_color() const { return background_; }
    // Initialises every effect of every layer, in list order.
    void initialize(uint32_t reason, DeviceContext* devices, TimeContext* time);

    const std::string& get_name() const { return name_; }
    void set_name(const std::string& name) { name_ = name; }
    void set_bpm(int32_t bpm) { bpm_ = bpm; }
    void set_beat_division(int32_t division) { beat_division_ = division; }
    void set_time_value(int32_t value) { time_value_ = value; }
    void set_timing_value_2(int32_t value) { timing_value_2_ = value; }
    void set_length(int32_t ticks) { length_ = ticks; }
    void set_layout_size(int32_t width, int32_t height) {
        layout_width_ = width;
        layout_height_ = height;
    }
    void set_stored_value(uint32_t value) { stored_value_ = value; }
    void set_background_color(const std::array<float, 4>& rgba) { background_ = rgba; }
    const std::vector<Marker>& get_markers() const { return markers_; }
    void add_marker(const Marker& marker);  // keeps the list sorted by time
    void append_layer(Layer* layer);        // takes ownership
    // A drawing of this composition was refused (it contains itself); true
    // the first time, so that it is reported once.
    bool note_drawing_refused() const { return !std::exchange(drawing_refused_, true); }

private:
    void clear_layers();
    uint32_t load_info(ChunkReader* reader);
    uint32_t load_marker(ChunkReader* reader);
    uint32_t load_layer(ChunkReader* reader);

    std::string name_;
    std::vector<Marker> markers_;
    std::vector<Layer*> layers_;
    int32_t bpm_ = 120;
    int32_t time_value_;
    int32_t timing_value_2_ = 4;
    int32_t beat_division_ = 4;
    int32_t length_ = 20480;
    int32_t layout_width_ = 640;
    int32_t layout_height_ = 480;
    uint32_t stored_value_ = 0;
    std::array<float, 4> background_{0.0f, 0.0f, 0.0f, 1.0f};
    mutable bool drawing_refused_ = false;
};

}  // namespace vistrada
