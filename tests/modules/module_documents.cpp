/*
 * Builds small documents in memory, with effects and importers made by class id through a
 * registry, and encodes the videos that one of them shows. Each sample document starts in
 * start_document, then gets layers from add_layer and effects from add_effect, and the setters
 * fill in their parameters. Adding order is drawing order reversed: what is added first is drawn
 * last, on top. An effect the registry cannot make is left out and the rest is still built; only
 * the video document reports failure.
 */
#include "tests/modules/module_documents.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "device/opengl_device.h"
#include "platform/avi_encoder.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/controller.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/effect.h"
#include "player/file_list.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/importable.h"
#include "player/layer.h"
#include "player/time_segment.h"
#include "player/value_key.h"

namespace vistrada::testing {

namespace {

// 2^30 still fits a signed 32-bit tick. At kSecond ticks a second it lies 524288 seconds away, far
// beyond the 8 seconds of a sample document.
constexpr int32_t kForever = 1 << 30;
constexpr int32_t kSecond = 2048;  // ticks at 120 BPM in quarters

// Neither step is checked: the id must exist in that gizmo, and P must be the parameter's real
// type, because the cast is static.
template <typename P>
P& parameter(Effect& effect, int gizmo, uint32_t id) {
    return *static_cast<P*>(effect.get_gizmo(gizmo)->find_parameter(id));
}

// The layout size and length set here are what the sample documents count on: a rectangle centred
// on (400, 300) and sized 800 x 600 fills the layout, and a last key at 8 * kSecond falls on the
// end of the composition.
void start_document(Document& document, const char* name, std::array<float, 4> background) {
    document.devices->add(new OpenGLDeviceC());
    Composition& composition = *document.composition;
    composition.set_name(name);
    composition.set_layout_size(800, 600);
    composition.set_bpm(120);
    composition.set_beat_division(4);
    composition.set_length(8 * kSecond);
    composition.set_background_color(background);
}

}  // namespace

Layer& add_layer(Composition& composition, const char* name) {
    auto* layer = new Layer(&composition);
    layer->set_name(name);
    layer->get_timesegment()->add_key(0);
    layer->get_timesegment()->add_key(kForever);
    composition.append_layer(layer);
    return *layer;
}

Effect* add_effect(ClassRegistry& registry, Layer& layer, ClassId id) {
    // The cast also turns a null from the registry into null, so an unknown id and a class that is
    // no effect end in the same answer.
    auto* effect = dynamic_cast<Effect*>(registry.create(id));
    if (!effect) return nullptr;
    effect->get_timesegment()->add_key(0);
    effect->get_timesegment()->add_key(kForever);
    layer.append_effect(effect);
    return effect;
}

// The position is the centre, not a corner: 400, 300, 480, 320 covers (160, 140) to (640, 460).
void set_rect(Effect& effect, float x, float y, float width, float height) {
    parameter<Vector2Parameter>(effect, 0, 0).set(0, {x, y});
    parameter<Vector2Parameter>(effect, 0, 1).set(0, {width, height});
}

// Ids count from 0 for each module, so they mean something only together with the right effect: 0
// is kRadius on a blur but kSpeed on a plasma.
void set_float(Effect& effect, uint32_t id, float value) { parameter<FloatParameter>(effect, 1, id).set(0, {value}); }

void set_color(Effect& effect, uint32_t id, std::initializer_list<float> rgba) {
    // Components missing from the list stay 0, so a list of three leaves the fourth at 0. The list
    // must not be longer than Values, as the copy does not check.
    ColorParameter::Values values{};
    std::copy(rgba.begin(), rgba.end(), values.begin());
    parameter<ColorParameter>(effect, 1, id).set(0, values);
}

void animate_float(Effect& effect, uint32_t id, std::initializer_list<std::pair<int32_t, float>> keys) {
    auto& p = parameter<FloatParameter>(effect, 1, id);
    p.add_flags(parameter_flags::kAnimated);
    for (auto [tick, value] : keys) static_cast<ValueKey*>(p.get_controller()->add_key(tick))->values[0] = value;
    // Runs once, after the last key has its value, so that no tangent is worked out from a
    // neighbour still to be filled in.
    p.get_controller()->update_tangents();
}

void animate_position(Effect& effect, std::initializer_list<std::tuple<int32_t, float, float>> keys) {
    auto& p = parameter<Vector2Parameter>(effect, 0, 0);
    p.add_flags(parameter_flags::kAnimated);
    for (auto [tick, x, y] : keys) {
        auto* key = static_cast<ValueKey*>(p.get_controller()->add_key(tick));
        key->values[0] = x;
        key->values[1] = y;
    }
    p.get_controller()->update_tangents();
}

// ---- Videos ---------------------------------------------------------------------

Rgb8 colour_of(int frame) {
    static constexpr Rgb8 kColours[] = {{220, 40, 40},  {40, 200, 60},  {50, 70, 210},  {230, 210, 50},
                                        {200, 60, 200}, {60, 200, 210}, {240, 240, 240}, {30, 30, 30}};
    // The colours repeat after eight frames: frame 9 gets entry 1 again. The frame must not be
    // negative, since % would then give a negative index.
    return kColours[frame % 8];
}

std::vector<uint8_t> flat_colour_avi(int frame_count, int width, int height) {
    platform::AviEncoderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.frames_per_second = 10;
    settings.frame_count = frame_count;
    settings.keyframe_interval = 4;
    // The message stays local, so a caller learns of a failure only from the bytes returned.
    std::string error;
    return platform::encode_avi(
        settings,
        [&](int frame, uint8_t* rgb) {
            const Rgb8 c = colour_of(frame);
            for (int i = 0; i < width * height; ++i) {
                rgb[i * 3] = uint8_t(c.r);
                rgb[i * 3 + 1] = uint8_t(c.g);
                rgb[i * 3 + 2] = uint8_t(c.b);
            }
        },
        error);
}

std::vector<uint8_t> sweeping_bar_avi(int width, int height, int frames_per_second, int frame_count) {
    platform::AviEncoderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.frames_per_second = frames_per_second;
    settings.frame_count = frame_count;
    settings.keyframe_interval = frames_per_second;
    settings.quantizer = 3;
    std::string error;
    return platform::encode_avi(
        settings,
        [&](int frame, uint8_t* rgb) {
            const float t = float(frame) / float(frame_count);
            // The bar's centre runs from an eighth of the width left of the picture to nearly an
            // eighth right of it, so it enters and leaves completely. At width 320 that is t * 400
            // - 40: -40 at the start, 160 half way, about 356 in the last of 100 frames.
            const int bar = int(t * float(width + width / 4)) - width / 8;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    uint8_t* p = rgb + (size_t(y) * size_t(width) + size_t(x)) * 3;
                    const float u = float(x) / float(width), v = float(y) / float(height);
                    // Half the bar's width, in whole pixels: at width 320 it is 20, which lights
                    // 39 columns. Below width 16 the division gives 0 and no bar appears.
                    const bool lit = std::abs(x - bar) < width / 16;
                    p[0] = lit ? 255 : uint8_t(40 + 150 * u);
                    p[1] = lit ? 250 : uint8_t(30 + 120 * v);
                    // The three washes stay below 190, 150 and 220, so they fit a byte and remain
                    // darker than the bar. Only blue depends on t, which makes the background
                    // change over time as well.
                    p[2] = lit ? 220 : uint8_t(120 + 100 * (1.0f - u) * t);
                }
        },
        error);
}

