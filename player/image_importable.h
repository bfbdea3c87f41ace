// The interface of importers that provide an image (super-class 0x2000001):
// pixel sizes and data, and a lazily created texture.
#pragma once

#include <cstdint>

#include "player/importable.h"

namespace vistrada {

class DeviceDriver;

// `bind_texture` flags.
namespace texture_flags {
inline constexpr uint32_t kClamp = 0x10;    // clamp to edge (else repeat)
inline constexpr uint32_t kLinear = 0x20;   // bilinear (else nearest)
inline constexpr uint32_t kNearest = 0x40;  // no effect in the image importers
}  // namespace texture_flags

class ImageImportable : public Importable {
public:
    using Importable::Importable;

    // ---- In slot order, after the Importable operations ----
    virtual float get_data_width() = 0;   // the decoded size, before rescaling
    virtual float get_data_height() = 0;
    virtual int get_width() = 0;          // the texture's size
    virtual int get_height() = 0;
    virtual int get_pitch() = 0;
    virtual int get_bpp() = 0;
    virtual const uint8_t* get_data() = 0;
    virtual void bind_texture(DeviceDriver* device, uint32_t flags) = 0;
    virtual uint32_t get_texture(DeviceDriver* device, bool* created) = 0;
    virtual void release_texture() = 0;
};

}  // namespace vistrada
