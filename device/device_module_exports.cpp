// The program's own module interface: like a plug-in module, it describes
// its classes to whoever asks — one class, the OpenGL device driver.
#include "device/opengl_device.h"
#include "player/module_interface.h"

using namespace vistrada;

VISTRADA_MODULE_EXPORT int get_api_version() { return module_interface::kApiVersion; }
VISTRADA_MODULE_EXPORT int get_classdesc_count() { return 1; }
VISTRADA_MODULE_EXPORT PluginClass::ClassDescC* get_classdesc(int index) {
    return index == 0 ? OpenGLDeviceC::descriptor() : nullptr;
}
VISTRADA_MODULE_EXPORT const char* get_dll_name() { return "Vistrada OpenGL device driver module 1.0"; }