// ---- Sample documents ----------------------------------------------------------

void make_plasma_document(ClassRegistry& registry, Document& document) {
    start_document(document, "Plasma", {0, 0, 0, 1});
    using namespace plasma_parameters;
    Layer& layer = add_layer(*document.composition, "Plasma");
    // The first effect of a layer is drawn last, on top.
    if (Effect* inset = add_effect(registry, layer, kPlasmaId)) {
        inset->set_name("Inset");
        set_rect(*inset, 560, 400, 320, 220);
        set_float(*inset, kScale, 0.6f);
        set_float(*inset, kSpeed, -1.5f);
        set_color(*inset, kColor1, {0.0f, 0.15f, 0.2f, 1.0f});
        set_color(*inset, kColor2, {0.1f, 0.75f, 0.7f, 1.0f});
        set_color(*inset, kColor3, {0.95f, 1.0f, 0.9f, 1.0f});
        set_float(*inset, kOpacity, 0.85f);
        // The last key repeats the first at the end of the composition, so the path closes. The
        // registry test reads the key at 2 * kSecond and expects this effect at index 0, so
        // changes here must be matched there.
        animate_position(*inset, {{0, 560, 400}, {2 * kSecond, 240, 420}, {4 * kSecond, 260, 180},
                                  {6 * kSecond, 560, 200}, {8 * kSecond, 560, 400}});
    }
    if (Effect* back = add_effect(registry, layer, kPlasmaId)) {
        back->set_name("Backdrop");
        set_rect(*back, 400, 300, 800, 600);
        set_float(*back, kScale, 1.5f);
    }
}

