// The demo's timeline, written as a document description (the input of
// `vistrada build`): which pictures and effects appear when, cut to the
// music's beats.
#pragma once

#include <nlohmann/json.hpp>

namespace vistrada::demo {

// The description; its imports name files in "pictures/" beside it and the
// music "music.mp3".
nlohmann::ordered_json compose_demo();

}  // namespace vistrada::demo
