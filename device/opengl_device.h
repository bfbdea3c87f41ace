// The OpenGL device driver class: the window, its GL context and the
// companion interfaces through which effects draw.
#pragma once

#include "player/plugin_class.h"

namespace vistrada {

class OpenGLDeviceC : public DeviceInterface {
public:
    OpenGLDeviceC();
    ~OpenGLDeviceC() override;

    PluginObject* create() override { return new OpenGLDeviceC(); }
    SuperClassId get_super_class_id() override { return super_class::kDeviceDriver; }
    ClassId get_class_id() override { return class_ids::kOpenGLDevice; }
    const char* get_class_name() override { return "OpenGL Device Driver"; }
    bool is_driver() override { return true; }

    static PluginClass::ClassDescC* descriptor();
};

}  // namespace vistrada
