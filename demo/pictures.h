// The demo's pictures, drawn by code: the title, landscapes, a planet, a
// glowing ring, a grid to warp, the credits and the frames of a video clip.
#pragma once

#include <string>

#include "demo/picture_files.h"

namespace vistrada::demo {

Picture title_picture();        // RGBA: "halcyra" glowing on transparency
Picture sunset_picture();       // RGB 640 x 480: layered mountains at dusk
Picture night_sea_picture();    // RGB 640 x 480: a moonlit sea under stars
Picture skyline_picture();      // RGB 640 x 480: a city at night
Picture planet_picture();       // RGB 512 x 512: a banded planet with a ring
Picture ring_picture();         // RGBA 256 x 256: a soft glowing ring
Picture grid_picture();         // RGB 256 x 256: a neon grid
Picture credits_picture();      // RGBA 512 x 256: the closing lines
// Frame `frame` of a looping flight down a neon tunnel, `frames` frames in
// all: RGB, width x height, top row first.
Picture tunnel_frame(int frame, int frames, int width, int height);
// Text in the built-in font, scaled, on transparency.
Picture text_picture(const std::string& text, int scale, const uint8_t (&rgb)[3]);

}  // namespace vistrada::demo
