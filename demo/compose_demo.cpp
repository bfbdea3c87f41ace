/*
 * Builds the demo's timeline as one JSON value. Small helpers make keys, parameters, gizmos,
 * effects and layers, six section functions append to three shared effect lists, and compose_demo
 * wraps those lists into layers beside the file list. An effect's start is an absolute tick, while
 * the key times inside it count from that start. Files are referred to by their position in the
 * list, so the File enum and that list must stay in step. Within a layer an earlier effect is
 * drawn over a later one, so the order of pushes, and of the section calls, shapes the picture.
 */
#include "demo/compose_demo.h"

// Contents:
//   Building blocks   keys, parameters, effects, layers
//   The pictures      the file list
//   Sections          intro, build, main A, break, main B, outro
//   The nested scene  "Orbit", shown as a scene and as a picture

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "demo/music.h"

namespace vistrada::demo {

using json = nlohmann::ordered_json;

namespace {

// ---- Building blocks -------------------------------------------------------

// 120 BPM with beat division 4: 2048 ticks a second, 1024 a beat.
constexpr int kBeat = 1024;
// A bar is 4096 ticks, two seconds at 120 BPM. These lengths are fixed numbers, while the
// compositions take their "bpm" from kBpm, so the two have to agree for the cuts to fall on the
// beat.
constexpr int kBar = 4 * kBeat;
constexpr int kLinear = 2, kSmooth = 4, kHold = 8;
constexpr int kLength = (kBars + 2) * kBar;

// Fractions of a bar are allowed: at(12.5) is 12.5 * 4096 = 51200. Rounding to the nearest tick
// keeps an inexact product from losing a tick to truncation.
int at(double bars) { return int(std::lround(bars * kBar)); }

// A list of one number becomes the bare number and a longer one an array: {0.75f} is written as
// 0.75, {400, 300} as [400, 300]. Scalar and vector keys can therefore be written with the same
// braces.
json values(std::initializer_list<float> list) {
    json array = json::array();
    for (float v : list) array.push_back(v);
    return list.size() == 1 ? array[0] : array;
}

// The time is relative to the start of the effect that owns the key, which is why the sections
// work out lengths such as at(8) - at(1) for their last keys.
json key(int time, std::initializer_list<float> list, int flags = kSmooth) {
    return json{{"time", time}, {"flags", flags}, {"values", values(list)}};
}

// An eased key: the motion slows into it and out of it.
json eased(int time, std::initializer_list<float> list) {
    json k = key(time, list, kSmooth);
    k["ease_in"] = 0.5f;
    k["ease_out"] = 0.5f;
    return k;
}

// Pairs that begin with a string make the JSON library build an object. The value may be a number,
// a string, an object such as file(kTitle), or plain braces: {400, 300} arrives as an array of two
// numbers.
json set(const char* name, json value) { return json{{"name", name}, {"value", std::move(value)}}; }
json set_id(int id, json value) { return json{{"id", id}, {"value", std::move(value)}}; }

// Extends a reference that already holds its "name" or "id", so the named and the numbered form
// share this code. No "value" is written beside the controller: the keys carry all the values. A
// string literal selects the const char* overload, which needs no conversion to json.
json animate(json parameter_reference, json keys, int after = 1) {
    parameter_reference["animated"] = true;
    parameter_reference["controller"] = json{{"after", after}, {"keys", std::move(keys)}};
    return parameter_reference;
}
json animate(const char* name, json keys, int after = 1) { return animate(json{{"name", name}}, std::move(keys), after); }
json animate_id(int id, json keys, int after = 1) { return animate(json{{"id", id}}, std::move(keys), after); }

json file(int index) { return json{{"file", index}}; }

// A gizmo carries neither name nor class, so only its place in the effect's list tells which group
// it sets. For the extended image the places are placement, image, render, border and blur, and
// json::object() holds a place that gets no parameters. Dropping such a placeholder would shift
// the groups behind it.
json gizmo(std::initializer_list<json> parameters) { return json{{"parameters", json(parameters)}}; }

// The offset is absolute and the two keys are relative to it: segment(at(24), at(26)) gives offset
// 98304 and keys 0 and 8192.
json segment(int start, int end) { return json{{"offset", start}, {"keys", json::array({0, end - start})}}; }

// The gizmos are taken by value, so the loop can move them out without touching a list the caller
// still holds. "gizmos" starts as an explicit array, so an effect without any still writes a list.
json effect(const char* class_name, const char* name, int start, int end, std::vector<json> gizmos) {
    json e{{"class", class_name}, {"name", name}, {"segment", segment(start, end)}, {"gizmos", json::array()}};
    for (json& g : gizmos) e["gizmos"].push_back(std::move(g));
    return e;
}

// Keeps the effects in the order given, which is the drawing order from front to back. The layer
// itself always starts at tick 0 and runs for kLength; when something appears is decided by the
// segments of its effects.
json layer(const char* name, std::vector<json> effects) {
    json l{{"name", name}, {"segment", segment(0, kLength)}, {"effects", json::array()}};
    for (json& e : effects) l["effects"].push_back(std::move(e));
    return l;
}

// The render group for alpha blending over what is below ("add": adding
// light instead), without culling and depth.
json render(bool add = false) {
    json parameters = json::array({set("Blending", "Enabled"), set("CullFace", "Disabled"),
                                   set("Depth Test", "Disabled"), set("Clear Depth Buffer", "Off")});
    // With GL_ONE as the destination factor the picture below stays at full strength, so the
    // effect can brighten it but not darken it.
    if (add) parameters.push_back(set("Dst Blend Factor", "GL_ONE"));
    return json{{"parameters", parameters}};
}

// A fill colour that fades in over `in` ticks and out over `out` ticks of
// an effect lasting `length` ticks.
json fade(int length, int in, int out, float r = 1, float g = 1, float b = 1, float peak = 1) {
    // Only alpha moves; the colour is the same in all four keys, so the fade does not pass through
    // black. For the title, with a length of 28672 and one bar each way, the keys fall at 0, 4096,
    // 24576 and 28672. `in` plus `out` must not exceed `length`, or the keys leave time order. The
    // result already is "Fill Color", so an effect using it should not set that parameter again.
    return animate("Fill Color", json::array({key(0, {r, g, b, 0}, kLinear), key(in, {r, g, b, peak}, kLinear),
                                              key(length - out, {r, g, b, peak}, kLinear),
                                              key(length, {r, g, b, 0}, kLinear)}));
}

// A pulse on every beat: `high` on the beat, easing to `low` before the next.
json beat_pulse(const char* name, int length, std::initializer_list<float> high, std::initializer_list<float> low) {
    json keys = json::array();
    // The end is included, so a length of whole beats finishes on a `high` key. Five bars, 20480
    // ticks, give `high` at 0, 1024, ... 20480 and `low` at 512, 1536, ... 19968.
    for (int t = 0; t <= length; t += kBeat) {
        keys.push_back(key(t, high, kLinear));
        // The low point comes half a beat after the high one and is left out when it would fall
        // behind the end, as at 20992 in a pulse of 20480 ticks.
        if (t + kBeat / 2 <= length) keys.push_back(key(t + kBeat / 2, low, kSmooth));
    }
    return animate(name, keys);
}

// The blur group's parameter ids: the master switch, then each sweep's
// switch, frames, (start, end) or step, step type, alpha step, alpha type.
enum BlurId {
    // Each name is the first id of its sweep, and sweep() counts on from it. The time sweep has a
    // single step instead of a start and an end, so it takes six ids, 1 to 6; the others take
    // seven, such as 7 to 13 for kRotation. The spacing has to match what sweep() writes.
    kBlurEnabled = 0,
    kTime = 1,
    kRotation = 7,
    kMoveX = 14,
    kMoveY = 21,
    kScaleX = 28,
    kScaleY = 35,
};

// A sweep of the blur group: frames, range (or time step), value and alpha
// step types, alpha step.
std::vector<json> sweep(int first, int frames, float start, float end, const char* step_type, float alpha_step,
                        const char* alpha_type = "LINEAR") {
    // The switch and the frame count sit at the same two offsets in both kinds of sweep; the ids
    // part ways after them.
    std::vector<json> parameters{set_id(first, "Enabled"), set_id(first + 1, frames)};
    if (first == kTime) {
        // For time, `start` is the step, written as an integer, and `end` is ignored, so callers
        // pass 0. sweep(kTime, 6, 110, 0, "LINEAR", 0.14f) sets ids 1 to 6 to "Enabled", 6, 110,
        // "LINEAR", 0.14 and "LINEAR".
        parameters.push_back(set_id(first + 2, int(start)));
        parameters.push_back(set_id(first + 3, step_type));
        parameters.push_back(set_id(first + 4, alpha_step));
        parameters.push_back(set_id(first + 5, alpha_type));
    } else {
        parameters.push_back(set_id(first + 2, start));
        parameters.push_back(set_id(first + 3, end));
        parameters.push_back(set_id(first + 4, step_type));
        parameters.push_back(set_id(first + 5, alpha_step));
        parameters.push_back(set_id(first + 6, alpha_type));
    }
    return parameters;
}

json blur(std::initializer_list<std::vector<json>> sweeps) {
    // The master switch must stay the first parameter: main_a replaces element 0 to animate it.
    json parameters = json::array({set_id(kBlurEnabled, "True")});
    for (const auto& one : sweeps)
        for (const json& p : one) parameters.push_back(p);
    return json{{"parameters", parameters}};
}

// ---- The pictures ----------------------------------------------------------

enum File {
    // Each value is the index of an entry in the "files" array of compose_demo, used by file(), by
    // "parent" and by the keys of the tunnel clip. An entry added in the middle must go to the
    // same place in both lists, or every later reference points at its neighbour.
    kPicturesFolder,
    kScenesFolder,
    kTitle,
    kSunset,
    kSea,
    kSkyline,
    kPlanet,
    kRing,
    kGrid,
    kCredits,
    kTunnel,
    kOrbit,
    kOrbitPicture,
};

// The import path is relative, and the file name doubles as the entry's name. The names have to
// match those make_demo_assets writes into its "pictures" directory.
json picture(const char* class_name, const char* file_name) {
    return json{{"class", class_name},
                {"import", std::string("pictures/") + file_name},
                {"name", file_name},
                {"parent", int(kPicturesFolder)}};
}

// ---- Sections --------------------------------------------------------------

// Bars 0-8: a dark plasma rises; the title grows out of its own trail, over
// rings that breathe with the beat.
void intro(std::vector<json>& top, std::vector<json>& middle, std::vector<json>& bottom) {
    // The plasma runs one bar into the next section. It was pushed before the sunset and so lies
    // over it, and its opacity falls to 0 between bars 8 and 9, uncovering the sunset as that
    // brightens from black.
    const int start = at(0), end = at(9);
    bottom.push_back(effect("Plasma Effect", "Dusk plasma", start, end,
                            {gizmo({set("Position", {400, 300}), set("Size", {800, 600})}),
                             gizmo({set("Speed", 0.35f), set("Scale", 1.3f), set("Color 1", {0.04f, 0.01f, 0.12f, 1}),
                                    set("Color 2", {0.35f, 0.05f, 0.45f, 1}), set("Color 3", {0.05f, 0.25f, 0.55f, 1}),
                                    animate("Opacity", json::array({key(0, {0}, kLinear), key(at(3), {0.75f}),
                                                                    key(at(8), {0.75f}), key(at(9), {0}, kLinear)}))})}));
    const int title_length = at(8) - at(1);
    // The fade-out takes the last bar of the seven, from at(6) on, which is also where the last
    // stretch of the scale begins: the title is pulled wide and flat, from 1.25 x 1.25 to 2.2 x
    // 0.6, while it vanishes.
    top.push_back(effect("VLM Extended Image", "Title", at(1), at(8),
                         {gizmo({set("Position", {400, 300}),
                                 animate("Scale", json::array({eased(0, {0.25f, 0.25f}), eased(at(2), {1.1f, 1.1f}),
                                                               eased(at(6), {1.25f, 1.25f}),
                                                               eased(title_length, {2.2f, 0.6f})})),
                                 animate("Rotation", json::array({eased(0, {-12}), eased(at(2), {0}),
                                                                  eased(title_length, {3})}))}),
                          gizmo({set("Image Source", file(kTitle)), fade(title_length, at(1), at(1))}), render(true),
                          json::object(), blur({sweep(kTime, 6, 110, 0, "LINEAR", 0.14f)})}));
    const int rings_length = at(8) - at(3);
    // The X and Y sweeps use the same frame count and the same range, 1 to 2.4, so the copies of
    // the ring keep its proportions.
    middle.push_back(effect("VLM Extended Image", "Breathing rings", at(3), at(8),
                            {gizmo({set("Position", {400, 300}),
                                    beat_pulse("Scale", rings_length, {1.15f, 1.15f}, {0.95f, 0.95f})}),
                             gizmo({set("Image Source", file(kRing)), fade(rings_length, at(1), at(1), 0.6f, 0.5f, 1, 0.16f)}),
                             render(true), json::object(),
                             blur({sweep(kScaleX, 3, 1, 2.4f, "LINEAR", 0.3f), sweep(kScaleY, 3, 1, 2.4f, "LINEAR", 0.0f)})}));
}

// Bars 8-16: the landscapes. A sunset pans in; a photograph of the sea
// tilts in on its white border, its corners breathing with the beat; each
// bar begins with a flash.
void build(std::vector<json>& top, std::vector<json>& middle, std::vector<json>& bottom) {
    // Four and a half bars, 18432 ticks. The pan ends at position (400, 270) and scale 1.3, the
    // fixed values of "Sunset, dimmed", which takes over at bar 12.5. Change them together, or the
    // background jumps at the cut.
    const int sunset_length = at(12.5) - at(8);
    bottom.push_back(effect("VLM Simple Image", "Sunset", at(8), at(12.5),
                            {gizmo({animate("Position", json::array({eased(0, {400, 330}), eased(sunset_length, {400, 270})})),
                                    animate("Scale", json::array({eased(0, {1.35f, 1.35f}), eased(sunset_length, {1.3f, 1.3f})}))}),
                             gizmo({set("Image Source", file(kSunset)),
                                    animate("Fill Color", json::array({key(0, {0, 0, 0, 1}, kLinear),
                                                                       key(at(1), {1, 1, 1, 1}, kLinear)}))})}));
    const int sea_length = at(16.5) - at(12);
    json shifts = json::array();
    // Even beats get the shift (-6, 0) and odd beats (14, 16). The same keys drive the upper right
    // and the lower left corner, so these two opposite corners move together while the others
    // stay.
    for (int t = 0; t <= sea_length; t += kBeat)
        shifts.push_back(key(t, {(t / kBeat) % 2 ? 14.0f : -6.0f, (t / kBeat) % 2 ? 16.0f : 0.0f}, kSmooth));
    // Fades in within one beat, so the polaroid is already opaque when the sunset behind it
    // switches to its dimmed version half a bar later. It leaves during the half bar that reaches
    // into the next section.
    middle.push_back(effect("VLM Extended Image", "Polaroid sea", at(12), at(16.5),
                            {gizmo({set("Position", {400, 300}), set("Scale", {0.85f, 0.85f}),
                                    animate("Rotation", json::array({eased(0, {-14}), eased(at(1.5), {5}),
                                                                     eased(at(3), {-3}), eased(sea_length, {2})})),
                                    animate("UR Shift", shifts), animate("BL Shift", shifts)}),
                             gizmo({set("Image Source", file(kSea)), fade(sea_length, kBeat, at(0.5))}), render(),
                             gizmo({set("Border", "Enabled"), set("Size", 10), set("Color", {0.96f, 0.94f, 0.9f, 1})}),
                             json::object()}));
    // The sunset stays behind the polaroid while it is there.
    bottom.push_back(effect("VLM Simple Image", "Sunset, dimmed", at(12.5), at(16.5),
                            {gizmo({set("Position", {400, 270}), set("Scale", {1.3f, 1.3f})}),
                             gizmo({set("Image Source", file(kSunset)), set("Fill Color", {0.45f, 0.4f, 0.5f, 1})})}));
    json flashes = json::array();
    // Key times count from the effect's start at bar 8, so `bar` runs from 0. Each flash starts at
    // alpha 0.45 on the first beat and is down to 0 one beat later: 0 and 1024, then 4096 and
    // 5120.
    for (int bar = 0; bar < 8; ++bar) {
        flashes.push_back(key(at(bar), {1, 0.9f, 0.8f, 0.45f}, kLinear));
        flashes.push_back(key(at(bar) + kBeat, {1, 0.9f, 0.8f, 0}, kLinear));
    }
    top.push_back(effect("VLM Extended Image", "Bar flashes", at(8), at(16),
                         {gizmo({set("Position", {400, 300}), set("Scale", {16, 12})}),
                          gizmo({animate("Fill Color", flashes)}), render(true)}));
}

// Bars 16-24: full energy. A bright plasma, the city glitching on the
// snares, a fan of neon grids turning, a blur sweeping up and down.
void main_a(std::vector<json>& top, std::vector<json>& middle, std::vector<json>& bottom) {
    const int length = at(24) - at(16);
    bottom.push_back(effect("Plasma Effect", "Neon plasma", at(16), at(24),
                            {gizmo({set("Position", {400, 300}), set("Size", {800, 600})}),
                             gizmo({set("Speed", 1.1f), set("Scale", 0.8f), set("Color 1", {0.9f, 0.1f, 0.5f, 1}),
                                    set("Color 2", {0.1f, 0.8f, 0.9f, 1}), set("Color 3", {1, 0.6f, 0.1f, 1}),
                                    set("Opacity", 0.8f)})}));
    json glitch = json::array();
    // Beats count from 0, so 1 and 3 are the second and fourth beat of the bar. The switch goes on
    // there and off a quarter beat later: in the first bar on at 1024, off at 1280, on at 3072,
    // off at 3328.
    for (int bar = 0; bar < 8; ++bar)
        for (int beat : {1, 3}) {
            glitch.push_back(key(at(bar) + beat * kBeat, {1}, kHold));
            glitch.push_back(key(at(bar) + beat * kBeat + kBeat / 4, {0}, kHold));
        }
    json glitch_blur = blur({sweep(kMoveX, 4, -60, 60, "RANDOM", 0.18f, "LINEAR")});
    // Element 0 is the master switch that blur() put there as a constant "True". Replacing it with
    // an animated one turns the whole group on and off while the sweep's own settings stay as they
    // are.
    glitch_blur["parameters"][0] = animate_id(kBlurEnabled, glitch);
    middle.push_back(effect("VLM Extended Image", "Glitching city", at(16), at(24),
                            {gizmo({set("Position", {400, 300}),
                                    beat_pulse("Scale", length, {1.12f, 1.12f}, {1.05f, 1.05f})}),
                             gizmo({set("Image Source", file(kSkyline)), fade(length, kBeat, kBeat, 1, 1, 1, 0.85f)}),
                             render(), json::object(), glitch_blur}));
    // The fan makes one and a half turns, -540 degrees, over the eight bars, while the rotation
    // sweep spreads six frames over half a turn.
    top.push_back(effect("VLM Extended Image", "Grid fan", at(16), at(24),
                         {gizmo({set("Position", {400, 300}), set("Scale", {1.4f, 1.4f}),
                                 animate("Rotation", json::array({key(0, {0}, kLinear), key(length, {-540}, kLinear)}))}),
                          gizmo({set("Image Source", file(kGrid)), fade(length, at(1), kBeat, 1, 1, 1, 0.55f)}),
                          render(true), json::object(), blur({sweep(kRotation, 6, 0, 180, "LINEAR", 0.12f)})}));
    // Pushed after the grid fan, so it is drawn before it. The band moves from y 120 to 480 and
    // back over four bars; its strength comes in over the first beat and goes out over the last
    // half bar, so it neither starts nor ends with a jump.
    top.push_back(effect("Blur", "Sweeping blur", at(20), at(24),
                         {gizmo({animate("Position", json::array({eased(0, {400, 120}), eased(at(2), {400, 480}),
                                                                  eased(at(4), {400, 120})})),
                                 set("Size", {800, 180})}),
                          gizmo({set("Radius", 14.0f),
                                 animate("Strength", json::array({key(0, {0}, kLinear), key(kBeat, {1}),
                                                                  key(at(3.5), {1}), key(at(4), {0}, kLinear)}))})}));
}

// Bars 24-32: the break. The moonlit sea, a planet turning slowly, a
// screen flying down a tunnel, the orbit scene in a window, everything
// coming into focus.
void pause(std::vector<json>& top, std::vector<json>& middle, std::vector<json>& bottom) {
    const int length = at(32) - at(24);
    bottom.push_back(effect("VLM Simple Image", "Night sea", at(24), at(32),
                            {gizmo({set("Position", {400, 300}), set("Scale", {1.25f, 1.25f})}),
                             gizmo({set("Image Source", file(kSea)), set("Fill Color", {0.7f, 0.7f, 0.8f, 1})})}));
    // The rotation ends at 35 degrees, where "Receding planet" in outro takes it up again.
    middle.push_back(effect("VLM Extended Image", "Planet", at(24), at(32),
                            {gizmo({set("Position", {400, 330}),
                                    animate("Scale", json::array({eased(0, {0.6f, 0.6f}), eased(length, {1.0f, 1.0f})})),
                                    animate("Rotation", json::array({key(0, {-10}, kLinear), key(length, {35}, kLinear)}))}),
                             gizmo({set("Image Source", file(kPlanet)), fade(length, at(1), at(0.5))}), render(),
                             json::object(), json::object()}));
    // Refers to the scene entry itself, kOrbit, whereas main_b uses the picture made from it.
    // Pushed after the planet, the window is drawn behind it where the two overlap.
    middle.push_back(effect("Scene Effect", "Orbit window", at(28), at(32),
                            {gizmo({set("Position", {640, 470}),
                                    animate("Scale", json::array({eased(0, {0.01f, 0.01f}), eased(kBeat * 2, {0.32f, 0.32f})}))}),
                             gizmo({set("Scene", file(kOrbit)), set("Clear Layout", "Off")})}));
    // The tunnel clip, one bar long, starts again on every bar.
    json restarts = json::array();
    // Seven restarts for the seven bars from 25 to 32. Each key names the clip again with offset
    // 0. The clip has 50 frames at 25 a second, two seconds or 4096 ticks, so it ends just as the
    // next key starts it over.
    for (int bar = 0; bar < 7; ++bar)
        restarts.push_back(json{{"time", at(bar)}, {"flags", kHold}, {"file", int(kTunnel)}, {"offset", 0}, {"scale", 1}});
    const int screen_length = at(32) - at(25);
    top.push_back(effect("VLM Extended Image", "Tunnel screen", at(25), at(32),
                         {gizmo({set("Position", {160, 460}),
                                 animate("Scale", json::array({eased(0, {0.01f, 0.01f}), eased(kBeat * 2, {0.85f, 0.85f})})),
                                 animate("Rotation", json::array({eased(0, {8}), eased(screen_length, {-4})}))}),
                          gizmo({animate("Image Source", restarts), fade(screen_length, kBeat, at(0.5))}), render(),
                          gizmo({set("Border", "Enabled"), set("Size", 4), set("Color", {0.3f, 0.9f, 1, 1})}),
                          json::object()}));
    // The strength reaches 0 together with the end of the radius change, so nothing of the blur is
    // left to switch off when the effect ends at bar 26.
    top.push_back(effect("Blur", "Focus", at(24), at(26),
                         {gizmo({set("Position", {400, 300}), set("Size", {800, 600})}),
                          gizmo({animate("Radius", json::array({key(0, {48}), key(at(2), {0.5f})})),
                                 animate("Strength", json::array({key(0, {1}), key(at(2), {0})}))})}));
}

// Bars 32-40: the orbit scene rendered into a picture spins as a card with
// a trail, sparks jitter around it, the title returns.
void main_b(std::vector<json>& top, std::vector<json>& middle, std::vector<json>& bottom) {
    const int length = at(40) - at(32);
    bottom.push_back(effect("Plasma Effect", "Ember plasma", at(32), at(40),
                            {gizmo({set("Position", {400, 300}), set("Size", {800, 600})}),
                             gizmo({set("Speed", 0.8f), set("Scale", 1.6f), set("Color 1", {0.3f, 0.02f, 0.02f, 1}),
                                    set("Color 2", {0.9f, 0.35f, 0.05f, 1}), set("Color 3", {0.1f, 0.02f, 0.25f, 1}),
                                    animate("Opacity", json::array({key(0, {0}, kLinear), key(at(1), {0.9f}),
                                                                    key(length, {0.9f})}))})}));
    json turn = json::array();
    // Seventeen keys half a bar apart: 16 * 2048 = 32768 ticks, the last one exactly at the end of
    // the section.
    for (int half = 0; half <= 16; ++half) {
        const float squeeze = (half % 2) ? 120.0f : -40.0f;
        turn.push_back(key(half * at(0.5), {0, squeeze}, kSmooth));
    }
    // The upper left and lower right corners share the keys in `turn`, their y shift swinging
    // between -40 and 120, and this skew is what makes the flat card seem to turn. The picture
    // comes from the "Scene to Image" entry, so it can be bordered and blurred like any other
    // image.
    middle.push_back(effect("VLM Extended Image", "Orbit card", at(32), at(40),
                            {gizmo({set("Position", {400, 300}), set("Scale", {0.6f, 0.6f}),
                                    animate("Rotation", json::array({eased(0, {-20}), eased(at(4), {15}), eased(length, {-5})})),
                                    animate("UL Shift", turn), animate("BR Shift", turn)}),
                             gizmo({set("Image Source", file(kOrbitPicture)), fade(length, kBeat, kBeat)}), render(),
                             gizmo({set("Border", "Enabled"), set("Size", 4), set("Color", {1, 0.7f, 0.3f, 1})}),
                             blur({sweep(kTime, 4, 70, 0, "LINEAR", 0.22f)})}));
    top.push_back(effect("VLM Extended Image", "Sparks", at(33), at(40),
                         {gizmo({set("Position", {400, 300}), beat_pulse("Scale", length, {0.3f, 0.3f}, {0.18f, 0.18f})}),
                          gizmo({set("Image Source", file(kRing)), set("Fill Color", {1, 0.8f, 0.5f, 0.9f})}),
                          render(true), json::object(),
                          blur({sweep(kMoveX, 5, -1400, 1400, "RANDOM", 0.1f, "RANDOM"),
                                sweep(kMoveY, 5, -1000, 1000, "RANDOM", 0.1f, "RANDOM")})}));
    // Four bars long, so the fade is given at(4) and not the section's `length`; with the longer
    // value its last keys would fall behind the end.
    top.push_back(effect("VLM Simple Image", "Title again", at(36), at(40),
                         {gizmo({set("Position", {400, 520}), set("Scale", {0.8f, 0.8f})}),
                          gizmo({set("Image Source", file(kTitle)), fade(at(4), at(1), kBeat)})}));
}

// Bars 40-50: the planet recedes, the credits rise on a trail, the plasma
// dies away, and the picture fades to black with the last chord.
void outro(std::vector<json>& top, std::vector<json>& middle, std::vector<json>& bottom) {
    bottom.push_back(effect("Plasma Effect", "Last plasma", at(40), at(50),
                            {gizmo({set("Position", {400, 300}), set("Size", {800, 600})}),
                             gizmo({set("Speed", 0.3f), set("Scale", 1.1f), set("Color 1", {0.02f, 0.02f, 0.08f, 1}),
                                    set("Color 2", {0.2f, 0.1f, 0.4f, 1}), set("Color 3", {0.05f, 0.3f, 0.4f, 1}),
                                    animate("Opacity", json::array({key(0, {0.8f}), key(at(8), {0.3f})}))})}));
    // Starts at the 35 degrees the break ended with and shrinks while drifting up and to the
    // right. It is gone at bar 48, two bars into the fade to black.
    middle.push_back(effect("VLM Simple Image", "Receding planet", at(40), at(48),
                            {gizmo({animate("Scale", json::array({eased(0, {1.3f, 1.3f}), eased(at(8), {0.15f, 0.15f})})),
                                    animate("Position", json::array({eased(0, {400, 300}), eased(at(8), {560, 420})})),
                                    animate("Rotation", json::array({key(0, {35}, kLinear), key(at(8), {90}, kLinear)}))}),
                             gizmo({set("Image Source", file(kPlanet))})}));
    // The credits start at y -140, outside the 600 high scene, and reach the middle after three
    // bars.
    top.push_back(effect("VLM Extended Image", "Credits", at(41), at(50),
                         {gizmo({animate("Position", json::array({eased(0, {400, -140}), eased(at(3), {400, 300})}))}),
                          gizmo({set("Image Source", file(kCredits)), fade(at(9), kBeat, kBeat)}), render(true),
                          json::object(), blur({sweep(kTime, 5, 90, 0, "LINEAR", 0.16f)})}));
    // Effects of a layer are drawn from the last to the first: the fade,
    // first, covers everything.
    top.insert(top.begin(), effect("VLM Extended Image", "Fade to black", at(46), at(50),
                         {gizmo({set("Position", {400, 300}), set("Scale", {16.5f, 12.5f})}),
                          gizmo({animate("Fill Color", json::array({key(0, {0, 0, 0, 0}, kLinear),
                                                                    key(at(2.5), {0, 0, 0, 1}, kLinear)}))}),
                          render()}));
}

// ---- The nested scene ------------------------------------------------------

// "Orbit": a neon floor in perspective and a ring orbiting above it, with
// its own timeline.
json orbit_scene() {
    // Sixteen bars, longer than either use of the scene in the main timeline: four bars in the
    // break's window and eight on the card.
    const int length = at(16);
    // One key each is enough for a constant shift. The upper left corner moves 300 to the right
    // and the upper right one 300 to the left, so the far edge narrows and the flat grid reads as
    // a floor in perspective.
    json floor_shift_left = json::array({key(0, {300, 0})});
    json floor_shift_right = json::array({key(0, {-300, 0})});
    std::vector<json> effects;
    // The pivot lies 160 off the ring's centre, so turning the ring carries it round in a circle.
    // One turn takes four bars, and this is the one controller here that passes an `after` other
    // than the default. Pushed before the floor, the ring is drawn over it.
    effects.push_back(effect("VLM Extended Image", "Orbiting ring", 0, length,
                             {gizmo({set("Position", {400, 380}),
                                     animate("Pivot", json::array({key(0, {160, 0}, kLinear)})),
                                     animate("Rotation", json::array({key(0, {0}, kLinear), key(at(4), {360}, kLinear)}), 2),
                                     beat_pulse("Scale", length, {0.6f, 0.6f}, {0.45f, 0.45f})}),
                              gizmo({set("Image Source", file(kRing))}), render(true)}));
    effects.push_back(effect("VLM Extended Image", "Floor", 0, length,
                             {gizmo({set("Position", {400, 140}), set("Scale", {3.2f, 1.1f}),
                                     animate("UL Shift", floor_shift_left), animate("UR Shift", floor_shift_right)}),
                              gizmo({set("Image Source", file(kGrid))}), render()}));
    json layers = json::array({layer("Orbit", effects)});
    return json{{"name", "Orbit"},
                {"width", 800},
                {"height", 600},
                {"length", length},
                {"bpm", kBpm},
                {"beat_division", 4},
                {"background", json::array({0.02f, 0.0f, 0.06f, 1.0f})},
                {"layers", layers}};
}

}  // namespace

json compose_demo() {
    // The order is that of the File enum, entry by entry. The folders come first, with parent -1
    // for the top level, and the others name their folder by index.
    json files = json::array();
    files.push_back(json{{"folder", true}, {"name", "pictures"}, {"parent", -1}});
    files.push_back(json{{"folder", true}, {"name", "scenes"}, {"parent", -1}});
    files.push_back(picture("VLM PNG Image", "title.png"));
    files.push_back(picture("VLM JPG Image", "sunset.jpg"));
    files.push_back(picture("VLM JPG Image", "sea.jpg"));
    files.push_back(picture("VLM JPG Image", "skyline.jpg"));
    files.push_back(picture("VLM JPG Image", "planet.j2k"));
    files.push_back(picture("VLM PNG Image", "ring.png"));
    files.push_back(picture("VLM PNG Image", "grid.png"));
    files.push_back(picture("VLM PNG Image", "credits.png"));
    files.push_back(picture("VLM AVI Video", "tunnel.avi"));
    files.push_back(json{{"class", "Scene"}, {"composition", orbit_scene()}, {"parent", int(kScenesFolder)}});
    // Points at the scene by its index, kOrbit, which is 11, and makes it available as an image
    // source under the next index.
    files.push_back(json{{"class", "Scene to Image"}, {"name", "Orbit picture"}, {"scene", int(kOrbit)},
                         {"parent", int(kScenesFolder)}});

    // The sections share these lists, and where neighbours overlap the earlier one ends up on top.
    // The dimmed sunset, for example, runs to bar 16.5 and lies over the neon plasma that starts
    // at bar 16. Calling the sections in another order would change such transitions.
    std::vector<json> top, middle, bottom;
    intro(top, middle, bottom);
    build(top, middle, bottom);
    main_a(top, middle, bottom);
    pause(top, middle, bottom);
    main_b(top, middle, bottom);
    outro(top, middle, bottom);

    json markers = json::array();
    const char* names[] = {"intro", "build", "main a", "break", "main b", "outro"};
    // The markers follow kBarsPerSection, but the section functions write their bars as plain
    // numbers, so a change of that constant would move the markers alone. The names must stay in
    // step with the calls above.
    for (int section = 0; section < 6; ++section)
        markers.push_back(json{{"time", at(section * kBarsPerSection)}, {"name", names[section]}});

    return json{{"music", "music.mp3"},
                {"device", json{{"class", "OpenGL Device Driver"}}},
                {"files", files},
                {"composition",
                 json{{"name", "Main Scene"},
                      {"width", 800},
                      {"height", 600},
                      {"length", kLength},
                      {"bpm", kBpm},
                      {"beat_division", 4},
                      {"background", json::array({0.0f, 0.0f, 0.0f, 1.0f})},
                      {"markers", markers},
                      {"layers", json::array({layer("Foreground", top), layer("Middle", middle),
                                              layer("Background", bottom)})}}}};
}

}  // namespace vistrada::demo
