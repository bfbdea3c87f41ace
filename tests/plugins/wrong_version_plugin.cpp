// A module of api version 1.7, which the registry must refuse.
#include "player/module_interface.h"
#include "tests/plugins/plugin_effect.h"

using namespace vistrada;

VISTRADA_MODULE_EXPORT int get_api_version() { return 0x00010007; }
VISTRADA_MODULE_EXPORT int get_classdesc_count() { return 1; }
VISTRADA_MODULE_EXPORT const char* get_dll_name() { return "Old test module"; }
VISTRADA_MODULE_EXPORT PluginClass::ClassDescC* get_classdesc(int) {
    return testing::plugin_effect_descriptor<0x7E570300>("Old Effect");
}
