/*
 * Provides the parameter group shared by image effects and turns a selected image map into texture
 * coordinates. A change of the maps file passes through param_changed(), which rebuilds the
 * selection's range and labels from that file. At draw time image_texture_coordinates() looks up
 * the same maps file and converts the selected map's pixel corners into fractions of the image.
 */
#include "effects/image_attributes_gizmo.h"

#include "effects/image_map.h"
#include "player/controller.h"
#include "player/effect.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/image_importable.h"
#include "player/int_parameter.h"

namespace vistrada {

ImageAttributesGizmo::ImageAttributesGizmo(Effect* effect, const char* name, uint32_t id)
    : Gizmo(effect, name, id, 1) {}

DataObject* ImageAttributesGizmo::create_child(DataObject* parent) {
    return new ImageAttributesGizmo(dynamic_cast<Effect*>(parent), get_name(), get_id());
}

// Kept apart from the constructor, so whoever creates the gizmo has to call it before looking up
// parameters by id.
void ImageAttributesGizmo::add_parameters() {
    add_parameter(new ColorParameter(this, kFillColor, "Fill Color", 0x10, {1, 1, 1, 1}));
    add_parameter(new FileParameter(this, kImageSource, "Image Source", 8, super_class::kImageImporter));
    add_parameter(new FileParameter(this, kImageMaps, "Image Maps", 8, kImageMapSuperClass));
    auto* selection = new IntParameter(this, kSelection, "Selection", 2, -1, -1, -1, 1);
    selection->add_label(-1, "whole image");
    add_parameter(selection);
    auto* filter = new IntParameter(this, kFilterMode, "Filter mode", 2, 1, -1, -1, 1);
    filter->add_label(0, "Nearest");
    filter->add_label(1, "Bilinear");
    add_parameter(filter);
}

int ImageAttributesGizmo::param_changed(uint32_t parameter_id, int32_t time) {
    bool handled = false;
    auto* maps = dynamic_cast<FileParameter*>(find_parameter(kImageMaps));
    auto* selection = dynamic_cast<IntParameter*>(find_parameter(kSelection));
    if (parameter_id == kImageMaps && maps && selection) {
        selection->del_flags(0x101);
        // Key 0 is deleted repeatedly until the count reaches 0. The keys hold indices into the
        // previous maps, which mean nothing in the new file.
        Controller* controller = selection->get_controller();
        while (controller && controller->get_key_count() > 0) controller->delete_key(0);
        selection->set_value(time, -1);
        selection->clear_labels();
        selection->add_label(-1, "whole image");
        FileHandle* file = maps->get_file_handle(time);
        if (auto* map = file ? dynamic_cast<ImageMapImportable*>(file->get_importable()) : nullptr) {
            const int count = map->get_map_count();
            // Three maps give the range -1 to 2, where -1 remains the whole image and 0 to 2 are
            // the maps.
            selection->set_min_max(-1, count - 1);
            for (int i = 0; i < count; ++i) {
                const char* name = map->get_map_name(i);
                // A map without a name still gets an empty label, so each index in the range has
                // one.
                selection->add_label(i, name ? name : "");
            }
        }
        handled = true;
    }
    // Runs last so that whoever it notifies finds the selection already reset.
    Gizmo::param_changed(parameter_id, time);
    return handled ? 1 : 0;
}

void image_texture_coordinates(ImageAttributesGizmo& attributes, int32_t time, int32_t selection,
                               ImageImportable* image, float (&uv)[4][2]) {
    // The whole-image corners are written first, so the early returns below leave usable
    // coordinates.
    static constexpr float kWhole[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        uv[k][0] = kWhole[k][0];
        uv[k][1] = kWhole[k][1];
    }
    auto* maps_parameter = dynamic_cast<FileParameter*>(attributes.find_parameter(ImageAttributesGizmo::kImageMaps));
    FileHandle* maps_file = maps_parameter ? maps_parameter->get_file_handle(time) : nullptr;
    auto* maps = maps_file ? dynamic_cast<ImageMapImportable*>(maps_file->get_importable()) : nullptr;
    if (!maps || selection == -1 || !image) return;
    // Four x, y pairs in pixels, in the same corner order as uv. An x of 64 in an image 256 wide
    // gives u = 0.25.
    const uint16_t* corners = maps->get_map_corners(selection);
    const float width = image->get_data_width();
    const float height = image->get_data_height();
    // Also keeps the divisions below from dividing by zero.
    if (!corners || width <= 0.0f || height <= 0.0f) return;
    for (int k = 0; k < 4; ++k) {
        uv[k][0] = float(corners[2 * k]) / width;
        uv[k][1] = float(corners[2 * k + 1]) / height;
    }
}

}  // namespace vistrada
