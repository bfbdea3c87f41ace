// Allowed: the scene core uses its own headers and base.
#include "base/string_format.h"
#include "scene/core/kyr_stream.h"
