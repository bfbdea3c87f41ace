// Forbidden: the player core is below the launcher.
#include "launcher/launcher.h"
