// Forbidden: the scene core reaches the framework only through its host
// interfaces.
#include "player/chunk_reader.h"
