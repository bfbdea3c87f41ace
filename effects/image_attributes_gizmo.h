// The image effects' "Attributes" group. Its only difference from a plain
// gizmo is its change notification: choosing another "Image Maps" file resets
// "Selection" to the whole image and relabels it with the maps of the chosen
// importable.
#pragma once

#include "player/gizmo.h"

namespace vistrada {

class ImageAttributesGizmo : public Gizmo {
public:
    // Parameter ids of the group.
    static constexpr uint32_t kFillColor = 0;
    static constexpr uint32_t kImageSource = 1;
    static constexpr uint32_t kImageMaps = 2;
    static constexpr uint32_t kSelection = 3;
    static constexpr uint32_t kFilterMode = 4;

    // Created with the gizmo flag argument 1.
    explicit ImageAttributesGizmo(Effect* effect = nullptr, const char* name = "Attributes", uint32_t id = 1);

    PluginObject* create() override { return new ImageAttributesGizmo(); }
    DataObject* create_child(DataObject* parent) override;
    // "Image Maps" (id 2) changed: "Selection" loses its animation flags
    // (0x101) and keys, becomes -1 with the single label "whole image", and
    // with a map importable chosen at that time gets the range -1 .. count - 1
    // and one label per map. Returns true for "Image Maps", false for the
    // others; the gizmo's own notification (to the effect) runs after.
    int param_changed(uint32_t parameter_id, int32_t time) override;

    // Creates the five parameters in their order.
    void add_parameters();
};

class ImageImportable;

// Texture coordinates of the four corners (lower-left, lower-right,
// upper-right, upper-left) at a time: the selected map's corners over the
// image's source size when "Image Maps" gives an importable, the selection
// is not -1 and there is an image; the whole texture otherwise (also for a
// selection the maps do not have).
void image_texture_coordinates(ImageAttributesGizmo& attributes, int32_t time, int32_t selection,
                               ImageImportable* image, float (&uv)[4][2]);

}  // namespace vistrada
