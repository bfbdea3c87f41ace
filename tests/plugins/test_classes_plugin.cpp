// The test effect and importable as a plug-in module, so that the vistrada
// tool can load documents made by the test fixtures.
#include "player/module_interface.h"
#include "tests/support/test_classes.h"

using namespace vistrada;

VISTRADA_MODULE_EXPORT int get_api_version() { return module_interface::kApiVersion; }
VISTRADA_MODULE_EXPORT int get_classdesc_count() { return 3; }
VISTRADA_MODULE_EXPORT const char* get_dll_name() { return "Test classes"; }
VISTRADA_MODULE_EXPORT PluginClass::ClassDescC* get_classdesc(int index) {
    switch (index) {
    case 0: return testing::TestEffect::descriptor();
    case 1: return testing::TestImportable::descriptor();
    case 2: return testing::QuadEffect::descriptor();
    default: return nullptr;
    }
}
