#include "scene_player/framework_host_services.h"

#include "platform/debug_output.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/image_importable.h"
#include "player/time_context.h"

namespace vistrada {

namespace {

// The image importer of the file, or none for any other file.
ImageImportable* ImageOf(FileHandle* file) {
    Importable* importable = file ? file->get_importable() : nullptr;
    if (!importable || importable->get_super_class_id() != super_class::kImageImporter) return nullptr;
    return static_cast<ImageImportable*>(importable);
}

// Every program that carries the scene player gives the scene these
// services before anything runs, until its statics go.
struct Installation {
    FrameworkHostServices services;
    Installation() { InstallHostServices(&services); }
    ~Installation() { InstallHostServices(nullptr); }
} installation;

}  // namespace

void FrameworkHostServices::report(const char* text) { debug_output(text); }

double FrameworkHostServices::ticks_of(TimeContext* time, double frames, double frames_per_second) {
    return time->convert_frames_to_ticks(frames, frames_per_second);
}

Parameter* FrameworkHostServices::make_image_parameter(FileHandle* file) {
    auto* parameter = new FileParameter(nullptr, 0, "Image", 8, super_class::kImageImporter);
    if (file) parameter->set_file(0, file);
    return parameter;
}

void FrameworkHostServices::release_parameter(Parameter* parameter) { release_object(parameter); }

bool FrameworkHostServices::file_at(Parameter* parameter, int32_t ticks, FileHandle*& file) {
    if (!parameter || parameter->get_type() != kParameterFile) return false;
    file = static_cast<FileParameter*>(parameter)->get_file_handle(ticks);
    return true;
}

bool FrameworkHostServices::image_size(FileHandle* file, int32_t& width, int32_t& height) {
    ImageImportable* image = ImageOf(file);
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
