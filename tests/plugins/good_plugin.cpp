// A well-formed module with plain export names: three slots, the middle one
// empty, and a class that replaces the program's test effect id.
#include "player/module_interface.h"
#include "tests/plugins/plugin_effect.h"

using namespace vistrada;

VISTRADA_MODULE_EXPORT int get_api_version() { return module_interface::kApiVersion; }
VISTRADA_MODULE_EXPORT int get_classdesc_count() { return 3; }
VISTRADA_MODULE_EXPORT const char* get_dll_name() { return "Good test module"; }
VISTRADA_MODULE_EXPORT PluginClass::ClassDescC* get_classdesc(int index) {
    switch (index) {
    case 0: return testing::plugin_effect_descriptor<0x7E570000, 1>("Good Effect");
    case 2: return testing::plugin_effect_descriptor<0x7E570100>("Second Good Effect");
    default: return nullptr;
    }
}
