// Documents and pieces of documents that use the three effect modules, made
// through a registry that has loaded them: for the module tests and for the
// sample documents that `vistrada render/bench --plugins` show.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/class_id.h"

namespace vistrada {
class ClassRegistry;
class Effect;
class Layer;
class Composition;
struct Document;
}  // namespace vistrada

namespace vistrada::testing {

inline constexpr ClassId kPlasmaId{0, 101};
inline constexpr ClassId kBlurId{0xc7826fd6, 0x4ab048d8};
inline constexpr ClassId kAviId{0x66600005, 0x10};

// Parameter ids of the modules' gizmos: "Transform" (0) and "Attributes" (1).
namespace plasma_parameters {
enum : uint32_t { kSpeed, kScale, kPhase, kColor1, kColor2, kColor3, kOpacity };
}
namespace blur_parameters {
enum : uint32_t { kRadius, kStrength };
}

// A layer switched on from tick 0 for good, appended to the composition.
Layer& add_layer(Composition& composition, const char* name = "");
// An effect of that class, switched on for good, appended to the layer
// (so drawn before the effects added earlier); null when the registry
// cannot make one.
Effect* add_effect(ClassRegistry& registry, Layer& layer, ClassId id);

// The rectangle of a module effect ("Transform": "Position", "Size").
void set_rect(Effect& effect, float x, float y, float width, float height);
void set_float(Effect& effect, uint32_t parameter, float value);
void set_color(Effect& effect, uint32_t parameter, std::initializer_list<float> rgba);
// Smooth keys (tick, value) on a float parameter of "Attributes".
void animate_float(Effect& effect, uint32_t parameter, std::initializer_list<std::pair<int32_t, float>> keys);
// Smooth keys (tick, x, y) on "Position".
void animate_position(Effect& effect, std::initializer_list<std::tuple<int32_t, float, float>> keys);

// A small AVI: frame i is one flat colour, `colour_of(i)`; 10 frames per
// second, a key frame every 4.
struct Rgb8 {
    int r, g, b;
};
Rgb8 colour_of(int frame);
std::vector<uint8_t> flat_colour_avi(int frame_count, int width = 64, int height = 48);
// A moving picture: a colour wash with a bright bar sweeping across.
std::vector<uint8_t> sweeping_bar_avi(int width, int height, int frames_per_second, int frame_count);

// The sample documents: 800 x 600, 120 BPM in quarters, 8 seconds.
// Plasma: a full-screen plasma with a smaller one gliding over it.
void make_plasma_document(ClassRegistry& registry, Document& document);
// Blur: fine plasma and flat bars, blurred inside a middle rectangle whose
// radius swells and shrinks.
void make_blur_document(ClassRegistry& registry, Document& document);
// One effect over the whole layout (a blur of that radius over the plain
// background), to measure what it costs.
void make_bench_document(ClassRegistry& registry, Document& document, ClassId id, float blur_radius = 16);
// AVI: a video in the file list over a plasma; shown by the simple image
// effect when the registry has one. False, with `error`, when the video
// cannot be made.
bool make_avi_document(ClassRegistry& registry, Document& document, std::string& error);

}  // namespace vistrada::testing
