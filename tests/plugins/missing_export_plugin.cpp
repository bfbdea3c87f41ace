// A module without get_dll_name.
#include "player/module_interface.h"
#include "tests/plugins/plugin_effect.h"

using namespace vistrada;

// Exports the version, the count and one effect descriptor but leaves out get_dll_name(), giving a
// module that lacks one expected entry point.
VISTRADA_MODULE_EXPORT int get_api_version() { return module_interface::kApiVersion; }
VISTRADA_MODULE_EXPORT int get_classdesc_count() { return 1; }
VISTRADA_MODULE_EXPORT PluginClass::ClassDescC* get_classdesc(int) {
    return testing::plugin_effect_descriptor<0x7E570400>("Incomplete Effect");
}
