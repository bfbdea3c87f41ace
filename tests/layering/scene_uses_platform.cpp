// Forbidden: the scene core knows no window, GL context or debug channel.
#include "platform/debug_output.h"
