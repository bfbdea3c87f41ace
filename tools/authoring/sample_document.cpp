/*
 * Builds a small animated document in code: two coloured scenes in the file list and two layers
 * whose effects move them over an 800x600 layout. The scenes come first, because each effect needs
 * the FileHandle of the scene it shows. Every object made with new is then handed to its list,
 * composition or layer by an add or append call.
 */
#include "tools/authoring/sample_document.h"

#include "device/opengl_device.h"
#include "player/composition.h"
#include "player/controller.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/layer.h"
#include "player/scene_effect.h"
#include "player/scene_import.h"
#include "player/time_segment.h"
#include "player/value_key.h"

namespace vistrada::tools {

namespace {

// The two keys are the ticks where the layer turns on and off: 0 and 8192 show it for the first
// four seconds at 2048 ticks per second.
Layer* add_layer(Composition& composition, const char* name, int32_t on, int32_t off) {
    auto* layer = new Layer(&composition);
    layer->set_name(name);
    layer->get_timesegment()->add_key(on);
    layer->get_timesegment()->add_key(off);
    composition.append_layer(layer);
    return layer;
}

// A "Scene" holding an empty composition of that size and colour: a
// "Scene Effect" with "Clear Layout" on draws it as a coloured rectangle.
FileHandle* add_scene(FileList& files, const char* name, int width, int height, std::array<float, 4> colour) {
    auto* scene = new SceneImport();
    Composition& nested = *scene->get_composition();
    nested.set_name(name);
    nested.set_layout_size(width, height);
    nested.set_background_color(colour);
    return files.add_importable(scene, 1);
}

// A scene effect gliding along smooth keys, one per beat. With "Clear
// Layout" on it fills the whole layout with the scene's colour.
SceneEffect* add_gliding_scene(Layer& layer, FileHandle* scene, int32_t end,
                               std::initializer_list<std::pair<float, float>> path) {
    auto* effect = new SceneEffect();
    effect->set_name("Glider");
    effect->get_timesegment()->add_key(0);
    effect->get_timesegment()->add_key(end);
    // The casts here and below are unchecked, so these indices must match the order in which
    // SceneEffect creates its gizmos and parameters: the file in gizmo 1, the position in gizmo 0.
    static_cast<FileParameter*>(effect->get_gizmo(1)->get_parameter(0))->set_file(0, scene);
    auto& position = static_cast<Vector2Parameter&>(*effect->get_gizmo(0)->get_parameter(0));
    position.add_flags(parameter_flags::kAnimated);
    int32_t time = 0;
    for (auto [x, y] : path) {
        auto* key = static_cast<ValueKey*>(position.get_controller()->add_key(time));
        key->values[0] = x;
        key->values[1] = y;
        // Keys lie 2048 ticks apart from 0, so n points span (n - 1) * 2048 ticks: the
        // background's nine points end at 16384, the composition's length.
        time += 2048;
    }
    // Comes after the loop because a smooth key's tangents depend on its neighbours' values, which
    // are complete only now.
    position.get_controller()->update_tangents();
    layer.append_effect(effect);
    return effect;
}

}  // namespace

// The document's device list, file list and composition must already exist, as all three are
// dereferenced without a test.
void make_sample_document(Document& document) {
    document.music_file = "music.mp3";
    document.devices->add(new OpenGLDeviceC());

    FileList& files = *document.file_list;
    files.add_folder("images", -1);
    files.add_folder("scenes", -1);
    files.add_folder("logos", 0);
    FileHandle* warm = add_scene(files, "Warm", 160, 120, {0.95f, 0.55f, 0.15f, 1.0f});
    FileHandle* cool = add_scene(files, "Cool", 240, 80, {0.2f, 0.6f, 0.95f, 1.0f});

    Composition& composition = *document.composition;
    composition.set_name("Main Scene");
    composition.set_layout_size(800, 600);
    composition.set_bpm(120);
    composition.set_beat_division(4);
    composition.set_length(16384);  // 8 seconds at 2048 ticks per second
    composition.set_background_color({0.05f, 0.05f, 0.1f, 1.0f});
    composition.add_marker({0, "start"});
    // The middle of the composition, the same tick at which the Title layer turns off.
    composition.add_marker({8192, "drop"});
    Layer* title = add_layer(composition, "Title", 0, 8192);
    add_gliding_scene(*title, warm, 2048, {{150, 300}, {400, 450}, {650, 300}, {400, 150}, {150, 300}});
    Layer* background = add_layer(composition, "Background", 0, 16384);
    // The fifth point falls on tick 8192 and the four after it repeat its position, so the
    // movement is all in the first half.
    add_gliding_scene(*background, cool, 16384, {{400, 100}, {400, 500}, {400, 100}, {400, 500}, {400, 300}, {400, 300},
                                          {400, 300}, {400, 300}, {400, 300}});
}

}  // namespace vistrada::tools
