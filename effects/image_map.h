// The image map interface (super-class 0x2020305): named regions of an
// image, each a quadrilateral in the image's source pixels. Image effects
// take texture coordinates from the map chosen by their "Selection". No class
// of this program implements it; plug-in importers may.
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
    // The map's four corners as pixel positions x0, y0, x1, y1, x2, y2, x3,
    // y3 (8 values), or null for an index out of range.
    virtual const uint16_t* get_map_corners(int index) = 0;
};

}  // namespace vistrada
