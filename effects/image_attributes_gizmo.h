// The image effects' "Attributes" group: fill colour, image, image maps,
// selection and filter mode. When "Image Maps" changes, "Selection" starts
// over: -1 ("whole image") and one label per map of the chosen importable.
#pragma once

#include <cstdint>

#include "player/gizmo.h"

namespace vistrada {

class FileParameter;

namespace image_attributes {
inline constexpr uint32_t kFillColor = 0;
inline constexpr uint32_t kImageSource = 1;
inline constexpr uint32_t kImageMaps = 2;
inline constexpr uint32_t kSelection = 3;
inline constexpr uint32_t kFilterMode = 4;
}  // namespace image_attributes

class ImageAttributesGizmo : public Gizmo {
public:
    // Made with the group's flag argument 1.
    explicit ImageAttributesGizmo(Effect* effect = nullptr, uint32_t id = 1);

    PluginObject* create() override { return new ImageAttributesGizmo(); }
    DataObject* create_child(DataObject* parent) override;
    int param_changed(uint32_t parameter_id, int32_t time) override;
};

// Texture coordinates of the four corners (lower-left, lower-right,
// upper-right, upper-left): the selected map's corners over the image's
// source size when the maps importable, a selection and an image exist;
// the whole texture otherwise.
void image_texture_coordinates(Gizmo& attributes, int32_t time, int32_t selection, float image_width,
                               float image_height, bool has_image, float (&uv)[4][2]);

}  // namespace vistrada
