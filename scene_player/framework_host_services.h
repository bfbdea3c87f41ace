// The scene's services without a context, over the framework: the debug
// channel, the composition's time base, and files' image importers as scene
// images see them; the parameters the scene's tracks publish, and the
// warnings they show. Installed for the whole process at start-up.
#pragma once

#include "scene/core/host_context.h"

namespace vistrada {

class FrameworkHostServices : public HostServices {
public:
    void report(const char* text) override;
    double ticks_of(TimeContext* time, double frames, double frames_per_second) override;
    Parameter* make_image_parameter(FileHandle* file) override;
    void release_parameter(Parameter* parameter) override;
    bool file_at(Parameter* parameter, int32_t ticks, FileHandle*& file) override;
    bool image_size(FileHandle* file, int32_t& width, int32_t& height) override;
    bool bind_image(FileHandle* file, DeviceDriver* device, uint32_t flags) override;
    Parameter* make_track_parameter(const HostTrackParameter& description) override;
    bool values_at(Parameter* parameter, int32_t ticks, float* values) override;
    bool int_at(Parameter* parameter, int32_t ticks, int32_t& value) override;
    int32_t key_count(Parameter* parameter) override;
    bool key_at(Parameter* parameter, int32_t index, int32_t& ticks, float* values) override;
    int32_t grid_step(TimeContext* time) override;
    void warn(const char* caption, const char* text) override;
    bool image_pixels(FileHandle* file, HostImagePixels& pixels) override;
};

}  // namespace vistrada
