// Forbidden: the player core is below the scene player.
#include "scene_player/document_file_import.h"
