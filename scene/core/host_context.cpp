#include "scene/core/host_context.h"

#include <cmath>
#include <deque>
#include <string>
#include <utility>

#include "base/string_format.h"

namespace vistrada {

namespace {

// A deque keeps the pushed records where they are while more are pushed.
std::deque<HostContext>& Stack() {
    static std::deque<HostContext> stack;
    return stack;
}

HostServices* installed_services = nullptr;

// Re-armed by every push: one warning per setting up of a context, however
// many tracks fail their timing check under it.
bool timing_warning_armed = true;

}  // namespace

void InstallHostServices(HostServices* services) { installed_services = services; }

HostServices* InstalledHostServices() { return installed_services; }

bool HostServices::image_pixels(FileHandle*, HostImagePixels&) { return false; }

HostContext* PushHostContext(const HostContext& context) {
    timing_warning_armed = true;
    Stack().push_back(context);
    return &Stack().back();
}

void PopHostContext() {
    if (!Stack().empty()) Stack().pop_back();
}

HostContext* CurrentHostContext() { return Stack().empty() ? nullptr : &Stack().back(); }

bool TakeTimingWarning() { return std::exchange(timing_warning_armed, false); }

std::string FrameworkFileName(const std::string& name) {
    const size_t first = name.find('.');
    const size_t second = first == std::string::npos ? first : name.find('.', first + 1);
    return second == std::string::npos ? name : name.substr(0, second);
}

FileHandle* LookUpFrameworkFile(HostContext* context, const char* name, SuperClassId super_class,
                                const ClassId& class_id) {
    if (!context || !context->import || !name) return nullptr;
    const std::string cut = FrameworkFileName(name);
    FileHandle* file = context->import->find_file(cut.c_str(), super_class, class_id);
    if (!file) {
        if (HostServices* services = InstalledHostServices())
            services->report(string_printf("No file handle for '%s'!\n", cut.c_str()).c_str());
        return nullptr;
    }
    if (context->import->needs_initialize(file))
        context->import->initialize_file(file, context->device_context, context->time_context);
    return file;
}

int32_t HostFrameOf(float seconds) {
    const HostContext* context = CurrentHostContext();
    HostServices* services = InstalledHostServices();
    if (!context || !context->time_context || !services) return 0;
    const double ticks = std::trunc(services->ticks_of(context->time_context, double(seconds) * 1024.0, 1024.0));
    // Times from streams and tracks may be anything: keep the conversion defined.
    if (!(ticks > double(INT32_MIN))) return ticks < 0 ? INT32_MIN : 0;
    return ticks < double(INT32_MAX) ? static_cast<int32_t>(ticks) : INT32_MAX;
}

}  // namespace vistrada
