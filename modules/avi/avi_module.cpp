// "aviplugin.so": the module interface of the AVI video module.
#include "modules/avi/avi_importable.h"
#include "player/module_interface.h"

using namespace vistrada;

VISTRADA_MODULE_EXPORT int get_api_version() { return module_interface::kApiVersion; }
VISTRADA_MODULE_EXPORT int get_classdesc_count() { return 1; }
VISTRADA_MODULE_EXPORT const char* get_dll_name() { return "Vistrada AVI video module"; }
// Valid indices run from 0 to get_classdesc_count() - 1; others give null. The descriptor is a
// static object, so the caller must not free it.
VISTRADA_MODULE_EXPORT PluginClass::ClassDescC* get_classdesc(int index) {
    return index == 0 ? modules::AviImportable::descriptor() : nullptr;
}