void make_blur_document(ClassRegistry& registry, Document& document) {
    start_document(document, "Blur", {0, 0, 0, 1});
    Composition& composition = *document.composition;
    // Added first, so drawn last: the blur sees everything below it.
    Layer& top = add_layer(composition, "Blur");
    if (Effect* blur = add_effect(registry, top, kBlurId)) {
        set_rect(*blur, 400, 300, 480, 320);
        animate_float(*blur, blur_parameters::kRadius,
                      {{0, 0}, {2 * kSecond, 24}, {4 * kSecond, 4}, {6 * kSecond, 24}, {8 * kSecond, 0}});
    }
    Layer& picture = add_layer(composition, "Picture");
    using namespace plasma_parameters;
    const std::initializer_list<float> bars[] = {{1, 1, 1, 1}, {1, 0.3f, 0.1f, 1}, {0.2f, 0.5f, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        if (Effect* bar = add_effect(registry, picture, kPlasmaId)) {  // three equal colours: a flat bar
            // The bars span x 160-200, 380-420 and 600-640, and y 40 to 560. The blur covers y 140
            // to 460, so their ends stick out above and below it and stay sharp for comparison.
            set_rect(*bar, 180.0f + 220.0f * float(i), 300, 40, 520);
            for (uint32_t c : {kColor1, kColor2, kColor3}) set_color(*bar, c, bars[i]);
        }
    }
    // Added after the bars, so drawn before them: a plasma over the whole layout would otherwise
    // hide them.
    if (Effect* fine = add_effect(registry, picture, kPlasmaId)) {
        set_rect(*fine, 400, 300, 800, 600);
        set_float(*fine, kScale, 0.2f);
        set_float(*fine, kSpeed, 0.3f);
    }
}

void make_bench_document(ClassRegistry& registry, Document& document, ClassId id, float blur_radius) {
    start_document(document, "Bench", {0.2f, 0.3f, 0.4f, 1});
    Layer& layer = add_layer(*document.composition, "Bench");
    if (Effect* effect = add_effect(registry, layer, id)) {
        set_rect(*effect, 400, 300, 800, 600);
        // Only a blur may get the radius: on a plasma the same id would change the speed.
        if (id == kBlurId) set_float(*effect, blur_parameters::kRadius, blur_radius);
    }
}

bool make_avi_document(ClassRegistry& registry, Document& document, std::string& error) {
    start_document(document, "Video", {0, 0, 0, 1});
    // 100 frames at 25 a second last 4 seconds, half the length of the document.
    const std::vector<uint8_t> video = sweeping_bar_avi(320, 240, 25, 100);
    if (video.empty()) return (error = "the sample video could not be encoded", false);
    auto* importable = dynamic_cast<Importable*>(registry.create(kAviId));
    if (!importable) return (error = "no AVI module", false);
    // The importer reads files: the video goes through a file like any import.
    const std::string path = (std::filesystem::temp_directory_path() / "sweeping-bar.avi").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(video.data()), std::streamsize(video.size()));
    }
    const bool loaded = importable->load_image(path.c_str(), 0);
    // Comes before the check so that the file disappears whether or not loading worked. From here
    // on the importable cannot open it by name again.
    std::filesystem::remove(path);
    if (!loaded) {
        // Not yet in the file list, so it has to be released here; once loaded it is handed to the
        // list instead.
        importable->release();
        return (error = "the sample video does not decode", false);
    }
    FileHandle* handle = document.file_list->add_importable(importable, -1);

    using namespace plasma_parameters;
    Layer& layer = add_layer(*document.composition, "Video");
    // Without this class the document is still valid: the video stays in the file list, only the
    // plasma is drawn, and the result is true.
    if (registry.get_classdesc_by_id(class_ids::kSimpleImage)) {
        if (Effect* image = add_effect(registry, layer, class_ids::kSimpleImage)) {
            image->set_default_file(0, handle);
            parameter<Vector2Parameter>(*image, 0, 0).set(0, {400, 300});
            parameter<Vector2Parameter>(*image, 0, 3).set(0, {1.5f, 1.5f});
        }
    }
    if (Effect* back = add_effect(registry, layer, kPlasmaId)) {
        set_rect(*back, 400, 300, 800, 600);
        set_float(*back, kOpacity, 0.5f);
    }
    return true;
}

}  // namespace vistrada::testing
