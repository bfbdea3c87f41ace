#include "effects/image_attributes_gizmo.h"

#include "player/effect.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/image_importable.h"
#include "player/image_map_importable.h"
#include "player/controller.h"
#include "player/int_parameter.h"

namespace vistrada {

namespace ia = image_attributes;

namespace {

ImageMapImportable* maps_at(Gizmo& attributes, int32_t time) {
    auto* maps = static_cast<FileParameter*>(attributes.find_parameter(ia::kImageMaps));
    FileHandle* file = maps ? maps->get_file_handle(time) : nullptr;
    return file ? dynamic_cast<ImageMapImportable*>(file->get_importable()) : nullptr;
}

}  // namespace

ImageAttributesGizmo::ImageAttributesGizmo(Effect* effect, uint32_t id) : Gizmo(effect, "Attributes", id, 1) {
    add_parameter(new ColorParameter(this, ia::kFillColor, "Fill Color", 0x10, {1, 1, 1, 1}));
    add_parameter(new FileParameter(this, ia::kImageSource, "Image Source", 8, super_class::kImageImporter));
    add_parameter(new FileParameter(this, ia::kImageMaps, "Image Maps", 8, kImageMapSuperClass));
    auto* selection = new IntParameter(this, ia::kSelection, "Selection", 2, -1, -1, -1, 1);
    selection->add_label(-1, "whole image");
    add_parameter(selection);
    auto* filter = new IntParameter(this, ia::kFilterMode, "Filter mode", 2, 1, -1, -1, 1);
    filter->add_label(0, "Nearest");
    filter->add_label(1, "Bilinear");
    add_parameter(filter);
}

DataObject* ImageAttributesGizmo::create_child(DataObject* parent) {
    return new ImageAttributesGizmo(dynamic_cast<Effect*>(parent), get_id());
}

int ImageAttributesGizmo::param_changed(uint32_t parameter_id, int32_t time) {
    bool handled = false;
    if (parameter_id == ia::kImageMaps) {
        auto* selection = static_cast<IntParameter*>(find_parameter(ia::kSelection));
        selection->del_flags(0x101);
        Controller* controller = selection->get_controller();
        while (controller && controller->get_key_count() > 0) controller->delete_key(0);
        selection->set_value(time, -1);
        selection->clear_labels();
        selection->add_label(-1, "whole image");
        if (ImageMapImportable* maps = maps_at(*this, time)) {
            selection->set_min_max(-1, int32_t(maps->get_map_count()) - 1);
            for (int i = 0; i < maps->get_map_count(); ++i) selection->add_label(i, maps->get_map_name(i));
        }
        handled = true;
    }
    const int base = Gizmo::param_changed(parameter_id, time);
    return handled ? 1 : base;
}

void image_texture_coordinates(Gizmo& attributes, int32_t time, int32_t selection, float image_width,
                               float image_height, bool has_image, float (&uv)[4][2]) {
    static constexpr float kWhole[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ImageMapImportable* maps = maps_at(attributes, time);
    if (maps && selection != -1 && has_image && selection >= 0 && selection < maps->get_map_count() &&
        image_width > 0 && image_height > 0) {
        uint16_t corners[8] = {};
        maps->get_map_corners(selection, corners);
        for (int k = 0; k < 4; ++k) {
            uv[k][0] = float(corners[2 * k]) / image_width;
            uv[k][1] = float(corners[2 * k + 1]) / image_height;
        }
        return;
    }
    for (int k = 0; k < 4; ++k) {
        uv[k][0] = kWhole[k][0];
        uv[k][1] = kWhole[k][1];
    }
}

}  // namespace vistrada
