// The image map interface (super-class 0x2020305): named rectangles of an
// image's source pixels that image effects can show instead of the whole
// image. No class of the program implements it; documents may carry one.
#pragma once

#include <cstdint>

#include "player/importable.h"

namespace vistrada {

inline constexpr SuperClassId kImageMapSuperClass{0x2020305};

class ImageMapImportable : public Importable {
public:
    using Importable::Importable;

    // ---- In slot order, after the Importable operations ----
    virtual uint16_t get_map_count() = 0;
    virtual const char* get_map_name(int index) = 0;
    // The four corners as 16-bit pixel positions x0, y0, x1, y1, x2, y2, x3,
    // y3 in the image's source pixels.
    virtual void get_map_corners(int index, uint16_t* corners) = 0;
};

}  // namespace vistrada
