#include "device/opengl_device.h"

namespace vistrada {

OpenGLDeviceC::OpenGLDeviceC() = default;
OpenGLDeviceC::~OpenGLDeviceC() = default;

PluginClass::ClassDescC* OpenGLDeviceC::descriptor() {
    static ClassDescFor<OpenGLDeviceC> desc({
        .class_type = kClassTypeDeviceDriver,
        .class_id = class_ids::kOpenGLDevice,
        .super_class_id = super_class::kDeviceDriver,
        .name = "OpenGL Device Driver",
        .description = "OpenGL Device Driver",
        .help_filename = "res://OpenGLDeviceHelp.html",
    });
    return &desc;
}

}  // namespace vistrada
