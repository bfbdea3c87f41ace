// Forbidden: effects draw through the framework's device interface, never
// the OpenGL driver itself.
#include "device/opengl_device.h"
